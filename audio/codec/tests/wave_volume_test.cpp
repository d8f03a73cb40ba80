// The waveform volume on the board's amplifiers, per codec family. The
// model fixtures' front pins have output amplifiers of 0x2A steps (43
// gains), so every family's gain curve fits.
#include <gtest/gtest.h>

#include <optional>

#include "audio/codec/tests/codec_rig.h"
#include "platform/registry.h"

namespace {

using sim::hda::AmpKey;

DWORD Amp(CodecRig& rig, BYTE nid, bool right) {
    auto& amps = rig.BoardNode(nid).amps;
    auto found = amps.find(AmpKey(true, right, 0));
    return found == amps.end() ? 0xFFFF : found->second;
}

TEST(HdaWaveVolume, EachFamilyMapsTheVolumeThroughItsGainCurve) {
    // Board amplifier after the set: bit 7 mute, register gain (one below the gain).
    struct Row {
        DWORD volume;
        DWORD left, right;
    };
    struct Case {
        const char* family;
        unsigned model;
        BYTE nid;  // the amplifier that carries the volume
        std::vector<Row> rows;
    };
    const Case cases[] = {
        // Line-out steps 24: unit 2621; k = g / 5 picks 6, 12, 18, 23, 28.
        {"A (model 0)", 0, 0x1F,
         {{0, 0x80, 0x80}, {0x2000, 2, 0x80}, {0x7FFF7FFF, 11, 11}, {0x66666666, 11, 11}, {0xFFFFFFFF, 27, 27}}},
        // Unit 0xFFFF / 43 = 1524; k = g / 8 picks 9, 18, 27, 35, 43.
        {"B (model 7)", 7, 0x1C,
         {{0, 0x80, 0x80}, {0x2000, 4, 0x80}, {0x7FFF7FFF, 17, 17}, {0x66666666, 17, 17}, {0xFFFFFFFF, 42, 42}}},
        // k = volume word / 0x3333 picks 25, 29, 35, 40, 43.
        {"C (model 8)", 8, 0x24,
         {{0, 0x80, 0x80}, {0x2000, 4, 0x80}, {0x7FFF7FFF, 28, 28}, {0x66666666, 28, 28}, {0xFFFFFFFF, 42, 42}}},
        // No curve. Full volume reads back as set on every family, although
        // 0xFFFFFFFF is also what the cache holds before any set (here the
        // caches would give 0xAB48AB48).
        {"D (model 11)", 11, 0x24,
         {{0, 0x80, 0x80}, {0x2000, 4, 0x80}, {0x7FFF7FFF, 21, 21}, {0x66666666, 16, 16}, {0xFFFFFFFF, 42, 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(c.model));
        ASSERT_EQ(rig.Start(), 0u);
        rig.Codec().LoadLineOutVolSteps();
        for (const Row& row : c.rows) {
            SCOPED_TRACE(testing::Message() << std::hex << row.volume);
            EXPECT_EQ(rig.Codec().SetWaveVolume(row.volume), 0u);
            EXPECT_EQ(Amp(rig, c.nid, false), row.left);
            EXPECT_EQ(Amp(rig, c.nid, true), row.right);
            DWORD read = 0;
            EXPECT_EQ(rig.Codec().GetWaveVolume(&read), 0u);
            EXPECT_EQ(read, row.volume);
        }
    }
}

// Model 12: analog mixer 0x0C (output amplifier of 0x1F steps) takes the
// gain, written as given, for both channels; front pin 0x14 only mutes.
TEST(HdaWaveVolume, TheOtherVendorsCodecsTakeTheLeftGainOnTheMixerAndMuteAtThePin) {
    struct Row {
        DWORD volume, result, mixer, pin;
    };
    CodecRig rig;
    rig.Plug(0, sim::hda::ModelFixture(12));
    ASSERT_EQ(rig.Start(), 0u);
    for (const Row& row : {Row{0, 0, 0x00, 0x80}, Row{0x2000, 0, 0x08, 0x00}, Row{0x66666666, 0, 0x1A, 0x00},
                           Row{0xFFFFFFFF, 1, 0x1F, 0x00}}) {  // gain 64 is past the mixer's steps
        SCOPED_TRACE(testing::Message() << std::hex << row.volume);
        EXPECT_EQ(rig.Codec().SetWaveVolume(row.volume), row.result);
        EXPECT_EQ(Amp(rig, 0x0C, false), row.mixer);
        EXPECT_EQ(Amp(rig, 0x0C, true), row.mixer);
        EXPECT_EQ(Amp(rig, 0x14, false), row.pin);
    }
}

// Model 0 with a one-step front pin 0x1F: the front DAC 0x10 carries the
// volume, the pin only mutes; with the speaker/headphone sync the headphone
// DAC 0x13 follows and its pin 0x20 mutes with it.
TEST(HdaWaveVolume, AOneStepFrontPinIsTheMuteAndTheHeadphonePathFollowsWhenSynced) {
    CodecRig rig;
    rig.Plug(0, Model0WithOneStepFrontPin());
    ASSERT_EQ(rig.Start(), 0u);
    rig.Codec().LoadLineOutVolSteps();
    ASSERT_EQ(rig.Codec().SetWaveVolume(0x7FFF7FFF), 0u);
    EXPECT_EQ(Amp(rig, 0x10, false), 11u);
    EXPECT_EQ(Amp(rig, 0x1F, false), 0x00u);
    EXPECT_EQ(Amp(rig, 0x13, false), 0xFFFFu);  // no sync: the headphone path is not touched
    rig.Codec().SetSpeakerHpVolumeSync(1);
    ASSERT_EQ(rig.Codec().SetWaveVolume(0x00007FFF), 0u);
    EXPECT_EQ(Amp(rig, 0x10, true), 0x80u);
    EXPECT_EQ(Amp(rig, 0x1F, true), 0x80u);
    EXPECT_EQ(Amp(rig, 0x13, false), 11u);
    EXPECT_EQ(Amp(rig, 0x13, true), 0x80u);
    EXPECT_EQ(Amp(rig, 0x20, false), 0x00u);
    EXPECT_EQ(Amp(rig, 0x20, true), 0x80u);
}

TEST(HdaWaveVolume, BeforeAnySetTheVolumeComesFromTheAmplifierCaches) {
    sim::hda::CodecModel model = sim::hda::ModelFixture(7);
    for (auto& node : model.nodes)
        if (node.nid == 0x1C) node.amps = {{AmpKey(true, false, 0), 17}, {AmpKey(true, true, 0), 17}};
    CodecRig rig;
    rig.Plug(0, model);
    ASSERT_EQ(rig.Start(), 0u);
    DWORD volume = 0;
    EXPECT_EQ(rig.Codec().GetWaveVolume(&volume), 0u);
    EXPECT_EQ(volume, 40131u << 16 | 40131u);  // k = 2: gain 24, 819 + 24 x 1638
    ASSERT_EQ(rig.Codec().SetWaveVolume(0x40002000), 0u);
    EXPECT_EQ(rig.Codec().GetWaveVolume(&volume), 0u);
    EXPECT_EQ(volume, 0x40002000u);
}

TEST(HdaWaveVolume, LineOutStepsComeFromTheRegistryWithAFamilyCap) {
    struct Case {
        unsigned model;
        std::optional<DWORD> value;
        DWORD steps;
    };
    for (const Case& c : {Case{0, 100, 24}, Case{7, 100, 42}, Case{7, 30, 30}, Case{11, 100, 64}, Case{9, std::nullopt, 0},
                          Case{12, 100, 0}}) {
        SCOPED_TRACE(c.model);
        CodecRig rig;
        if (c.value) platform::SetRegistryDword(kDeviceKey, u"ManualAdjustLineOutVolSteps", *c.value);
        rig.Plug(0, sim::hda::ModelFixture(c.model));
        ASSERT_EQ(rig.Start(), 0u);
        rig.Codec().LoadLineOutVolSteps();
        EXPECT_EQ(rig.Codec().LineOutVolSteps(), c.steps);
    }
}

}  // namespace
