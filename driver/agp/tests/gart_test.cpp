// GART set-up: where the tables go, what they hold, and the AGP bridge's
// negotiation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"
#include "platform/memory.h"

namespace agp_test {
namespace {

// Usable video memory of 60 MB: table at 0x3C00000 - 0x3000.
TEST(PcieGart, TablePlacementAndEntries) {
    for (const ChipCase& chip : {RK60, RK70, RK80}) {
        CommandBoard board(chip.id, {.videoMemory = 64u << 20, .usableVideoMemory = 60u << 20});
        CmdManager* m = board.Create();
        ASSERT_EQ(m->disabled, 0u) << chip.name;
        EXPECT_EQ(m->gartTableOffset, 0x3BFD000u);
        EXPECT_EQ(UsableVideoMemory, 0x3BFD000u);
        EXPECT_EQ(board.Board().SR(0x6A), 0xFD);
        EXPECT_EQ(board.Board().SR(0x6B), 0x3B);
        EXPECT_EQ(board.Board().SR(0x6C), 0x80);  // table bit 28 clear, enabled
        EXPECT_EQ(board.Board().SR(0x7B) & 0x0F, 1);  // 8 KB
        EXPECT_EQ(board.Board().SR(0x6F) & 0x80, 0);
        EXPECT_GE(board.PcieGart().Flushes(), 1u);

        // The engine's view of the table, as latched at the flush.
        const auto& entries = board.PcieGart().LatchedEntries();
        ASSERT_EQ(entries.size(), 2048u);
        for (DWORD i = 0; i < 2048; ++i)
            ASSERT_EQ(entries[i], (m->ringPhysical + 4096 * i) >> 12) << chip.name << " entry " << i;
        EXPECT_EQ(m->ring.engineBase, 0u);
    }
}

TEST(PcieGart, RK80EntriesSnoopWithSeveralProcessors) {
    platform::SetKernelInformation(KERNEL_INFO_PROCESSOR_COUNT, 2);
    CommandBoard board(CHIP_RK80);
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);
    EXPECT_EQ(board.PcieGart().LatchedEntries()[3], ((m->ringPhysical + 3 * 4096) >> 12) | 0x2000000);
    // The engine ignores the snoop bit when it translates.
    WriteRegisterRun(m, {{0x1000, 9}});
    EXPECT_EQ(board.Peek(0x1000), 9u);
    platform::SetKernelInformation(KERNEL_INFO_PROCESSOR_COUNT, 1);
}

// The AGP bridge of an RK20 or RK50 board: aperture 16 MB (code 0xF3C), a
// 16 KB table of which the ring uses the first 2048 entries.
TEST(AgpGart, TableInTheBridgeMapsTheRingIntoTheAperture) {
    for (const ChipCase& chip : {RK20, RK50}) {
        CommandBoard board(chip.id, {.options = {{"agp.apertureCode", 0xF3C}}});
        CmdManager* m = board.Create();
        ASSERT_EQ(m->disabled, 0u) << chip.name;
        sim::agp::AgpBridge& bridge = board.Bridge();
        EXPECT_TRUE(bridge.Enabled());
        EXPECT_EQ(m->ringEngineBase, bridge.ApertureBase());
        EXPECT_EQ(m->ring.engineBase, bridge.ApertureBase());
        EXPECT_EQ(bridge.TableBase(), m->agp.tablePhysical);
        EXPECT_EQ(m->agp.apertureSize, 16u << 20);
        const auto& entries = bridge.LatchedEntries();
        ASSERT_EQ(entries.size(), 4096u);
        for (DWORD i = 0; i < 4096; ++i)
            ASSERT_EQ(entries[i], i < 2048 ? m->ringPhysical + 4096 * i : 0u) << chip.name << " entry " << i;

        // The CPU writes the ring through the aperture: the bytes land in the
        // ring's system memory.
        const DWORD probe = 0x5A5A0000 | chip.id;
        std::memcpy(m->ringAddress + 0x7FF000, &probe, 4);
        DWORD landed = 0;
        board.Board().Memory().Read(m->ringPhysical + 0x7FF000, &landed, 4);
        EXPECT_EQ(landed, probe) << chip.name;
    }
}

struct NegotiationCase {
    const char* name;
    DWORD status;
    BYTE major;
    DWORD command;     // what the bridge's command register ends up holding
    bool calibration;  // control bit 9 set
};
void PrintTo(const NegotiationCase& c, std::ostream* os) { *os << c.name; }

class AgpNegotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(AgpNegotiation, CommandWordFromBridgeStatus) {
    const NegotiationCase& c = GetParam();
    CommandBoard board(CHIP_RK50, {.options = {{"agp.status", c.status}, {"agp.major", c.major}}});
    ASSERT_EQ(board.Create()->disabled, 0u);
    EXPECT_EQ(board.Bridge().Command(), c.command) << std::hex << board.Bridge().Command();
    EXPECT_EQ((board.Bridge().Control() & 0x200) != 0, c.calibration);
}

// Worked by hand from the negotiation rules.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgpNegotiation,
    ::testing::Values(
        // AGP 2.0, 1x/2x/4x, side band and fast write: 4x with both kept.
        NegotiationCase{"2.0 at 4x", 0x1F000217, 2, 0x1F000314, false},
        // 1x only: side band goes.
        NegotiationCase{"2.0 at 1x", 0x07000011, 2, 0x07000101, false},
        // 2x and 1x: 2x; no fast write offered.
        NegotiationCase{"2.0 at 2x", 0x0F000013, 2, 0x0F000112, false},
        // AGP 3.0 mode, 4x and 8x: 8x, ARQSZ and calibration from the bridge.
        NegotiationCase{"3.0 at 8x", 0x1F006A1B, 3, 0x1F006B1A, false},
        // 3.0 mode offering 4x only.
        NegotiationCase{"3.0 at 4x", 0x1F004619, 3, 0x1F004719, false},
        // A version-3 bridge running in 2.0 mode: calibration cleared and
        // the control register's bit 9 set.
        NegotiationCase{"3.0 bridge in 2.0 mode", 0x1F001E17, 3, 0x1F000314, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

struct AgpRefusal {
    const char* name;
    WORD bridgeId;
    DWORD apertureCode;
    bool debugBreak;
};
void PrintTo(const AgpRefusal& c, std::ostream* os) { *os << c.name; }

class AgpGartRefused : public ::testing::TestWithParam<AgpRefusal> {};

TEST_P(AgpGartRefused, CommandBufferStaysOffAndBridgeUntouched) {
    const AgpRefusal& c = GetParam();
    CommandBoard board(CHIP_RK20, {.hostBridgeId = c.bridgeId, .options = {{"agp.apertureCode", c.apertureCode}}});
    const size_t before = platform::LivePhysicalAllocations();
    platform::testing::ExpectDebugBreak expect;
    CmdManager* m = board.Create();
    EXPECT_EQ(m->disabled, 1u);
    EXPECT_EQ(expect.Count(), c.debugBreak ? 1u : 0u);
    if (c.debugBreak) {
        EXPECT_NE(expect.Reasons()[0].find("driver\\agp\\agpx at line 50"), std::string::npos);
    }
    EXPECT_FALSE(board.Bridge().Enabled());
    EXPECT_EQ(board.Bridge().Command(), 0u);
    EXPECT_EQ(platform::LivePhysicalAllocations(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgpGartRefused,
    ::testing::Values(AgpRefusal{"UnknownBridge", 0x0999, 0xF30, false},
                      AgpRefusal{"UnknownApertureCode", AGP_BRIDGE_ID, 0xF31, true},
                      // 4 MB cannot hold the 8 MB ring.
                      AgpRefusal{"FourMegabyteAperture", AGP_BRIDGE_ID, 0xF3F, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgpGart, SecondBridgeIdOfTheTableIsAccepted) {
    CommandBoard board(CHIP_RK50, {.hostBridgeId = 0x0364});
    EXPECT_EQ(board.Create()->disabled, 0u);
}

}  // namespace
}  // namespace agp_test
