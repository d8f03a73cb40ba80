// The first device object's hardware start-up on each chip, checked against
// what the simulated board saw and holds.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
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
    const char* chipRows;  // start-up register rows after the 49 common ones
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.chip.name; }

// The start-up register tables as register:mask:value, in the order the
// chip documentation lists them (CR89, CR8A and CR91 appear twice).
const char COMMON_ROWS[] =
    "SR10:FF:01, SR15:02:02, SR18:40:00, SR1A:FB:08, SR1B:FF:F0, SR1E:FF:F1, SR2A:0F:0F, SR2D:FF:FF, CR32:FF:00, "
    "CR33:FF:00, CR34:FF:00, CR35:FF:00, CR62:FF:00, CR63:FF:00, CR64:FF:00, CR69:FF:00, CR6A:FF:40, CR6B:FF:00, "
    "CR6C:FF:00, CR77:FF:00, CR78:FF:00, CR79:FF:00, CR9F:03:00, CR7A:FF:01, CR7B:FF:02, CR7C:FF:03, CR7D:FF:04, "
    "CR7E:FF:07, CR7F:FF:0A, CR80:FF:0D, CR81:FF:13, CR82:FF:16, CR83:FF:19, CR84:FF:1C, CR85:FF:1D, CR86:FF:1E, "
    "CR87:FF:1F, CR88:FF:40, CR89:FF:00, CR8A:FF:88, CRD4:FF:80, CR89:FF:00, CR8A:FF:88, CR91:FF:A0, CR91:FF:A0, "
    "CR96:FF:00, CR97:FF:00, CR99:FF:00, CR9B:FF:00";
const char RK20_RK30_RK60_ROWS[] = "SR1E:FF:01, SR2A:0F:00, SR2C:FF:FE, CRD2:FF:00, CRD3:FF:00, CRD4:FF:80";
const char RK40_RK50_ROWS[] =
    "SR16:BF:08, SR17:FF:1F, SR22:FF:1F, SR2E:FF:FF, SR3F:FF:FF, SR40:FF:00, CR30:FF:04, CR41:FF:80, CR42:FF:00, "
    "CR9D:FF:80, CR9E:FF:80";
const char RK10_ROWS[] =
    "SR16:BF:08, SR17:FF:1F, SR1F:FF:00, SR22:FF:1F, SR2E:FF:FF, SR3F:FF:FF, SR40:FF:00, CR30:FF:04, CR36:FF:31, "
    "CR41:FF:80, CR42:FF:00, CR5D:80:00, CR68:FF:67, CR9D:FF:80, CR9E:FF:80";
const char RK70_ROWS[] =
    "SR1E:FF:01, SR2A:0F:00, SR2C:FF:FE, SR58:FF:37, SR59:FF:93, CRD2:FF:00, CRD3:FF:00, CRD4:FF:80";
const char RK80_ROWS[] =
    "SR1E:FF:01, SR2A:0F:00, SR2C:FF:FE, SR58:FF:37, SR59:FF:93, SR78:80:00, CRD2:FF:00, CRD3:FF:00, CRD4:FF:80";

struct StartRow {
    bool sequencer;
    unsigned index, mask, value;
};

std::vector<StartRow> ParseRows(const char* text) {
    std::vector<StartRow> rows;
    for (const char* p = text; *p;) {
        StartRow row{p[0] == 'S', 0, 0, 0};
        if (std::sscanf(p + 2, "%2x:%2x:%2x", &row.index, &row.mask, &row.value) != 3) break;
        rows.push_back(row);
        p += 10;
        while (*p == ',' || *p == ' ') ++p;
    }
    return rows;
}

const StartupCase StartupCases[] = {
    {Chips[0], 1, true, 0, false, false, 0, RK10_ROWS},
    {Chips[1], 2, true, 0, true, false, 0x2000, RK20_RK30_RK60_ROWS},
    {Chips[2], 0, false, 0, true, false, 0, RK20_RK30_RK60_ROWS},
    {Chips[3], 0, false, 0, false, false, 0, RK40_RK50_ROWS},
    {Chips[4], 1, false, 0x7FC0, false, false, 0x2000, RK40_RK50_ROWS},
    {Chips[5], 2, false, 0x8000, false, false, 0x2000, RK20_RK30_RK60_ROWS},
    {Chips[6], 0, false, 0, false, false, 0x2000, RK70_ROWS},
    {Chips[7], 1, false, 0x80000, false, true, 0x2000, RK80_ROWS},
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

    // The start-up tables reached the chip row by row, each a masked write,
    // and nothing else came between them.
    std::vector<StartRow> rows = ParseRows(COMMON_ROWS);
    ASSERT_EQ(rows.size(), 49u);
    for (const StartRow& row : ParseRows(c.chipRows)) rows.push_back(row);
    const auto writes = TableWrites(board.Mmio().Log());
    ASSERT_GE(writes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].offset, rows[i].sequencer ? 0x83C4u : 0x83D4u);
        EXPECT_EQ(writes[i].value & 0xFF, rows[i].index);
        EXPECT_EQ((writes[i].value >> 8) & rows[i].mask, rows[i].value);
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
