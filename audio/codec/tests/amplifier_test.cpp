// Amplifiers as the board's codec holds them: the 1-based gain scale of the
// maker's codecs, the read-back, the caches, the registry save and load,
// the first ADC's remembered gain per record source, and the 16:16 volume
// form with its step units.
#include <gtest/gtest.h>

#include <optional>

#include "audio/codec/tests/codec_rig.h"
#include "platform/registry.h"

namespace {

using sim::hda::AmpKey;
using sim::hda::MakeNode;
using sim::hda::NodeKind;
using Verbs = std::vector<std::pair<WORD, WORD>>;

constexpr DWORD kInput = 1, kOutput = 2;   // directions
constexpr DWORD kRight = 1, kLeft = 2;     // one side
constexpr DWORD kBoth = 3;                 // sides
// Extra nodes after the model's own: a DAC with a mute-capable output
// amplifier of 0x27 steps, one that cannot mute, a mono one, and a pin with
// an output amplifier of 0x1F steps.
enum : BYTE { kDac = 0x40, kNoMuteDac = 0x41, kMonoDac = 0x42, kPin = 0x43 };

sim::hda::CodecModel WithAmps(unsigned model) {
    sim::hda::NodeModel noMute = MakeNode(kNoMuteDac, NodeKind::Dac);
    noMute.parameters[sim::hda::kOutputAmpCaps] &= 0x7FFFFFFF;
    sim::hda::NodeModel mono = MakeNode(kMonoDac, NodeKind::Dac);
    mono.parameters[sim::hda::kWidgetCaps] &= ~sim::hda::widget_caps::kStereo;
    sim::hda::NodeModel pin = MakeNode(kPin, NodeKind::OutputPin, {kDac});
    pin.parameters[sim::hda::kOutputAmpCaps] = 0x80051F1F;
    return sim::hda::ModelFixture(model, sim::hda::ModelIdentity(model), {MakeNode(kDac, NodeKind::Dac), noMute, mono, pin});
}

class HdaAmplifiers : public ::testing::Test {
protected:
    void Start(unsigned model = 0) {
        rig_.Plug(0, WithAmps(model));
        ASSERT_EQ(rig_.Start(), 0u);
        rig_.Bus().ClearLog();
    }
    CHDWidget& W(BYTE nid) { return *rig_.Widget(nid); }
    // The board's amplifier: bit 7 mute, 6:0 register gain.
    DWORD Amp(BYTE nid, bool output, bool right, unsigned index = 0) {
        auto& amps = rig_.BoardNode(nid).amps;
        auto found = amps.find(AmpKey(output, right, index));
        return found == amps.end() ? 0xFFFF : found->second;
    }
    std::optional<DWORD> Saved(const char16_t* name) { return platform::GetRegistryDword(kDeviceKey, name); }
    CodecRig rig_;
};

TEST_F(HdaAmplifiers, TheMakersGainsAreOneAboveTheRegisterAndGainZeroMutes) {
    Start();
    EXPECT_EQ(W(kDac).SetAmp(kOutput, kBoth, 0, 0, 0), 0u);
    EXPECT_EQ(rig_.VerbsTo(kDac), (Verbs{{0x3, 0xB080}, {0xB, 0xA000}, {0xB, 0x8000}}));
    EXPECT_EQ(Amp(kDac, true, false), 0x80u);
    EXPECT_EQ(Amp(kDac, true, true), 0x80u);
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(kDac).SetAmp(kOutput, kBoth, 0, 1, 0), 0u);
    EXPECT_EQ(rig_.VerbsTo(kDac).front(), (std::pair<WORD, WORD>{0x3, 0xB000}));
    WORD gain = 0;
    DWORD mute = 1;
    EXPECT_EQ(W(kDac).GetCachedAmp(kOutput, kLeft, 0, &gain, &mute), 0u);
    EXPECT_EQ(gain, 1);
    EXPECT_EQ(mute, 0u);
    // An amplifier that cannot mute has nothing to do at gain 0 but go to its lowest step.
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(kNoMuteDac).SetAmp(kOutput, kLeft, 0, 0, 1), 0u);
    EXPECT_EQ(rig_.VerbsTo(kNoMuteDac).front(), (std::pair<WORD, WORD>{0x3, 0xA000}));
}

TEST_F(HdaAmplifiers, TheOtherVendorsGainsAreWrittenAsGiven) {
    Start(12);
    EXPECT_EQ(W(kDac).SetAmp(kOutput, kBoth, 0, 0, 0), 0u);
    EXPECT_EQ(rig_.VerbsTo(kDac).front(), (std::pair<WORD, WORD>{0x3, 0xB000}));
    EXPECT_EQ(W(kDac).SetAmp(kOutput, kBoth, 0, 1, 0), 0u);
    EXPECT_EQ(Amp(kDac, true, false), 0x01u);
}

TEST_F(HdaAmplifiers, ARefusedSettingReadsBackDifferentButCacheAndRegistryKeepTheRequest) {
    Start();
    W(kDac).SetAmpValueName(0, false, u"TestL");
    W(kNoMuteDac).SetAmpValueName(0, true, u"TestR");
    // Gain 0x30 is register 0x2F, above the 0x27 steps: the codec clamps it.
    EXPECT_EQ(W(kDac).SetAmp(kOutput, kLeft, 0, 0x30, 0), 1u);
    EXPECT_EQ(Amp(kDac, true, false), 0x27u);
    WORD gain = 0;
    DWORD mute = 0;
    ASSERT_EQ(W(kDac).GetCachedAmp(kOutput, kLeft, 0, &gain, &mute), 0u);
    EXPECT_EQ(gain, 0x30);
    EXPECT_EQ(Saved(u"TestL"), std::optional<DWORD>(0xA030));
    // A mute asked of an amplifier that cannot mute.
    EXPECT_EQ(W(kNoMuteDac).SetAmp(kOutput, kRight, 0, 5, 1), 1u);
    EXPECT_EQ(Amp(kNoMuteDac, true, true), 0x04u);
    ASSERT_EQ(W(kNoMuteDac).GetCachedAmp(kOutput, kRight, 0, &gain, &mute), 0u);
    EXPECT_EQ(mute, 1u);
    EXPECT_EQ(Saved(u"TestR"), std::optional<DWORD>(0x9085));
}

TEST_F(HdaAmplifiers, AMissingAmplifierOrChannelChangesNothing) {
    Start();
    WORD gain = 0;
    DWORD mute = 0;
    ASSERT_EQ(W(kMonoDac).GetCachedAmp(kOutput, kLeft, 0, &gain, &mute), 0u);
    const WORD before = gain;
    struct Case {
        BYTE nid;
        DWORD direction, sides;
    };
    for (const Case& c : {Case{kMonoDac, kOutput, kRight}, Case{kMonoDac, kOutput, kBoth}, Case{kDac, kInput, kLeft},
                          Case{kDac, 3, kLeft}}) {
        EXPECT_EQ(W(c.nid).SetAmp(c.direction, c.sides, 0, 9, 0), 1u);
    }
    EXPECT_TRUE(rig_.VerbsTo(kMonoDac).empty());
    EXPECT_TRUE(rig_.VerbsTo(kDac).empty());
    EXPECT_EQ(W(kMonoDac).GetCachedAmp(kOutput, kRight, 0, &gain, &mute), 1u);
    ASSERT_EQ(W(kMonoDac).GetCachedAmp(kOutput, kLeft, 0, &gain, &mute), 0u);
    EXPECT_EQ(gain, before);
}

TEST_F(HdaAmplifiers, ASavedValueLoadsBackIntoTheSameAmplifierOnAFreshCodec) {
    Start();
    W(kPin).SetAmpValueName(0, false, u"PinL");
    W(kPin).SetAmpValueName(0, true, u"PinR");
    ASSERT_EQ(W(kPin).SetAmp(kOutput, kBoth, 0, 10, 1), 0u);
    EXPECT_EQ(Saved(u"PinL"), std::optional<DWORD>(0xA08A));
    EXPECT_EQ(Saved(u"PinR"), std::optional<DWORD>(0x908A));
    const DWORD left = Amp(kPin, true, false), right = Amp(kPin, true, true);

    rig_.BoardNode(kPin).amps.clear();
    ASSERT_EQ(rig_.Start(), 0u);
    CDeviceRegKey key(kActivePath);
    EXPECT_EQ(rig_.Codec().LoadRegistryVolumes(&key, u"PinL", &W(kPin)), 1u);
    EXPECT_EQ(rig_.Codec().LoadRegistryVolumes(&key, u"PinR", &W(kPin)), 1u);
    EXPECT_EQ(Amp(kPin, true, false), left);
    EXPECT_EQ(Amp(kPin, true, true), right);
    EXPECT_EQ(left, 0x89u);
}

TEST_F(HdaAmplifiers, RegistryVolumesNeedOneDirectionAndAreClampedToTheAmplifiersRange) {
    Start();
    CDeviceRegKey key(kActivePath);
    struct Case {
        const char* what;
        BYTE nid;
        DWORD value;
        DWORD result;
        DWORD boardLeft;  // 0xFFFF: not written
    };
    const BYTE mixer = 0x17;  // model 0's analog mixer: output amplifier of 0x1F steps
    const Case cases[] = {
        {"both directions", kDac, 0xE07F, 0, 0xFFFF},
        {"neither direction", kDac, 0x207F, 0, 0xFFFF},
        {"an input amplifier the DAC has not", kDac, 0x607F, 0, 0xFFFF},
        {"a DAC's gain past its steps + 1", kDac, 0xA07F, 1, 0x27},
        {"the analog mixer's past steps - 7", mixer, 0xA07F, 1, 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig_.BoardNode(c.nid).amps.erase(AmpKey(true, false, 0));
        platform::SetRegistryDword(kDeviceKey, u"Volume", c.value);
        EXPECT_EQ(rig_.Codec().LoadRegistryVolumes(&key, u"Volume", &W(c.nid)), c.result);
        EXPECT_EQ(Amp(c.nid, true, false), c.boardLeft);
    }
    EXPECT_EQ(rig_.Codec().LoadRegistryVolumes(&key, u"Missing", &W(kDac)), 0u);
}

// Model 0: ADC0 0x15 behind the record selector 0x18, whose inputs are the
// analog mixer 0x17 and the pins 0x24, 0x1D, 0x1E and 0x21.
TEST_F(HdaAmplifiers, TheFirstAdcRemembersAGainPerRecordSourceUntilItIsSelected) {
    Start();
    constexpr BYTE kAdc0 = 0x15, kSelector = 0x18;
    // As start-up does before the record source is applied: one remembered
    // setting per selector input.
    ASSERT_EQ(W(kAdc0).ResetRecordAmpCache(), 1u);
    W(kSelector).SetAmpValueName(0, false, u"RecordSelect");
    ASSERT_EQ(rig_.Codec().SelectRecordSource(kSelector, 2), 0u);
    EXPECT_EQ(rig_.BoardNode(kSelector).state[0xF01], 2u);
    rig_.BoardNode(kAdc0).amps.clear();
    rig_.Bus().ClearLog();

    EXPECT_EQ(W(kAdc0).SetAmp(kInput, kBoth, 1, 9, 0), 0u);
    EXPECT_TRUE(rig_.VerbsTo(kAdc0).empty());
    WORD gain = 0;
    DWORD mute = 1;
    ASSERT_EQ(W(kAdc0).GetCachedAmp(kInput, kLeft, 1, &gain, &mute), 0u);
    EXPECT_EQ(gain, 9);

    EXPECT_EQ(W(kSelector).SelectInput(1), 0u);
    EXPECT_EQ(rig_.BoardNode(kSelector).state[0xF01], 1u);
    EXPECT_EQ(Amp(kAdc0, false, false, 0), 8u);
    EXPECT_EQ(Amp(kAdc0, false, true, 0), 8u);
    EXPECT_EQ(Saved(u"RecordSelect"), std::optional<DWORD>(1));
    DWORD muted = 1;
    EXPECT_EQ(rig_.Codec().GetAmpMute(kAdc0, false, 4, &muted), 0u);  // answers for source 1
    EXPECT_EQ(muted, 0u);

    EXPECT_EQ(W(kAdc0).ResetRecordAmpCache(), 1u);
    ASSERT_EQ(W(kAdc0).GetCachedAmp(kInput, kLeft, 1, &gain, &mute), 0u);
    EXPECT_EQ(gain, 0);
    EXPECT_EQ(W(kAdc0).GetCachedAmp(kInput, kLeft, 5, &gain, &mute), 1u);  // five sources
    EXPECT_EQ(W(kDac).ResetRecordAmpCache(), 1u);
}

TEST_F(HdaAmplifiers, VolumesMapToGainsByTheAmplifiersSteps) {
    Start();
    CHDCodec& codec = rig_.Codec();
    // 0x1F steps: n = 32, unit 2047.
    EXPECT_EQ(codec.SetAmpVolume(kPin, true, 0, 0xFFFF0000), 0u);
    EXPECT_EQ(Amp(kPin, true, false), 0x80u);  // gain 0: lowest step, muted
    EXPECT_EQ(Amp(kPin, true, true), 0x1Fu);   // gain 32
    DWORD volume = 0;
    EXPECT_EQ(codec.GetAmpVolume(kPin, true, 0, &volume), 0u);
    EXPECT_EQ(volume, (32u * 2047) << 16);
    // The analog mixer's unit counts its steps above the seventh: 0x1F - 7 = 24, unit 2730.
    EXPECT_EQ(codec.SetAmpVolume(0x17, true, 0, 0x80008000), 0u);
    EXPECT_EQ(Amp(0x17, true, false), 11u);  // (0x8000 + 1365) / 2730 = 12
    EXPECT_EQ(codec.GetAmpVolume(0x17, true, 0, &volume), 0u);
    EXPECT_EQ(volume, 12u * 2730 << 16 | 12u * 2730);
    // Muting keeps the gains.
    EXPECT_EQ(codec.SetAmpMute(0x17, true, 0, 1), 0u);
    EXPECT_EQ(Amp(0x17, true, false), 0x8Bu);
    DWORD mute = 0;
    EXPECT_EQ(codec.GetAmpMute(0x17, true, 0, &mute), 0u);
    EXPECT_EQ(mute, 1u);
}

// Step counts that leave no scale: volume operations are refused and send
// nothing; other amplifiers keep working.
TEST(HdaAmplifierVolume, AmplifiersWithoutAVolumeScaleRefuseVolumeOperations) {
    struct Case {
        const char* what;
        unsigned model;
        BYTE nid;
        DWORD outputCaps;
    };
    const Case cases[] = {
        {"the maker's analog mixer with 7 steps", 0, 0x17, 0x80000700},
        {"the other vendor's amplifier without steps", 12, 0x02, 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::hda::CodecModel model = sim::hda::ModelFixture(c.model);
        for (auto& node : model.nodes)
            if (node.nid == c.nid) node.parameters[sim::hda::kOutputAmpCaps] = c.outputCaps;
        CodecRig rig;
        rig.Plug(0, model);
        ASSERT_EQ(rig.Start(), 0u);
        rig.Bus().ClearLog();
        DWORD volume = 0;
        EXPECT_EQ(rig.Codec().GetAmpVolume(c.nid, true, 0, &volume), 1u);
        EXPECT_EQ(rig.Codec().SetAmpVolume(c.nid, true, 0, 0xFFFFFFFF), 1u);
        EXPECT_EQ(rig.Codec().SetAmpMute(c.nid, true, 0, 1), 1u);
        EXPECT_TRUE(rig.VerbsTo(c.nid).empty());
    }
    // A one-step front pin is a mute switch and still mutes.
    CodecRig rig;
    rig.Plug(0, Model0WithOneStepFrontPin());
    ASSERT_EQ(rig.Start(), 0u);
    EXPECT_EQ(rig.Codec().SetAmpMute(0x1F, true, 0, 1), 0u);
    EXPECT_EQ(rig.BoardNode(0x1F).amps[AmpKey(true, false, 0)] & 0x80, 0x80);
}

}  // namespace
