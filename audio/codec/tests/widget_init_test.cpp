// What each kind of node is asked at start-up, and what the widget keeps of
// it: parameters only where they apply (and amplifier and format parameters
// only with the override bits), verb states only where the node has them.
#include <gtest/gtest.h>

#include "audio/codec/tests/codec_rig.h"

namespace {

using sim::hda::MakeNode;
using sim::hda::NodeKind;
using Verbs = std::vector<std::pair<WORD, WORD>>;

constexpr WORD kParam = 0xF00;
constexpr WORD kAmp = 0xB;

// A converter that lists no rates of its own (no format-override bit).
sim::hda::NodeModel PlainConverter(BYTE nid) {
    sim::hda::NodeModel node;
    node.nid = nid;
    node.parameters[sim::hda::kWidgetCaps] = sim::hda::widget_caps::Type(sim::hda::kAudioOutput) | 1;
    return node;
}

class HdaWidgetInit : public ::testing::Test {
protected:
    void SetUp() override {
        // The other vendor's first model with one node of each kind after its own.
        rig_.Plug(0, sim::hda::ModelFixture(12, sim::hda::ModelIdentity(12),
                                            {MakeNode(0x40, NodeKind::Dac), PlainConverter(0x41),
                                             MakeNode(0x42, NodeKind::OutputPin, {0x40}),
                                             MakeNode(0x43, NodeKind::Mixer, {0x42, 0x45}),
                                             MakeNode(0x44, NodeKind::Selector, {0x43, 0x42, 0x45}),
                                             MakeNode(0x45, NodeKind::Beep), MakeNode(0x46, NodeKind::MicPin)}));
        ASSERT_EQ(rig_.Start(), 0u);
    }
    CodecRig rig_;
};

TEST_F(HdaWidgetInit, EachNodeKindIsAskedExactlyWhatItHas) {
    struct Case {
        const char* kind;
        BYTE nid;
        Verbs verbs;
    };
    const Case cases[] = {
        {"converter with its own formats and output amplifier", 0x40,
         {{kParam, 0x09}, {kParam, 0x0A}, {kParam, 0x0B}, {kParam, 0x12}, {0xA, 0}, {0xF06, 0}, {0xF04, 0},
          {kAmp, 0xA000}, {kAmp, 0x8000}}},
        {"converter without the format-override bit", 0x41, {{kParam, 0x09}, {0xA, 0}, {0xF06, 0}, {0xF04, 0}}},
        {"output pin with EAPD, presence detect and a one-entry list", 0x42,
         {{kParam, 0x09}, {kParam, 0x0C}, {kParam, 0x0E}, {kParam, 0x12}, {0xF02, 0}, {0xF07, 0}, {0xF09, 0},
          {0xF0C, 0}, {0xF1C, 0}, {kAmp, 0xA000}, {kAmp, 0x8000}}},
        {"mixer with both amplifiers, an input amplifier per connection", 0x43,
         {{kParam, 0x09}, {kParam, 0x0D}, {kParam, 0x0E}, {kParam, 0x12}, {0xF02, 0}, {kAmp, 0xA000}, {kAmp, 0x8000},
          {kAmp, 0x2000}, {kAmp, 0x0000}, {kAmp, 0x2001}, {kAmp, 0x0001}}},
        {"selector of three inputs", 0x44, {{kParam, 0x09}, {kParam, 0x0E}, {0xF01, 0}, {0xF02, 0}}},
        {"beep generator", 0x45, {{kParam, 0x09}}},
        {"microphone pin without EAPD", 0x46, {{kParam, 0x09}, {kParam, 0x0C}, {0xF07, 0}, {0xF09, 0}, {0xF1C, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(rig_.VerbsTo(c.nid), c.verbs);
    }
}

TEST_F(HdaWidgetInit, AConverterWithoutFormatOverrideHasRateAndFormatRowsOfZero) {
    CHDWidget* plain = rig_.Widget(0x41);
    ASSERT_NE(plain, nullptr);
    for (unsigned row : {CHDWidget::kPcmRatesRow, CHDWidget::kStreamFormatsRow}) {
        EXPECT_EQ(plain->ParameterRowAt(row).present, 1u);
        EXPECT_EQ(plain->ParameterRowAt(row).value, 0u);
    }
    // The group's own defaults are not taken for the widget's.
    CHDWidget* dac = rig_.Widget(0x40);
    ASSERT_NE(dac, nullptr);
    EXPECT_EQ(dac->ParameterRowAt(CHDWidget::kPcmRatesRow).value, 0x00020060u);
    WORD steps = 0;
    EXPECT_EQ(plain->GetAmpSteps(true, &steps), 1u);
    EXPECT_EQ(dac->GetAmpSteps(true, &steps), 0u);
    EXPECT_EQ(steps, 0x27);
}

TEST_F(HdaWidgetInit, ABeepGeneratorGetsNoWidgetAndLookupsPassOverIt) {
    const CHDCodec& codec = rig_.Codec();
    // Nodes 0x02-0x46, of which 0x45 and the numbers model 12 does not use
    // (vendor-defined widgets) get no widget.
    EXPECT_EQ(codec.NodeCount(), 0x45);
    EXPECT_EQ(codec.SkippedNodeCount(), 0x45 - 12 - 6);
    EXPECT_EQ(rig_.Widget(0x45), nullptr);
    for (BYTE nid : {0x40, 0x41, 0x42, 0x43, 0x44, 0x46}) {
        CHDWidget* widget = rig_.Widget(nid);
        ASSERT_NE(widget, nullptr) << int{nid};
        EXPECT_EQ(widget->GetNid(), nid);
    }
    EXPECT_EQ(rig_.Widget(0x47), nullptr);
}

TEST_F(HdaWidgetInit, AccessorsReadTheRowsKeptAtStartUp) {
    CHDWidget* pin = rig_.Widget(0x42);
    CHDWidget* selector = rig_.Widget(0x44);
    CHDWidget* mic = rig_.Widget(0x46);
    ASSERT_TRUE(pin && selector && mic);
    DWORD value = 0;
    EXPECT_EQ(selector->GetConnectionListLength(&value), 0u);
    EXPECT_EQ(value, 3u);
    BYTE select = 0xFF;
    EXPECT_EQ(selector->GetConnectionSelect(&select), 0u);
    EXPECT_EQ(select, 0);
    EXPECT_EQ(pin->GetConnectionSelect(&select), 1u);  // one entry: nothing to select
    EXPECT_EQ(pin->IsEapdCapable(), 1u);
    EXPECT_EQ(mic->IsEapdCapable(), 0u);
    EXPECT_EQ(mic->IsHeadphoneCapable(&value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(selector->IsHeadphoneCapable(&value), 1u);
    EXPECT_EQ(pin->GetVolumeAmpDirection(&value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(selector->GetVolumeAmpDirection(&value), 1u);
    EXPECT_EQ(mic->GetDefaultDevice(), 0xAu);
    EXPECT_EQ(mic->GetPortConnectivity(), 0u);
    // The configuration default is read from the codec each time.
    rig_.BoardNode(0x46).state[0xF1C] = 0x40000000;
    EXPECT_EQ(mic->GetPortConnectivity(), 1u);
    EXPECT_EQ(selector->GetPortConnectivity(), 0u);  // no configuration default: a jack
    EXPECT_EQ(rig_.Widget(0x40)->GetStreamTag(&value), 0u);
    EXPECT_EQ(selector->GetStreamTag(&value), 1u);
}

}  // namespace
