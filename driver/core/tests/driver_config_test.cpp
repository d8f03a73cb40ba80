// The start-up configuration: registry values with their defaults, bounds and
// forced values, the chip capabilities, straps, revision and CPU level.
#include <gtest/gtest.h>

#include <ostream>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "driver/display/output_manager.h"

namespace core_test {
namespace {

// Checks what start-up leaves in the driver's globals, by preparing its inputs and then comparing
// the globals with literal numbers. Registry values, board options and kernel information have to
// be in place before Start() runs, because the results are read only afterwards. SetChipCaps,
// DetectCpuFeatures and IsSplitDual are called directly, without a board. The globals are shared
// by the whole process, so cases that skip start-up first set the ones they depend on.
constexpr char16_t Key[] = u"Drivers\\Display\\Tamber";

// Pairs a registry name with the address of its global, so that one table drives both the storing
// and the checking.
struct NamedValue {
    const char16_t* name;
    DWORD* global;
};

// The values read straight into their globals.
const NamedValue PlainValues[] = {
    {u"PreferBpp", &PreferBpp},
    {u"IsMobile", &IsMobile},
    {u"AMRDigitalInterface", &AMRDigitalInterface},
    {u"SupportDualLVDS", &SupportDualLVDS},
    {u"PCIEI2CPort", &PCIEI2CPort},
    {u"SupportMAMM", &SupportMAMM},
    {u"SwitchDisplayOrder", &SwitchDisplayOrder},
    {u"MotherBoardType", &MotherBoardType},
    {u"UseShrink", &UseShrink},
    {u"Shrink_Device", &Shrink_Device},
    {u"IGA1Scaling_XContraction", &IGA1Scaling_XContraction},
    {u"IGA1Scaling_YContraction", &IGA1Scaling_YContraction},
    {u"IGA2Scaling_XContraction", &IGA2Scaling_XContraction},
    {u"IGA2Scaling_YContraction", &IGA2Scaling_YContraction},
    {u"Dorva_WC_Disable", &Dorva_WC_Disable},
};

TEST(DriverConfig, ValuesOfTheKeyReachTheirGlobals) {
    // Consecutive numbers give the fifteen names different values, PreferBpp 0x100 up to
    // Dorva_WC_Disable 0x10E. Two names wired to each other's globals would therefore fail, which
    // a shared value could not show.
    DWORD next = 0x100;
    for (const NamedValue& v : PlainValues) platform::SetRegistryDword(Key, v.name, next++);
    platform::SetRegistryDword(Key, u"DisplayModeNum", 5);
    platform::SetRegistryDword(Key, u"VirtualScreen", 2);
    platform::SetRegistryDword(Key, u"FlashVideoHWAccelerated", 1);

    StartedBoard started(BoardFor(CHIP_RK80));
    // A fatal check: if start-up fails, the globals say nothing about the configuration and the
    // case stops here.
    ASSERT_NE(started.Start(), nullptr);
    // The count restarts and the table is walked in the same order, which reproduces the number
    // stored for each name.
    next = 0x100;
    for (const NamedValue& v : PlainValues) EXPECT_EQ(*v.global, next++) << platform::Narrow(v.name);
    EXPECT_EQ(VirtualScreen, 2u);
    // The key holds 1 for this value, yet start-up ends with 0: the stored setting does not get
    // through.
    EXPECT_EQ(FlashVideoHWAccelerated, 0u);
    EXPECT_EQ(PipeMode, 2u);
    EXPECT_EQ(DpMaxLinkRate, 2u);
    EXPECT_EQ(DpMaxLaneCount, 4u);
    // Row 5 is 800x600 at 60 Hz, 32 bits per pixel.
    EXPECT_EQ(DisplayModeNum, 5u);
    EXPECT_EQ(ModeWidth, 800u);
    EXPECT_EQ(ModeHeight, 600u);
    EXPECT_EQ(ModeBpp, 32u);
    EXPECT_EQ(ModeRefresh, 60u);
}

TEST(DriverConfig, MissingKeyLeavesItsValuesZeroButNotTheDisplayPortLimits) {
    StartedBoard started(BoardFor(CHIP_RK50));
    ASSERT_NE(started.Start(), nullptr);
    // Asked after start-up, so a Start() that created the key itself would fail here as well.
    EXPECT_FALSE(platform::RegistryKeyExists(Key));
    EXPECT_EQ(DisplayModeNum, 0u);
    // Stays 0 only because the key is absent; a key that exists without a relevant value gives 2,
    // as the next case shows.
    EXPECT_EQ(PipeMode, 0u);
    // No value of the key sets these; left 0, a DisplayPort would have no lanes.
    EXPECT_EQ(DpMaxLinkRate, 2u);
    EXPECT_EQ(DpMaxLaneCount, 4u);
    // What does not come from the key is there all the same.
    EXPECT_EQ(ChipCaps, 0x8u);
}

TEST(DriverConfig, EmptyKeyGivesTheDefaultsAndTheKeyOnlyValues) {
    // Storing a name that is not under test makes the key exist while the names checked below stay
    // missing from it.
    platform::SetRegistryDword(Key, u"Unrelated", 1);
    StartedBoard started(BoardFor(CHIP_RK50));
    ASSERT_NE(started.Start(), nullptr);
    for (const NamedValue& v : PlainValues) EXPECT_EQ(*v.global, 0u) << platform::Narrow(v.name);
    EXPECT_EQ(PipeMode, 2u);
    EXPECT_EQ(DpMaxLinkRate, 2u);
    EXPECT_EQ(DpMaxLaneCount, 4u);
}

// The row number put in the registry and the row start-up is expected to end with.
struct ModeNumCase {
    DWORD stored;
    DWORD started;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type; otherwise a failing case is shown as raw bytes.
void PrintTo(const ModeNumCase& c, std::ostream* os) { *os << c.stored; }

class DisplayModeNumBound : public ::testing::TestWithParam<ModeNumCase> {};

TEST_P(DisplayModeNumBound, RowsPastTheTableStartInRow0) {
    platform::SetRegistryDword(Key, u"DisplayModeNum", GetParam().stored);
    StartedBoard started(BoardFor(CHIP_RK70));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(DisplayModeNum, GetParam().started);
}

// Row 222 is the last one accepted and 223 the first one replaced by 0. 0xFFFFFFFF would be -1 in
// a signed comparison and slip under the upper bound, so it pins down an unsigned check.
INSTANTIATE_TEST_SUITE_P(Rows, DisplayModeNumBound,
                         ::testing::Values(ModeNumCase{221, 221}, ModeNumCase{222, 222}, ModeNumCase{223, 0},
                                           ModeNumCase{0xFFFFFFFF, 0}));

// Both stored contents would be usable if converted: the text would give the valid row 5 and the
// bytes a 1. Ending with 0 shows that the type is checked and nothing is converted.
TEST(DriverConfig, ValueOfAnotherTypeCountsAsMissing) {
    platform::SetRegistryString(Key, u"DisplayModeNum", u"5");
    platform::SetRegistryValue(Key, u"UseShrink", REG_BINARY, {1, 0});
    StartedBoard started(BoardFor(CHIP_RK70));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(DisplayModeNum, 0u);
    EXPECT_EQ(UseShrink, 0u);
}

// The first two fields are the input, the last two what VirtualScreen and PipeMode must hold after
// start-up.
struct VirtualScreenCase {
    DWORD monitors;
    DWORD stored;
    DWORD kept;
    DWORD pipeMode;
};
void PrintTo(const VirtualScreenCase& c, std::ostream* os) {
    *os << c.monitors << " monitor(s), VirtualScreen " << c.stored;
}

class VirtualScreenRule : public ::testing::TestWithParam<VirtualScreenCase> {};

TEST_P(VirtualScreenRule, TwoObjectsOrUnknownLayoutsGiveNoVirtualScreen) {
    const VirtualScreenCase& c = GetParam();
    platform::SetRegistryDword(Key, u"VirtualScreen", c.stored);
    StartedBoard started(BoardFor(CHIP_RK60), c.monitors);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(VirtualScreen, c.kept);
    EXPECT_EQ(PipeMode, c.pipeMode);
}

// With one monitor, layouts 1 and 2 survive and PipeMode is 2. With two monitors PipeMode is 4 and
// even those valid layouts are cleared. 0x80000001 has a valid low part, so it passes only if the
// whole DWORD is compared.
INSTANTIATE_TEST_SUITE_P(Layouts, VirtualScreenRule,
                         ::testing::Values(VirtualScreenCase{1, 1, 1, 2}, VirtualScreenCase{1, 2, 2, 2},
                                           VirtualScreenCase{2, 1, 0, 4}, VirtualScreenCase{2, 2, 0, 4},
                                           VirtualScreenCase{1, 3, 0, 2}, VirtualScreenCase{1, 0x80000001, 0, 2}));

TEST(DriverConfig, EdidModeChoiceWithoutPreferredTimingFallsBackToTheCommonMode) {
    platform::SetRegistryDword(Key, u"SetModeByEDID", 2);
    platform::SetRegistryDword(Key, u"DisplayModeNum", 4);
    StartedBoard started(BoardFor(CHIP_RK80));
    ASSERT_NE(started.Start(), nullptr);
    // Start-up rewrites the setting itself from 2 to 1, so code that reads it later sees the
    // choice actually in force.
    EXPECT_EQ(SetModeByEDID, 1u);
    EXPECT_EQ(DisplayModeNum, 4u);  // no monitor is known: the common mode is the configured one
}

struct CapsCase {
    ChipCase chip;
    // Expected ChipCaps with the TMDS value at 0; the test adds the extra bit itself.
    DWORD caps;
    DWORD pllClass;
    DWORD cursorPlaneCaps;
    DWORD overlayStageFlag;
};
void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.chip.name; }

class ChipCapabilities : public ::testing::TestWithParam<CapsCase> {};

TEST_P(ChipCapabilities, FollowTheChip) {
    const CapsCase& c = GetParam();
    // Only RK60 takes the integrated TMDS switch; the others ignore it.
    for (DWORD tmds : {0u, 1u}) {
        SCOPED_TRACE(tmds);
        // Must be stored before SetChipCaps runs, since the same chip is evaluated once with 0 and
        // once with 1.
        platform::SetRegistryDword(Key, u"EnableInternalTMDS", tmds);
        ChipId = c.chip.id;
        // Cleared in each round, so that a result left by the previous round or case cannot pass
        // for one of this call.
        ChipCaps = PllClass = CursorPlaneCaps = OverlayStageFlag = 0;
        SetChipCaps();
        const DWORD extra = tmds && c.chip.id == CHIP_RK60 ? 0x2 : 0;
        EXPECT_EQ(ChipCaps, c.caps | extra);
        EXPECT_EQ(PllClass, c.pllClass);
        EXPECT_EQ(CursorPlaneCaps, c.cursorPlaneCaps);
        EXPECT_EQ(OverlayStageFlag, c.overlayStageFlag);
    }
}

// Expectations are tied to chips by their position in Chips, so reordering that array means
// reordering these rows. The names become part of the test names, and GoogleTest accepts only
// unique ones made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chips, ChipCapabilities,
                         ::testing::Values(CapsCase{Chips[0], 0x0, 2, 1, 0}, CapsCase{Chips[1], 0x47, 2, 2, 1},
                                           CapsCase{Chips[2], 0x47, 2, 2, 1},
                                           CapsCase{Chips[3], 0x8, 2, 0x80000002, 1},
                                           CapsCase{Chips[4], 0x8, 2, 0x80000002, 1},
                                           CapsCase{Chips[5], 0x64, 2, 2, 1}, CapsCase{Chips[6], 0x2E4, 3, 2, 1},
                                           CapsCase{Chips[7], 0x1FFF4, 3, 2, 1}),
                         [](const auto& info) { return std::string(info.param.chip.name); });

TEST(DriverConfig, UnknownChipHasNoCapabilities) {
    ChipId = 0x9999;
    ChipCaps = PllClass = CursorPlaneCaps = OverlayStageFlag = 0;
    SetChipCaps();
    // The OR of the four is 0 only when each of them is 0.
    EXPECT_EQ(ChipCaps | PllClass | CursorPlaneCaps | OverlayStageFlag, 0u);
}

struct CpuCase {
    DWORD edx;
    DWORD level;
    // Executing the MXCSR load on a processor without SSE raises an invalid-opcode exception, so
    // the rows without bits 25 and 26 demand that no load happens.
    bool loadsMxcsr;
};
void PrintTo(const CpuCase& c, std::ostream* os) { *os << "EDX 0x" << std::hex << c.edx; }

class CpuLevel : public ::testing::TestWithParam<CpuCase> {};

TEST_P(CpuLevel, FromCpuidAndMxcsrOnlyWithSse) {
    platform::SetFakeCpuidEdx(GetParam().edx);
    EXPECT_EQ(DetectCpuFeatures(), GetParam().level);
    if (GetParam().loadsMxcsr)
        EXPECT_EQ(platform::LastLoadedMxcsr(), std::optional<DWORD>(0x9F80));
    else
        EXPECT_FALSE(platform::LastLoadedMxcsr().has_value());
}

// The highest feature bit decides the level: bit 26 alone already gives 7, the same as with bits
// 25 and 23 beside it. Bits 25 and 23 give 3, bit 23 alone 1, and no bit 0.
INSTANTIATE_TEST_SUITE_P(Levels, CpuLevel,
                         ::testing::Values(CpuCase{1u << 26 | 1u << 25 | 1u << 23, 7, true}, CpuCase{1u << 26, 7, true},
                                           CpuCase{1u << 25 | 1u << 23, 3, true}, CpuCase{1u << 23, 1, false},
                                           CpuCase{0, 0, false}));

struct RevisionCase {
    WORD hostBridge;
    BYTE expected;
};
void PrintTo(const RevisionCase& c, std::ostream* os) {
    *os << "host bridge 0x" << std::hex << c.hostBridge;
}

class RevisionSource : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(RevisionSource, ConfigurationSpaceBehindThreeBridgesElseSR3B) {
    sim::BoardConfig config = BoardFor(CHIP_RK60);
    config.hostBridgeId = GetParam().hostBridge;
    // The two sources hold different numbers, so the resulting ChipRevision tells which one was
    // read: 0x21 from configuration space, 0x42 from SR3B.
    config.revision = 0x21;
    config.options["sr3bRevision"] = 0x42;
    StartedBoard started(config);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(HostBridgeId, GetParam().hostBridge);
    EXPECT_EQ(ChipRevision, GetParam().expected);
}

// The last two rows are near misses: 0x3364 shares its low byte with 0x0364, and 0x0315 is one
// above 0x0314. Both must fall back to SR3B, so the full 16-bit id has to match.
INSTANTIATE_TEST_SUITE_P(Bridges, RevisionSource,
                         ::testing::Values(RevisionCase{0x0314, 0x21}, RevisionCase{0x0324, 0x21},
                                           RevisionCase{0x0364, 0x21}, RevisionCase{0x3364, 0x42},
                                           RevisionCase{0x0315, 0x42}));

struct TvStrapCase {
    WORD chip;
    DWORD strapOption;
    DWORD expected;
};
void PrintTo(const TvStrapCase& c, std::ostream* os) {
    *os << std::hex << c.chip << " strap " << c.strapOption;
}

class EmbeddedTvStrapProbe : public ::testing::TestWithParam<TvStrapCase> {};

TEST_P(EmbeddedTvStrapProbe, RK30AlwaysRK20BySR43) {
    sim::BoardConfig config = BoardFor(GetParam().chip);
    config.options["embeddedTvStrap"] = GetParam().strapOption;
    StartedBoard started(config);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(EmbeddedTvStrap, GetParam().expected);
}

// RK20 follows the strap in both directions. RK30 reports 1 although its strap is 0, and RK80
// reports 0 although its strap is 1, so neither result can come from the strap.
INSTANTIATE_TEST_SUITE_P(Chips, EmbeddedTvStrapProbe,
                         ::testing::Values(TvStrapCase{CHIP_RK20, 1, 1}, TvStrapCase{CHIP_RK20, 0, 0},
                                           TvStrapCase{CHIP_RK30, 0, 1}, TvStrapCase{CHIP_RK80, 1, 0}));

TEST(DriverConfig, KernelValueIsTakenAtStartup) {
    // Set before start-up, because the global is expected to hold the answer the kernel gave at
    // that time.
    platform::SetKernelInformation(KERNEL_INFO_PROCESSOR_COUNT, 4);
    StartedBoard started(BoardFor(CHIP_RK80));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(KernelQueryValue, 4u);
}

// Starts from a state that meets all the conditions, then breaks one at a time and restores it
// before the next, so each false answer has a single cause.
TEST(DriverConfig, SplitDualNeedsOneObjectSeveralOutputsAndNoVirtualScreen) {
    PipeMode = 2;
    VirtualScreen = 0;
    ActiveDevices = 0x1 | 0x8;
    EXPECT_TRUE(IsSplitDual());
    // One bit means one output, which is not enough to split.
    ActiveDevices = 0x8;
    EXPECT_FALSE(IsSplitDual());
    ActiveDevices = 0x1 | 0x8;
    VirtualScreen = 1;
    EXPECT_FALSE(IsSplitDual());
    VirtualScreen = 0;
    // Two outputs are still active and there is no virtual screen, so only the PipeMode of two
    // monitors can turn the answer to false.
    PipeMode = 4;
    EXPECT_FALSE(IsSplitDual());
}

}  // namespace
}  // namespace core_test
