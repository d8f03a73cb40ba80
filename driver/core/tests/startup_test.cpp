// The first device object's hardware start-up on each chip, checked against
// what the simulated board saw and holds.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <vector>

#include "driver/core/chip_table.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/start_register_tables.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "sim/startup/engine_queues.h"

namespace core_test {
namespace {

constexpr DWORD MB = 1u << 20;
constexpr DWORD QUEUE = 0x80000;

// What each chip reserves at the top of video memory and how it is told.
struct StartupCase {
    ChipCase chip;
    unsigned queues;
    bool legacyQueues;
    DWORD sizeWord;        // newer cores: fourth queue word
    bool tvEncoderArea;    // 3 MB for the embedded TV encoder
    bool decodeEngine;     // 512 KB for the RK80 decode engine
    DWORD videoRegOffset;
    DWORD chipRows;        // start-up register rows after the 49 common ones
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.chip.name; }

const StartupCase StartupCases[] = {
    {Chips[0], 1, true, 0, false, false, 0, 15},
    {Chips[1], 2, true, 0, true, false, 0x2000, 6},
    {Chips[2], 0, false, 0, true, false, 0, 6},
    {Chips[3], 0, false, 0, false, false, 0, 11},
    {Chips[4], 1, false, 0x7FC0, false, false, 0x2000, 11},
    {Chips[5], 2, false, 0x8000, false, false, 0x2000, 6},
    {Chips[6], 0, false, 0, false, false, 0x2000, 8},
    {Chips[7], 1, false, 0x80000, false, true, 0x2000, 9},
};

class StartupOnEveryChip : public ::testing::TestWithParam<StartupCase> {};

// The 16-bit index/data writes of the start-up tables, in order: everything
// written to the SR and CR index ports as one word after video enable (0x3C3).
std::vector<sim::RegisterWrite> TableWrites(const sim::WriteLog& log) {
    std::vector<sim::RegisterWrite> writes;
    bool enabled = false;
    for (const auto& w : log.Entries()) {
        if (w.offset == 0x83C3 && w.width == 1 && w.value == 1) enabled = true;
        if (enabled && w.width == 2 && (w.offset == 0x83C4 || w.offset == 0x83D4)) writes.push_back(w);
    }
    return writes;
}

TEST_P(StartupOnEveryChip, MapsClearsReservesAndLoadsTheChip) {
    const StartupCase& c = GetParam();
    StartedBoard started(BoardFor(c.chip.id, 32 * MB));
    sim::Board& board = started.Board();
    std::fill_n(board.VideoMemory(), 32 * MB, BYTE{0x5A});

    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->HardwareReady());

    // The display function was found where the board has it.
    EXPECT_EQ(ChipId, c.chip.id);
    EXPECT_EQ(GraphicsPciLocation.bus, 1u);
    EXPECT_EQ(GraphicsPciLocation.device, 0u);

    // Register window and frame buffer are mapped onto what the BARs decode.
    EXPECT_EQ(MmioPhysical, board.RegisterWindowPhysical());
    ASSERT_NE(MmioBase, nullptr);
    EXPECT_EQ(FrameBufferPhys, board.FrameBufferPhysical());
    DWORD physical = 0;
    ASSERT_TRUE(platform::PhysicalAddressOf(FrameBufferBase, &physical));
    EXPECT_EQ(physical, board.FrameBufferPhysical());
    EXPECT_TRUE(platform::IsWriteCombined(FrameBufferBase));
    if (c.decodeEngine) {
        EXPECT_EQ(DecodeMmioPhysical, board.DecodeWindowPhysical());
        EXPECT_NE(DecodeMmioBase, nullptr);
    } else {
        EXPECT_EQ(DecodeMmioBase, nullptr);
    }

    // Video memory follows the strap and was cleared whole.
    EXPECT_EQ(VideoMemorySize, 32 * MB);
    const BYTE* vram = board.VideoMemory();
    EXPECT_TRUE(std::all_of(vram, vram + 32 * MB, [](BYTE b) { return b == 0; }));

    // The queues the chip latched lie at the top, one below the other.
    const sim::EngineQueues queues = sim::DecodeEngineQueues(board.Mmio().Log());
    for (unsigned q = 0; q < 2; ++q) {
        SCOPED_TRACE(q);
        const sim::EngineQueue& latched = queues.queue[q];
        if (q >= c.queues) {
            EXPECT_EQ(latched.programmed, 0u);
            continue;
        }
        EXPECT_EQ(queues.legacy, c.legacyQueues);
        EXPECT_EQ(latched.programmed, 1u);
        EXPECT_EQ(latched.start, 32 * MB - (q + 1) * QUEUE);
        // RK20's second queue ends 8 bytes short; RK80 latches a 16-byte aligned end.
        const DWORD lastByte = c.legacyQueues && q == 1 ? QUEUE - 8 : QUEUE - 1;
        const DWORD endMask = c.chip.id == CHIP_RK80 ? ~0xFu : ~0u;
        EXPECT_EQ(latched.end, (latched.start + lastByte) & endMask);
        if (c.legacyQueues) {
            EXPECT_EQ(latched.enable, q == 0 ? 0x1006u : 0x641010C1u);
        } else {
            EXPECT_EQ(latched.size, c.sizeWord);
            EXPECT_EQ(latched.control, 0x101001u);
        }
    }

    // Without the driver key the command buffer stays off: no GART table is
    // taken from the top as well.
    const DWORD usable = 32 * MB - c.queues * QUEUE - (c.tvEncoderArea ? 3 * MB : 0) - (c.decodeEngine ? QUEUE : 0);
    EXPECT_EQ(UsableVideoMemory, usable);
    EXPECT_EQ(device->m_usableVideoMemory, usable);
    if (c.tvEncoderArea) {
        EXPECT_EQ(TvEncoderBufferOffset, 32 * MB - c.queues * QUEUE - 3 * MB);
    }
    if (c.decodeEngine) {
        EXPECT_EQ(DecodeFirmwareOffset, usable);
    }
    EXPECT_EQ(VideoRegOffset, c.videoRegOffset);

    // The start-up tables reached the chip row by row, each a masked write.
    const ChipProfile* profile = FindChipProfile(c.chip.id);
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->initRowCount, c.chipRows);
    std::vector<RegisterTableRow> rows(CommonStartRegisters, CommonStartRegisters + COMMON_START_ROW_COUNT);
    rows.insert(rows.end(), profile->initRows, profile->initRows + profile->initRowCount);
    const auto writes = TableWrites(board.Mmio().Log());
    ASSERT_GE(writes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].offset, rows[i].reg >= 0x100 ? 0x83C4u : 0x83D4u);
        EXPECT_EQ(writes[i].value & 0xFF, rows[i].reg & 0xFFu);
        EXPECT_EQ((writes[i].value >> 8) & rows[i].mask, rows[i].value & rows[i].mask);
    }
    EXPECT_EQ(board.SR(0x10), 0x01);
    EXPECT_EQ(board.CR(0x6A), 0x40);
    // SR2C := 0xFE went out; the first CRT detection probes port 0x2C
    // afterwards and releases its lines, so the value it holds now is the bus's.
    const auto sr2c = board.Mmio().Log().At(0x83C4);
    EXPECT_TRUE(std::any_of(sr2c.begin(), sr2c.end(),
                            [](const sim::RegisterWrite& w) { return w.width == 2 && w.value == 0xFE2C; }));
    EXPECT_EQ(board.Misc() & 1, 1);  // CRTC at the colour addresses
}

INSTANTIATE_TEST_SUITE_P(Chips, StartupOnEveryChip, ::testing::ValuesIn(StartupCases),
                         [](const auto& info) { return std::string(info.param.chip.name); });

TEST(Startup, MaskedTableRowKeepsTheBitsOutsideItsMask) {
    StartedBoard started(BoardFor(CHIP_RK50));
    // SR1A is written with mask 0xFB: bit 2 is the board's, the rest the table's.
    started.Board().Vga().Sequencer().Set(0x1A, 0xF4);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(started.Board().SR(0x1A), 0x0C);
}

TEST(Startup, RK70WithWriteCombiningDisabledMapsTheFrameBufferPlain) {
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"Dorva_WC_Disable", 1);
    StartedBoard started(BoardFor(CHIP_RK70));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_FALSE(platform::IsWriteCombined(FrameBufferBase));
}

TEST(Startup, WriteCombiningSwitchConcernsOnlyRK70) {
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"Dorva_WC_Disable", 1);
    StartedBoard started(BoardFor(CHIP_RK80));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_TRUE(platform::IsWriteCombined(FrameBufferBase));
}

// Each strap value read as the chip's own table gives it.
struct StrapCase {
    WORD chip;
    DWORD strapBits;
    DWORD expectedMb;
};
void PrintTo(const StrapCase& c, std::ostream* os) {
    *os << (c.chip == CHIP_RK10 ? "RK10 " : "other ") << std::hex << c.strapBits;
}

class VideoMemoryStrap : public ::testing::TestWithParam<StrapCase> {};

TEST_P(VideoMemoryStrap, SizeFollowsTheStrap) {
    const StrapCase& c = GetParam();
    sim::BoardConfig config = BoardFor(c.chip, c.expectedMb * MB);
    config.strapBits = c.strapBits;
    StartedBoard started(config);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(VideoMemorySize, c.expectedMb * MB);
}

INSTANTIATE_TEST_SUITE_P(Straps, VideoMemoryStrap,
                         ::testing::Values(StrapCase{CHIP_RK10, 0x3000, 8}, StrapCase{CHIP_RK10, 0x4000, 16},
                                           StrapCase{CHIP_RK10, 0x0000, 32}, StrapCase{CHIP_RK10, 0x7000, 32},
                                           StrapCase{CHIP_RK50, 0x3000, 32}, StrapCase{CHIP_RK50, 0x1000, 8},
                                           StrapCase{CHIP_RK80, 0x4000, 64}, StrapCase{CHIP_RK80, 0x0000, 32}),
                         [](const auto& info) {
                             return std::string(info.param.chip == CHIP_RK10 ? "RK10" : "Other") + "_" +
                                    std::to_string(info.param.strapBits >> 12);
                         });

TEST(Startup, NoStrapBridgeMeans32MB) {
    sim::BoardConfig config = BoardFor(CHIP_RK60, 32 * MB);
    config.strapPresent = false;
    StartedBoard started(config);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(VideoMemorySize, 32 * MB);
}

}  // namespace
}  // namespace core_test
