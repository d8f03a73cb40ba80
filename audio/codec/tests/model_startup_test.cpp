// Start-up of each model from its device key: after Init the board's codec
// holds what the key asks for, the vendor controls were updated, and what
// is changed later is written back to be found at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "audio/codec/tests/codec_rig.h"
#include "platform/registry.h"

namespace {

using sim::hda::AmpKey;
using sim::hda::ModelRoleNode;
using Verbs = std::vector<std::pair<WORD, WORD>>;

const char16_t* const kPrefix[kCodecModels] = {u"AU10_", u"AU10_", u"AU10_", u"AU10_", u"AU10_", u"AU20_", u"AU11_",
                                               u"AU11_", u"AU40_", u"AU31_", u"AU40_", u"AU12_", u"", u""};
const char16_t* const kRecordSelect[kCodecModels] = {
    u"RecordSelect", u"RecordSelect", u"RecordSelect", u"RecordSelect", u"RecordSelect", u"RecordSelect",
    u"RecordSelect", u"RecordSelect", u"AU30_RecordSelect", u"AU31_RecordSelect", u"AU40_RecordSelect",
    u"AU12_RecordSelect", u"RecordSelect", u"RecordSelect"};

DWORD State(CodecRig& rig, BYTE nid, WORD verb) { return nid ? rig.BoardNode(nid).state[verb] : 0; }
DWORD AmpLeft(CodecRig& rig, BYTE nid, bool output, unsigned index = 0) {
    auto& amps = rig.BoardNode(nid).amps;
    auto found = amps.find(AmpKey(output, false, index));
    return found == amps.end() ? 0xFFFF : found->second;
}

TEST(HdaModelStartup, EachModelStartsInTheStateItsDeviceKeyDescribes) {
    for (unsigned model = 0; model < kCodecModels; ++model) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CodecRig rig;
        platform::SetRegistryDword(kDeviceKey, kRecordSelect[model], 2);
        platform::SetRegistryDword(kDeviceKey, u"FrontHPSelect", 1);
        platform::SetRegistryDword(kDeviceKey, u"EnableEAPD", 0);
        platform::SetRegistryDword(kDeviceKey, u"EnableSpdifOut0", 1);
        // Output amplifier, left channel, gain 10 (register 9), not muted.
        platform::SetRegistryDword(kDeviceKey, std::u16string(kPrefix[model]) + u"MasterFrontVolumeL", 0xA00A);
        rig.Plug(0, sim::hda::ModelFixture(model));
        ASSERT_EQ(rig.Start(), 0u);
        CHDCodec& codec = rig.Codec();
        const bool maker = model < 12;
        const BYTE selector = ModelRoleNode(model, 7), mic = ModelRoleNode(model, 9), cd = ModelRoleNode(model, 8);
        const BYTE front = ModelRoleNode(model, 3), headphone = ModelRoleNode(model, 4);
        const BYTE frontDac = ModelRoleNode(model, 0), spdif = ModelRoleNode(model, 25);

        EXPECT_EQ(State(rig, selector, 0xF01), maker ? 2u : 0u);
        if (maker && codec.AnalogOutputCount() > 1) {
            EXPECT_EQ(codec.FrontHPSelectState(), model == 5 ? 0u : 1u);
            if (model < 8) {
                EXPECT_EQ(State(rig, headphone, 0xF01), 1u);
            }
            // Output with headphone drive; model 10's own set-up makes its pin 0x25 a plain output.
            EXPECT_EQ(State(rig, headphone, 0xF07), model == 10 ? 0x40u : 0xC0u);
        }
        EXPECT_EQ(State(rig, mic, 0xF07), maker ? 0x21u : 0x20u);  // input; 50 % reference on the maker's
        EXPECT_EQ(State(rig, front, 0xF07), 0x40u);
        if (cd) {
            EXPECT_EQ(State(rig, cd, 0xF07), 0u);
        }
        // EAPD off on the front pin, except where the devices of models 0-4
        // and 6 use the unwired S/PDIF input's pin (wired here).
        const bool frontEapd = model == 5 || (model >= 7 && model <= 11);
        EXPECT_EQ(State(rig, front, 0xF0C) & 2, frontEapd ? 0u : 2u);
        if (maker) {
            EXPECT_EQ(State(rig, spdif, 0xF0D) & 1, 1u);
        }
        if (maker) {
            // AU10_ on the front pin; AU40_ on the front DAC; the others on both.
            const bool onPin = model <= 7 || model == 9 || model == 11;
            const bool onDac = !(model <= 4);
            EXPECT_EQ(AmpLeft(rig, front, true), onPin ? 9u : 0xFFFFu);
            EXPECT_EQ(AmpLeft(rig, frontDac, true), onDac ? 9u : 0xFFFFu);
        } else {
            EXPECT_EQ(AmpLeft(rig, ModelRoleNode(model, 2), true), 0x1Fu);  // gain 64, clamped to the steps
        }
    }
}

TEST(HdaModelStartup, VendorControlsAreReadModifiedAndReadAgain) {
    struct Case {
        unsigned model;
        Verbs verbs;  // to the audio function group, vendor verbs only
    };
    // Each get verb G answers 0x40302000 | (G & 0xFF).
    const Case cases[] = {
        {0, {{0xF74, 0}, {0xF71, 0x24}, {0xF74, 0}, {0xF84, 0}, {0xF81, 0x21}, {0xF84, 0}}},
        {1, {{0xF74, 0}, {0xF71, 0x24}, {0xF74, 0}, {0xF84, 0}, {0xF82, 0x30}, {0xF84, 0}}},
        {3, {}},
        {5, {{0xF74, 0}, {0xF71, 0x24}, {0xF74, 0}, {0xF8C, 0}, {0xF88, 0x8F}, {0xF8C, 0}}},
        {11, {{0xFBC, 0}, {0xFB9, 0xBC}, {0xFBC, 0}}},
        {12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(c.model));
        ASSERT_EQ(rig.Start(), 0u);
        Verbs vendor;
        for (const auto& [verb, payload] : rig.VerbsTo(1))
            if (verb >= 0xF70 && verb <= 0xFEF) vendor.emplace_back(verb, payload);
        EXPECT_EQ(vendor, c.verbs);
    }
}

TEST(HdaModelStartup, Model9LoopsTheFrontDacIntoTheMixerAtGain23) {
    CodecRig rig;
    rig.Plug(0, sim::hda::ModelFixture(9));
    ASSERT_EQ(rig.Start(), 0u);
    EXPECT_EQ(AmpLeft(rig, 0x21, false, 5), 22u);
    EXPECT_EQ(rig.Codec().GetFrontMixerInput(), 5u);
    EXPECT_EQ(rig.BoardNode(0x1F).state[0xF01], 3u);
}

// On the models whose front-headphone selector is the headphone pin. The
// master volume is named on the front pin (models 0-4, with the prefix) or
// on the front DAC (the others, without it).
TEST(HdaModelStartup, SettingsChangedAfterStartUpAreFoundAtTheNextStart) {
    for (unsigned model : {0u, 1u, 3u, 5u, 6u, 7u}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        const bool au10 = model <= 4;
        const BYTE master = ModelRoleNode(model, au10 ? 3 : 0);
        const BYTE selector = ModelRoleNode(model, 7), headphone = ModelRoleNode(model, 4);
        const std::u16string masterName = std::u16string(au10 ? u"AU10_" : u"") + u"MasterFrontVolumeL";
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(model));
        ASSERT_EQ(rig.Start(), 0u);
        CHDWidget* widget = rig.Widget(master);
        ASSERT_NE(widget, nullptr);
        ASSERT_EQ(widget->SetAmp(2, 2, 0, 20, 0), 0u);
        ASSERT_EQ(rig.Codec().SelectRecordSource(selector, 3), 0u);
        ASSERT_EQ(rig.Codec().SetConnectionSelect(headphone, 1), 0u);
        EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, masterName), std::optional<DWORD>(0xA014));
        EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"RecordSelect"), std::optional<DWORD>(3));
        EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"FrontHPSelect"), std::optional<DWORD>(1));

        rig.DestroyCodec();
        rig.Plug(0, sim::hda::ModelFixture(model));  // a codec fresh from power-up
        ASSERT_EQ(rig.Start(), 0u);
        // The other models save the master volume without the prefix they
        // read it with, so it does not come back at the next start.
        EXPECT_EQ(AmpLeft(rig, master, true), au10 ? 19u : 0xFFFFu);
        EXPECT_EQ(rig.BoardNode(selector).state[0xF01], 3u);
        EXPECT_EQ(rig.BoardNode(headphone).state[0xF01], 1u);
    }
}

TEST(HdaModelStartup, StartUpFailsWithoutWhatTheModelNeeds) {
    struct Case {
        const char* what;
        unsigned model;
        std::function<void(sim::hda::CodecModel&)> change;
        const char16_t* notDword;  // a value made unreadable as a DWORD
    };
    auto node = [](sim::hda::CodecModel& m, BYTE nid) -> sim::hda::NodeModel& {
        for (auto& n : m.nodes)
            if (n.nid == nid) return n;
        return m.nodes.front();
    };
    const Case cases[] = {
        {"no record source in the key", 10, nullptr, u"AU40_RecordSelect"},
        {"a microphone pin without a 50 % reference", 0,
         [&](sim::hda::CodecModel& m) { node(m, 0x1D).parameters[sim::hda::kPinCaps] &= ~sim::hda::pin_caps::kVref50; },
         nullptr},
        {"model 8 without its loop-back selector", 8,
         [&](sim::hda::CodecModel& m) {
             node(m, 0x1F).parameters = {{sim::hda::kWidgetCaps, sim::hda::widget_caps::Type(sim::hda::kVendorDefined)}};
         },
         nullptr},
        {"model 9 whose mixer is mono", 9,
         [&](sim::hda::CodecModel& m) { node(m, 0x21).parameters[sim::hda::kWidgetCaps] &= ~1u; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodecRig rig;
        if (c.notDword) platform::SetRegistryString(kDeviceKey, c.notDword, u"2");
        sim::hda::CodecModel model = sim::hda::ModelFixture(c.model);
        if (c.change) c.change(model);
        rig.Plug(0, model);
        EXPECT_EQ(rig.Start(), 1u);
    }
}

TEST(HdaModelStartup, AMissingSpdifValueSwitchesTheOutputOffAndIsWrittenBack) {
    sim::hda::CodecModel model = sim::hda::ModelFixture(0);
    for (auto& n : model.nodes)
        if (n.nid == 0x14) n.state[0xF0D] = 1;  // left on by an earlier driver
    CodecRig rig;
    rig.Plug(0, model);
    ASSERT_EQ(rig.Start(), 0u);
    EXPECT_EQ(rig.BoardNode(0x14).state[0xF0D] & 1, 0u);
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"EnableSpdifOut0"), std::optional<DWORD>(0));
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"CopyToSpdifOut0"), std::optional<DWORD>(0));
}

}  // namespace

namespace {

TEST(HdaModelStartup, Model9SetsItsOneStepInputSwitchesOppositeWays) {
    // Mixers with a mute-capable input amplifier of one step: a switch per input.
    std::vector<sim::hda::NodeModel> switches;
    for (BYTE nid : {0x18, 0x19, 0x1A, 0x1B}) {
        sim::hda::NodeModel node = sim::hda::MakeNode(nid, sim::hda::NodeKind::Mixer, {0x2B, 0x2A});
        node.parameters[sim::hda::kInputAmpCaps] = 0x80000100;
        switches.push_back(node);
    }
    CodecRig rig;
    rig.Plug(0, sim::hda::ModelFixture(9, sim::hda::ModelIdentity(9), switches));
    ASSERT_EQ(rig.Start(), 0u);
    struct Case {
        BYTE nid;
        DWORD input0, input1;
    };
    for (const Case& c : {Case{0x18, 0x80, 0x00}, Case{0x19, 0x00, 0x80}, Case{0x1A, 0x00, 0x80}, Case{0x1B, 0x80, 0x00}}) {
        SCOPED_TRACE(int{c.nid});
        EXPECT_EQ(AmpLeft(rig, c.nid, false, 0), c.input0);
        EXPECT_EQ(AmpLeft(rig, c.nid, false, 1), c.input1);
    }
}

TEST(HdaModelStartup, Model10PicksItsNodesByDeviceVariant) {
    struct Case {
        DWORD vendorDevice;
        BYTE output, untouched;
        bool vendorWords;
    };
    for (const Case& c : {Case{0x11060446, 0x28, 0x26, false}, Case{0x11060438, 0x26, 0x28, true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendorDevice);
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(10, {c.vendorDevice, 0x00100000},
                                           {sim::hda::MakeNode(0x26, sim::hda::NodeKind::OutputPin, {0x08}),
                                            sim::hda::MakeNode(0x28, sim::hda::NodeKind::OutputPin, {0x08})}));
        ASSERT_EQ(rig.Start(), 0u);
        EXPECT_EQ(rig.BoardNode(c.output).state[0xF07], 0x40u);
        EXPECT_EQ(rig.BoardNode(c.untouched).state[0xF07], 0u);
        Verbs words;
        for (const auto& [verb, payload] : rig.VerbsTo(1))
            if (verb >= 0xFE0 && verb <= 0xFEF) words.emplace_back(verb, payload);
        EXPECT_EQ(words, c.vendorWords ? (Verbs{{0xFE0, 0x04}, {0xFE9, 0x80}, {0xFE2, 0x22}}) : Verbs{});
    }
}

}  // namespace

namespace {

// Model 0's devices drive their amplifier from the S/PDIF input pin 0x26
// when the board leaves that input unwired.
TEST(HdaModelStartup, EapdGoesToTheUnwiredSpdifInputPinOnTheOlderDevices) {
    for (DWORD eapd : {0u, 1u}) {
        SCOPED_TRACE(eapd);
        sim::hda::CodecModel model = sim::hda::ModelFixture(0);
        for (auto& n : model.nodes)
            if (n.nid == 0x26) n.state[0xF1C] = (n.state[0xF1C] & 0x3FFFFFFF) | 0x40000000;
        CodecRig rig;
        platform::SetRegistryDword(kDeviceKey, u"EnableEAPD", eapd);
        rig.Plug(0, model);
        ASSERT_EQ(rig.Start(), 0u);
        EXPECT_EQ(rig.Codec().DroppedSpdifInputCount(), 1u);
        EXPECT_EQ(rig.BoardNode(0x26).state[0xF07], 0x40u);
        EXPECT_EQ(rig.BoardNode(0x26).state[0xF0C] & 2, eapd ? 2u : 0u);
        EXPECT_EQ(rig.BoardNode(0x1F).state[0xF0C], 0x02u);  // the front pin as it came up
    }
}

TEST(HdaModelStartup, TheOtherVendorsRoutineSkipsAMonoMixerAndWritesNoValue) {
    sim::hda::CodecModel model = sim::hda::ModelFixture(12);
    for (auto& n : model.nodes)
        if (n.nid == 0x0C) n.parameters[sim::hda::kWidgetCaps] &= ~1u;
    CodecRig rig;
    rig.Plug(0, model);
    platform::ClearRegistryWriteLog();
    ASSERT_EQ(rig.Start(), 0u);
    EXPECT_TRUE(rig.BoardNode(0x0C).amps.empty());
    EXPECT_EQ(AmpLeft(rig, 0x09, false, 0), 0x1Fu);  // ADC0 gain 35, clamped to its 0x1F steps
    EXPECT_EQ(rig.BoardNode(0x14).state[0xF07], 0x40u);
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
}

}  // namespace

namespace {

TEST(HdaModelStartup, VolumeNamesGoToTheAmplifiersTheLoadersRead) {
    struct Case {
        const char* what;
        unsigned model;
        BYTE unwiredCd;  // a CD pin made an unconnected line-in, so it is dropped
        BYTE nid;
        unsigned pair;
        std::u16string name;
    };
    const Case cases[] = {
        {"model 9 without CD: microphone on the mixer's pair 1", 9, 0x2C, 0x21, 1, u"AU31_MicVolumeL"},
        {"model 9 without CD: capture microphone on ADC0's pair 0", 9, 0x2C, 0x10, 0, u"AU31_Capture1MicVolumeL"},
        {"model 0 without CD: microphone on the mixer's pair 2", 0, 0x24, 0x17, 2, u"AU10_MicVolumeL"},
        {"model 0 without CD: capture microphone on ADC0's pair 2", 0, 0x24, 0x15, 2, u"AU10_Capture1MicVolumeL"},
        {"model 8: capture stereo under AU30_", 8, 0, 0x10, 5, u"AU30_Capture1StereoVolumeL"},
        {"model 8: front headphone under AU40_", 8, 0, 0x09, 0, u"AU40_FrontHPVolumeL"},
        {"model 10: capture stereo under AU40_", 10, 0, 0x10, 5, u"AU40_Capture1StereoVolumeL"},
        {"model 0: second capture without prefix", 0, 0, 0x27, 0, u"Capture2StereoVolumeL"},
        {"model 7: second capture without prefix", 7, 0, 0x14, 0, u"Capture2StereoVolumeL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::hda::CodecModel model = sim::hda::ModelFixture(c.model);
        for (auto& n : model.nodes)
            if (c.unwiredCd && n.nid == c.unwiredCd) n.state[0xF1C] = 0x40800010;  // no connection, line-in
        CodecRig rig;
        rig.Plug(0, model);
        ASSERT_EQ(rig.Start(), 0u);
        CHDWidget* widget = rig.Widget(c.nid);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(std::u16string(widget->AmpValueName(c.pair, false)), c.name);
    }
}

}  // namespace

namespace {

// The selection is applied on the model's own selectors; on models 8 and
// 10 the model's set-up then selects input 0 on those same nodes, so they
// end at 0 while the logical selection stays 1.
TEST(HdaModelStartup, TheNewerModelsSelectTheFrontHeadphoneSourceOnTheirOwnSelectors) {
    struct Case {
        unsigned model;
        std::vector<BYTE> selectors;
        DWORD finally;
    };
    for (const Case& c : {Case{8, {0x35, 0x3D}, 0}, Case{9, {0x34}, 1}, Case{10, {0x35}, 0}, Case{11, {0x18}, 1}}) {
        SCOPED_TRACE(c.model);
        std::vector<sim::hda::NodeModel> extra;
        for (BYTE nid : c.selectors) extra.push_back(sim::hda::MakeNode(nid, sim::hda::NodeKind::Selector, {0x08, 0x09, 0x0B}));
        CodecRig rig;
        platform::SetRegistryDword(kDeviceKey, u"FrontHPSelect", 1);
        rig.Plug(0, sim::hda::ModelFixture(c.model, sim::hda::ModelIdentity(c.model), extra));
        ASSERT_EQ(rig.Start(), 0u);
        for (BYTE nid : c.selectors) {
            const Verbs verbs = rig.VerbsTo(nid);
            EXPECT_NE(std::find(verbs.begin(), verbs.end(), std::pair<WORD, WORD>{0x701, 1}), verbs.end()) << int{nid};
            EXPECT_EQ(rig.BoardNode(nid).state[0xF01], c.finally) << int{nid};
        }
        EXPECT_EQ(rig.BoardNode(ModelRoleNode(c.model, 4)).state[0xF01], 0u);  // not the headphone pin
        EXPECT_EQ(rig.Codec().FrontHPSelectState(), 1u);
    }
}

}  // namespace
