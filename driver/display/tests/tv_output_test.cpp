// The TV output on the simulated board: the driver started with TV encoders
// on its I2C ports (or the chip's embedded encoder) and a television behind
// them; which records the probe makes, which TVs the load sense finds, what
// the mode set writes into the encoder and the pipe, and when the TV shows
// the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/core/clock_skew.h"
#include "driver/core/escape.h"
#include "driver/display/crt.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/tv_board.h"
#include "driver/display/tv_internal.h"
#include "platform/debug.h"
#include "sim/i2c/i2c_devices.h"

namespace tv_test {
namespace {

using sim::i2c::TvEncoder;
using sim::outputs::IGA1;
using sim::outputs::IGA2;

constexpr BYTE ID1 = TvEncoder::kIdKind1;
constexpr BYTE ID2 = TvEncoder::kIdKind2;
constexpr BYTE ID34 = TvEncoder::kIdKind3And4;
constexpr BYTE ID_TE10 = TvEncoder::kIdTe10;

// ---- Probe ----

struct Placed {
    BYTE port, id;
};
struct Made {
    BYTE kind, port;
    bool operator==(const Made&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Made& m) {
    return os << "{kind " << int(m.kind) << ", port 0x" << std::hex << int(m.port) << std::dec << "}";
}
struct ProbeCase {
    const char* name;
    WORD chip;
    std::vector<Placed> encoders;
    DWORD strap;
    std::vector<Made> records;  // in record order
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

const ProbeCase ProbeCases[] = {
    {"Kind1On31", CHIP_RK70, {{0x31, ID1}}, 0, {{1, 0x31}}},
    {"Kind2On3D", CHIP_RK70, {{0x3D, ID2}}, 0, {{2, 0x3D}}},
    {"Id10On2CGivesKinds3And4", CHIP_RK70, {{0x2C, ID34}}, 0, {{3, 0x2C}, {4, 0x2C}}},
    {"Id10On31GivesKinds3And4", CHIP_RK50, {{0x31, ID34}}, 0, {{3, 0x31}, {4, 0x31}}},
    // Kinds in the table's order, whatever the ports: 1, then 2, then the TE10.
    {"KindsInTableOrder", CHIP_RK70, {{0x25, ID_TE10}, {0x26, ID2}, {0x3D, ID1}}, 0,
     {{1, 0x3D}, {2, 0x26}, {5, 0x25}}},
    {"EmbeddedOnRK30", CHIP_RK30, {}, 0, {{6, 0}}},
    {"EmbeddedOnRK20WithStrap", CHIP_RK20, {}, 1, {{6, 0}}},
    {"NoEmbeddedOnRK20WithoutStrap", CHIP_RK20, {}, 0, {}},
    {"EmbeddedAfterExternal", CHIP_RK30, {{0x31, ID2}}, 0, {{2, 0x31}, {6, 0}}},
    // Three id-0x10 encoders answer six rows: a DeviceMask has room for four.
    {"AFifthRecordIsNotMade", CHIP_RK70, {{0x31, ID34}, {0x25, ID34}, {0x2C, ID34}}, 0,
     {{3, 0x31}, {3, 0x25}, {3, 0x2C}, {4, 0x2C}}},
};

class TvProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(TvProbe, EachEncoderGivesTheRecordsOfItsKindInTableOrder) {
    const ProbeCase& c = GetParam();
    TvRig rig(c.chip, {{"embeddedTvStrap", c.strap}});
    for (const Placed& p : c.encoders) rig.AddEncoder(p.port, p.id);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    std::vector<Made> made;
    for (DWORD i = 0; i < TvDeviceCount; ++i) made.push_back({TvDevices[i].kind, TvDevices[i].i2cPort});
    EXPECT_EQ(made, c.records);
    for (DWORD i = 0; i < TvDeviceCount; ++i)
        if (TvDevices[i].kind != TV_KIND_EMBEDDED) {
            EXPECT_EQ(TvDevices[i].i2cAddress, 0x40);
        }
    const bool embedded = std::any_of(c.records.begin(), c.records.end(), [](const Made& m) { return m.kind == 6; });
    EXPECT_EQ((PresentDevices() & EMBEDDED_TV_PRESENT) != 0, embedded);
    if (c.records.size() > 4 || std::string(c.name) == "AFifthRecordIsNotMade") {
        bool said = false;
        for (const auto& line : platform::DebugLog()) said = said || line.find("more than 4 TV records") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, TvProbe, ::testing::ValuesIn(ProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The TE10's second DAC is a CRT: connected while its port carries an EDID
// at 0xA0, 0xA2 or 0xA6, and named from the EDID read at 0xA0.
struct Te10CrtCase {
    const char* name;
    std::optional<BYTE> eeprom;
    bool connected;
};
void PrintTo(const Te10CrtCase& c, std::ostream* os) { *os << c.name; }

class Te10Crt : public ::testing::TestWithParam<Te10CrtCase> {};

TEST_P(Te10Crt, TheEncodersDacIsACrtLinkedToItsTv) {
    const Te10CrtCase& c = GetParam();
    TvRig rig(CHIP_RK70);
    rig.AddEncoder(0x2C, ID_TE10);
    const std::vector<BYTE> edid = edid_corpus::Read(output_test::CorpusFile("a-00003389e037.bin"));
    if (c.eeprom) rig.Board().Find<sim::i2c::I2CBuses>()->Port(0x2C)->Attach<sim::i2c::EdidEeprom>(edid, *c.eeprom);
    ASSERT_NE(rig.Start(Row16(7), 0x100), nullptr);
    ASSERT_EQ(CrtDeviceCount, 2u);
    EXPECT_EQ(CrtDevices[1].kind, CRT_KIND_TE10_DAC);
    EXPECT_EQ(CrtDevices[1].i2cPort, 0x2C);
    EXPECT_EQ(CrtDevices[1].linkedRecord, 0);
    EXPECT_EQ((ConnectedDevices & 0x100) != 0, c.connected);
    if (c.eeprom == 0xA0) {
        EXPECT_EQ(platform::GetRegistryString(kDriverKey, u"MonitorNameCrt2"), std::u16string(u"SyncMaster"));
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, Te10Crt,
                         ::testing::Values(Te10CrtCase{"EdidAtA0", BYTE{0xA0}, true},
                                           Te10CrtCase{"EdidAtA2", BYTE{0xA2}, true},
                                           Te10CrtCase{"EdidAtA6", BYTE{0xA6}, true},
                                           Te10CrtCase{"NoEdid", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Load sense ----

struct SenseCase {
    const char* name;
    WORD chip;
    BYTE id;  // 0: the embedded encoder
    BYTE reading;  // 0x0F after a sense; embedded: bit 0 composite, 1 luma, 2 chroma
    DWORD turnOnAllDac;
    bool connected;
};
void PrintTo(const SenseCase& c, std::ostream* os) { *os << c.name; }

const SenseCase SenseCases[] = {
    // Kinds 1-4: absent only with bits 3, 1 and 0 all set.
    {"Kind1NoLoad", CHIP_RK70, ID1, 0x0B, 0, false},
    {"Kind1Bit0Clear", CHIP_RK70, ID1, 0x0A, 0, true},
    {"Kind2Bit1Clear", CHIP_RK70, ID2, 0xF9, 0, true},
    {"Kind2Bit3Clear", CHIP_RK70, ID2, 0x03, 0, true},
    {"Kind2AllSet", CHIP_RK70, ID2, 0xFF, 0, false},
    {"Kinds3And4NoLoad", CHIP_RK70, ID34, 0x4B, 0, false},
    {"Kinds3And4Load", CHIP_RK70, ID34, 0x00, 0, true},
    // The TE10: absent only with bit 3, bits 4 and 5 and one of bits 0-2 set.
    {"Te10NoLoad", CHIP_RK70, ID_TE10, 0x39, 0, false},
    {"Te10Bit3Clear", CHIP_RK70, ID_TE10, 0x31, 0, true},
    {"Te10Bit5Clear", CHIP_RK70, ID_TE10, 0x19, 0, true},
    {"Te10Bits0To2Clear", CHIP_RK70, ID_TE10, 0x38, 0, true},
    {"Te10AllSet", CHIP_RK70, ID_TE10, 0xFF, 0, false},
    // The embedded encoder: composite, or luma and chroma together.
    {"EmbeddedComposite", CHIP_RK30, 0, 0x1, 0, true},
    {"EmbeddedLumaAndChroma", CHIP_RK30, 0, 0x6, 0, true},
    {"EmbeddedLumaOnly", CHIP_RK30, 0, 0x2, 0, false},
    {"EmbeddedNone", CHIP_RK30, 0, 0x0, 0, false},
    // TurnOnAllDAC: connected without looking.
    {"Kind2NoLoadAllDacs", CHIP_RK70, ID2, 0x0B, 1, true},
    {"Te10NoLoadAllDacs", CHIP_RK70, ID_TE10, 0x39, 1, true},
    {"EmbeddedNoneAllDacs", CHIP_RK30, 0, 0x0, 1, true},
};

class TvSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(TvSense, ATvIsConnectedExactlyWhenTheLoadSaysSo) {
    const SenseCase& c = GetParam();
    TvRig rig(c.chip);
    SetDword(u"TurnOnAllDAC", c.turnOnAllDac);
    TvEncoder* encoder = nullptr;
    if (c.id) {
        encoder = &rig.AddEncoder(0x31, c.id);
        encoder->SetLoadReading(c.reading);
    } else {
        rig.Embedded().SetSense(c.reading & 1, c.reading & 2, c.reading & 4);
    }
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    EXPECT_EQ((ConnectedDevices & TV_BIT) != 0, c.connected);
    // The encoder saw the sense sequence it answers (none with TurnOnAllDAC).
    if (encoder) {
        EXPECT_EQ(encoder->Senses() > 0, c.turnOnAllDac == 0);
    }
    if (c.turnOnAllDac && encoder) {
        // TurnOnAllDAC also powers every DAC at enable.
        ASSERT_TRUE(ActiveDevices & TV_BIT);
        EXPECT_EQ(encoder->Writes(0x0E).back(), 0x00);
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, TvSense, ::testing::ValuesIn(SenseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Mode set ----

// Kind 2, 640 x 480, standard 1, scale level 0: the timing the pipe sends is
// the set's: H 784 total, 640 active, blank 640 + 144, sync 656 + 56; V 600,
// 480, blank 480 + 120, sync 488 + 7. Its first entries set register 0x00 to
// 0x04, 0x01 to 0x00, 0x02 to 0x00 and 0x03 to 0x02.
TEST(TvMode, TheExampleSetDrivesThePipeAndFillsTheEncoder) {
    TvRig rig(CHIP_RK70);
    TvEncoder& encoder = rig.AddEncoder(0x31, ID2);
    rig.AttachTv(encoder);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_EQ(ActiveDevices, TV_BIT);

    const sim::display::PipeTiming t = rig.Board().Find<sim::display::DisplayDecode>()->Timing(IGA1);
    EXPECT_EQ(t.hTotal, 784u);
    EXPECT_EQ(t.hActive, 640u);
    EXPECT_EQ(t.hBlankStart, 640u);
    EXPECT_EQ(t.hBlankEnd, 784u);
    EXPECT_EQ(t.hSyncStart, 656u);
    EXPECT_EQ(t.hSyncEnd, 712u);
    EXPECT_EQ(t.vTotal, 600u);
    EXPECT_EQ(t.vActive, 480u);
    EXPECT_EQ(t.vBlankStart, 480u);
    EXPECT_EQ(t.vBlankEnd, 600u);
    EXPECT_EQ(t.vSyncStart, 488u);
    EXPECT_EQ(t.vSyncEnd, 495u);

    // The encoder received the 75 entries in order, less the DAC power
    // register, which the enable writes.
    const WORD* list = TvRegisterList(TV_BIT);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0x0400);
    EXPECT_EQ(list[1], 0x0001);
    EXPECT_EQ(list[2], 0x0002);
    EXPECT_EQ(list[3], 0x0203);
    std::vector<TvEncoder::Access> expected;
    for (DWORD i = 0; i < TV_MAIN_ENTRIES; ++i)
        if ((list[i] & 0xFF) != 0x0E) expected.push_back({BYTE(list[i] & 0xFF), BYTE(list[i] >> 8), true});
    const auto& log = encoder.Accesses();
    const auto at = std::search(log.begin(), log.end(), expected.begin(), expected.end());
    EXPECT_NE(at, log.end()) << "the main list was not written as one run in order";
    EXPECT_EQ(expected.size(), TV_MAIN_ENTRIES - 1);

    // The baselines are what the encoder holds.
    const TvDeviceInfo& r = TvDevices[0];
    EXPECT_EQ(r.posXBaseline, DWORD((encoder.Get(0x1C) & 0x04) << 6 | encoder.Get(0x08)));
    EXPECT_EQ(r.posYBaseline, DWORD((encoder.Get(0x1C) & 0x02) << 7 | encoder.Get(0x09)));
    EXPECT_EQ(r.brightnessBaseline, encoder.Get(0x0B));
    EXPECT_EQ(r.contrastBaseline, encoder.Get(0x0C));
    EXPECT_EQ(r.saturationBaseline, DWORD(encoder.Get(0x0D) << 8 | encoder.Get(0x0A)));
    EXPECT_EQ(r.hueBaseline, DWORD((encoder.Get(0x11) & 7) << 8 | encoder.Get(0x10)));
    EXPECT_EQ(r.posStepH, 1u);
    EXPECT_EQ(r.posStepV, 2u);
}

TEST(TvMode, Standard4IsStandard1WithoutSetupAndClearsBrightness) {
    TvRig rig(CHIP_RK70);
    SetDword(u"TVStandard", 4);
    TvEncoder& encoder = rig.AddEncoder(0x31, ID2);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    EXPECT_EQ(TvDevices[0].standard, 1u);
    EXPECT_EQ(TvDevices[0].noSetupMark, 5u);
    const std::vector<BYTE> writes = encoder.Writes(0x0B);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes[writes.size() - 2], 0x00) << "the main list's own brightness";
    EXPECT_EQ(writes.back(), 0x00);
    EXPECT_EQ(encoder.Get(0x0B), 0x00);
    EXPECT_EQ(TvDevices[0].brightnessBaseline, 0u);
}

// The patch lists of signal types 4 and 8 and the dot-crawl list come after
// the main list and win over it.
struct PatchCase {
    const char* name;
    BYTE id;
    DWORD standard, signalType, dotCrawl;
    DWORD group;                 // the SD set's group that must follow
    const WORD* const* hdPatch;  // or the HD patch list
};
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

const PatchCase PatchCases[] = {
    {"ComponentNtsc", ID2, 1, 4, 0, 1, nullptr},
    {"RgbPal", ID2, 2, 8, 0, 2, nullptr},
    {"ComponentProgressive", ID34, 0x1000, 4, 0, 3, nullptr},
    {"RgbProgressiveTe10", ID_TE10, 0x2000, 8, 0, 4, &TvHdPatchRgb},
    {"DotCrawlCompositeNtsc", ID2, 1, 1, 1, 5, nullptr},
    {"Te10Hd720Component", ID_TE10, 0x4000, 4, 0, 0, &TvHdPatchComponent},
};

class TvPatches : public ::testing::TestWithParam<PatchCase> {};

TEST_P(TvPatches, FollowTheMainList) {
    const PatchCase& c = GetParam();
    TvRig rig(CHIP_RK70);
    SetDword(u"TVStandard", c.standard);
    SetDword(u"TVSignalType", c.signalType);
    SetDword(u"TVDotCrawlSetting", c.dotCrawl);
    TvEncoder& encoder = rig.AddEncoder(0x31, c.id);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_TRUE(ActiveDevices & TV_BIT);
    std::vector<const WORD*> patches;
    if (c.group) patches.push_back(TvSdList(TvSdSetFor(TvDevices[0], 7), c.group, 0));
    if (c.hdPatch) patches.push_back(*c.hdPatch);
    ASSERT_FALSE(patches.empty());
    for (const WORD* patch : patches) {
        ASSERT_NE(patch, nullptr);
        for (const WORD* e = patch; *e != TV_LIST_END; ++e) {
            const BYTE reg = BYTE(*e & 0xFF);
            if (reg == 0x65 && c.signalType == 2) continue;
            EXPECT_EQ(encoder.Get(reg), BYTE(*e >> 8)) << "register 0x" << std::hex << int(reg);
        }
    }
    if (c.dotCrawl) {
        EXPECT_TRUE(encoder.Get(0x11) & 0x08);
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, TvPatches, ::testing::ValuesIn(PatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 720 x 576 has no set for standard 1: the encoder keeps what it had and
// the pipe gets only its pitch and depth.
TEST(TvMode, AModeWithoutASetProgramsOnlyThePipesPitchAndDepth) {
    TvRig rig(CHIP_RK70);
    TvEncoder& encoder = rig.AddEncoder(0x31, ID2);
    rig.AttachTv(encoder);
    ASSERT_NE(rig.Start(Row16(9)), nullptr);
    ASSERT_EQ(ActiveDevices, TV_BIT);
    EXPECT_TRUE(encoder.Writes(0x00).empty());
    EXPECT_TRUE(encoder.Writes(0x03).empty());
    const auto* decode = rig.Board().Find<sim::display::DisplayDecode>();
    EXPECT_EQ(decode->LineOffsetBytes(IGA1), 720u * 2);
    const sim::scanout::PipePicture picture = rig.Board().Find<sim::scanout::Scanout>()->Pipe(IGA1);
    EXPECT_EQ(picture.format, sim::scanout::PixelFormat::Rgb565);
}

// ---- On and off ----

struct LightCase {
    const char* name;
    WORD chip;
    BYTE id;        // 0: the embedded encoder
    BYTE port;
    bool withCrt;   // a CRT takes IGA1, the TV goes to IGA2
    unsigned pipe;
    DWORD active = 640;  // chips with the scaler (ChipCaps 0x100) send the standard's 720
};
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

const LightCase LightCases[] = {
    {"Kind2Iga1ByBits", CHIP_RK50, ID2, 0x31, false, IGA1},
    {"Kind2Iga2ByBits", CHIP_RK50, ID2, 0x31, true, IGA2},
    {"Kind3Iga1ByNibble", CHIP_RK70, ID34, 0x31, false, IGA1},
    {"Kind3Iga2ByNibble", CHIP_RK70, ID34, 0x31, true, IGA2},
    {"Te10Iga1ByBits", CHIP_RK10, ID_TE10, 0x31, false, IGA1},
    {"Te10Iga2ByNibbleScaled", CHIP_RK80, ID_TE10, 0x31, true, IGA2, 720},
    {"EmbeddedIga1ByNibble", CHIP_RK30, 0, 0, false, IGA1},
};

class TvLight : public ::testing::TestWithParam<LightCase> {};

TEST_P(TvLight, EnableLightsTheTvAndDisableDarkensIt) {
    const LightCase& c = GetParam();
    TvRig rig(c.chip);
    sim::outputs::TvSet* tv = nullptr;
    if (c.id) tv = &rig.AttachTv(rig.AddEncoder(c.port, c.id));
    else tv = &rig.AttachEmbeddedTv();
    if (c.withCrt) rig.AttachCrt(edid_corpus::Read(output_test::CorpusFile("a-00003389e037.bin")));
    ASSERT_NE(rig.Start(Row16(7), c.withCrt ? 0x05 : 0x04), nullptr);
    ASSERT_TRUE(ActiveDevices & TV_BIT);

    const auto received = tv->Received();
    ASSERT_TRUE(received.has_value()) << "the TV is dark";
    EXPECT_EQ(received->pipe, c.pipe);
    EXPECT_EQ(received->timing.hActive, c.active);
    EXPECT_TRUE(rig.Listed("TV"));
    // The TV shows the desktop: the pixel the pipe scans first.
    BYTE* memory = rig.Board().VideoMemory() + received->startAddress;
    memory[0] = memory[1] = 0xFF;
    const sim::scanout::PipePicture shown = rig.Board().Find<sim::scanout::Scanout>()->Pipe(received->pipe);
    EXPECT_EQ(shown.At(0, 0), (sim::scanout::Rgb{0xFF, 0xFF, 0xFF}));

    PowerOffOutputDevices(TV_BIT);
    EXPECT_FALSE(tv->Received().has_value());
    EXPECT_FALSE(rig.Listed("TV"));
    PowerOnOutputDevices(ActiveDevices);
    EXPECT_TRUE(tv->Received().has_value());
}

INSTANTIATE_TEST_SUITE_P(Tv, TvLight, ::testing::ValuesIn(LightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An embedded and an external TV together: each pipe's nibble of CR6C names
// its TV, and neither enable overwrites the other's nibble.
TEST(TvLight, EmbeddedAndExternalTvShareCr6cByNibble) {
    TvRig rig(CHIP_RK30);
    sim::outputs::TvSet& external = rig.AttachTv(rig.AddEncoder(0x25, ID2));
    sim::outputs::TvSet& embedded = rig.AttachEmbeddedTv();
    ASSERT_NE(rig.Start(Row16(7), 0x0404), nullptr);
    ASSERT_EQ(TvDevices[1].kind, TV_KIND_EMBEDDED);
    ASSERT_EQ(ActiveDevices, 0x0404u);
    EXPECT_EQ(rig.Board().CR(0x6C), 0x59);
    ASSERT_TRUE(embedded.Received().has_value());
    ASSERT_TRUE(external.Received().has_value());
    EXPECT_EQ(embedded.Received()->pipe, IGA1);
    EXPECT_EQ(external.Received()->pipe, IGA2);
}

// Kind 1 gets no DAC power write at enable, but its DACs are powered down
// at every disable, and the output switch disables every output first: it
// stays dark unless TurnOnAllDAC has the enable power them.
class Kind1Light : public ::testing::TestWithParam<DWORD> {};

TEST_P(Kind1Light, LightsOnlyWithTurnOnAllDac) {
    const DWORD allDacs = GetParam();
    TvRig rig(CHIP_RK70);
    SetDword(u"TurnOnAllDAC", allDacs);
    TvEncoder& encoder = rig.AddEncoder(0x31, ID1);
    sim::outputs::TvSet& tv = rig.AttachTv(encoder);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_EQ(ActiveDevices, TV_BIT);
    EXPECT_EQ(encoder.Writes(0x0E).back(), allDacs ? 0x00 : 0x0F);
    EXPECT_EQ(tv.Received().has_value(), allDacs == 1);
}

INSTANTIATE_TEST_SUITE_P(Tv, Kind1Light, ::testing::Values(0u, 1u),
                         [](const auto& info) { return std::string(info.param ? "TurnOnAllDac" : "Plain"); });

// ---- TE10 drive records and skew ----

struct DriveCase {
    const char* name;
    ResolutionCode code;
    DWORD standard, level;
    bool record;
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class Te10Drive : public ::testing::TestWithParam<DriveCase> {};

// The drive record goes to the pads of the encoder's port (SR65 and CR9B on
// RK70); a lookup that finds none writes zeros.
TEST_P(Te10Drive, ARecordOrZerosReachThePads) {
    const DriveCase& c = GetParam();
    TvRig rig(CHIP_RK70);
    SetDword(u"TVStandard", c.standard);
    SetDword(u"TVVertScaleLevel", c.level);
    rig.AddEncoder(0x31, ID_TE10);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_EQ(TvDevices[0].PortPowerMask, 2u);
    // The mode's set again, for the case's mode, over values the drive must
    // replace.
    rig.Board().Vga().Crtc().Set(0x9B, 0x0F);
    rig.Board().Vga().Sequencer().Set(0x65, 0x0F);
    DisplayModeNum = Row16(c.code);
    ModeWidth = ModeTimingTable[DisplayModeNum].width;
    ModeHeight = ModeTimingTable[DisplayModeNum].height;
    ModeTimingId = ModeTimingTable[DisplayModeNum].code;
    SetTvMode(TV_BIT);
    const DWORD drive = (rig.Board().CR(0x9B) & 0xF) | (rig.Board().SR(0x65) & 0xF) << 4;
    if (c.record) {
        EXPECT_NE(drive, 0u);
        EXPECT_NE(drive, 0xFFu);
    } else {
        EXPECT_EQ(drive, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, Te10Drive,
                         ::testing::Values(DriveCase{"Sd640x480", 7, 1, 0, true},
                                           DriveCase{"CodeThatReachesTheListEnd", 12, 1, 0, false},
                                           DriveCase{"Hd720Level2", 7, 0x4000, 2, true},
                                           DriveCase{"Hd720Level3", 7, 0x4000, 3, false},
                                           DriveCase{"Hd1080Level4", 7, 0x8000, 4, false},
                                           DriveCase{"SdLevelPastTheBlock", 7, 1, 7, false},
                                           DriveCase{"StandardPastTheBlock", 7, 0x123, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

int SkewEscape(Tamber* device, std::vector<DWORD> in, void* out, ULONG outSize) {
    return device->DeviceEscape(SkewPatchEscape, static_cast<ULONG>(in.size() * 4), in.data(), outSize, out);
}

TEST(Te10Skew, TheEscapeShowsSetsAndRestoresRegister5) {
    TvRig rig(CHIP_RK70);
    TvEncoder& encoder = rig.AddEncoder(0x31, ID_TE10);
    encoder.Set(0x05, 0xA6);  // skew 6, the other bits the board's
    Tamber* device = rig.Start(Row16(7));
    ASSERT_NE(device, nullptr);

    DWORD record[12] = {};
    ASSERT_EQ(SkewEscape(device, {16}, record, sizeof record), 1);
    EXPECT_EQ(record[SKEW_TE10], 0x06u);

    std::vector<DWORD> set(record, record + 12);
    set[SKEW_TE10] = 0x1B;
    set.insert(set.begin(), 18);
    DWORD size = 0;
    ASSERT_EQ(SkewEscape(device, set, &size, sizeof size), 1);
    EXPECT_EQ(encoder.Get(0x05), 0xA0 | 0x1B);

    // The absent marker is not a value: the register keeps its skew.
    set[1 + SKEW_TE10] = SKEW_ABSENT;
    ASSERT_EQ(SkewEscape(device, set, &size, sizeof size), 1);
    EXPECT_EQ(encoder.Get(0x05), 0xA0 | 0x1B);

    ASSERT_EQ(SkewEscape(device, {17}, &size, sizeof size), 1);
    EXPECT_EQ(encoder.Get(0x05), 0xA6);
}

// ---- Settings from the registry out of range ----

struct BadCase {
    const char* name;
    BYTE id;
    DWORD standard, level;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class TvBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(TvBadInput, ScaleLevelsAndStandardsPastTheTablesWriteNoSet) {
    const BadCase& c = GetParam();
    TvRig rig(CHIP_RK70);
    SetDword(u"TVStandard", c.standard);
    SetDword(u"TVVertScaleLevel", c.level);
    TvEncoder& encoder = rig.AddEncoder(0x31, c.id);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_TRUE(ActiveDevices & TV_BIT);
    EXPECT_TRUE(encoder.Writes(0x00).empty()) << "a main list was written";
    EXPECT_EQ(TvRegisterList(TV_BIT), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tv, TvBadInput,
                         ::testing::Values(BadCase{"SdLevel3", ID2, 1, 3}, BadCase{"SdLevelHuge", ID2, 2, 0x80000000},
                                           BadCase{"HdLevel1", ID_TE10, 0x4000, 1},
                                           BadCase{"HdLevel5", ID_TE10, 0x8000, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv_test
