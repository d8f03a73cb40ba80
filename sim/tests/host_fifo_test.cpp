// The newer 2D engine's host-data FIFO, driven the way a CPU drives it:
// registers, the command, then words written anywhere in the window above
// 0x200000. The words owed, the bit order of 1-bpp data, the turned placement,
// the pattern a host operation is combined with, the transparent mask fill
// and the faults of a short or long feed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/engine2d/engine2d.h"
#include "sim/tests/mapped_board.h"

namespace {

using namespace r2d;
using sim::testing::MappedBoard;

constexpr DWORD kBase = 0x100000;  // destination in video memory
constexpr DWORD kPitch = 256;      // bytes

struct Fifo : MappedBoard {
    Fifo() : MappedBoard(Config()) {
        engine = board.Find<sim::engine2d::Engine2D>();
        engine->Faults().SetReportFaults(false);
    }
    static sim::BoardConfig Config() {
        sim::BoardConfig c;
        c.chipId = 0x5122;  // RK70
        return c;
    }
    // A 16-bpp destination at kBase; `mode` adds the rotation code.
    void Destination(DWORD x, DWORD y, DWORD w, DWORD h, DWORD mode = 0) {
        OutDword(R2dMode, mode::DEPTH_16 | mode);
        OutDword(R2dDstBase, kBase >> 3);
        OutDword(R2dPitch, (kPitch >> 3) << 16);
        OutDword(R2dDstPos, y << 16 | x);
        OutDword(R2dDimension, (h - 1) << 16 | (w - 1));
    }
    WORD Pixel(DWORD x, DWORD y) const {
        WORD v;
        std::memcpy(&v, board.VideoMemory() + kBase + y * kPitch + 2 * x, 2);
        return v;
    }
    size_t Faults() const { return engine->Faults().Faults().size(); }

    sim::engine2d::Engine2D* engine = nullptr;
};

TEST(HostFifo, MonoBitsAreTakenFromTheSourcePositionMostSignificantFirst) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    chip.Destination(3, 4, 12, 2);
    chip.OutDword(R2dFgColor, 0x1111);
    chip.OutDword(R2dBgColor, 0x2222);
    chip.OutDword(R2dSrcPos, 37);  // bit 5 of the first word
    chip.OutDword(R2dCommand, 0xCC000000 | command::HOST_MONO);
    // Row 0: bit 5 of byte 0 is 0x04, then bits 1 and 0, then byte 1 from 0x80.
    chip.OutDword(HOST_DATA_WINDOW, 0x00008004);
    EXPECT_EQ(chip.engine->Executed().size(), 0u) << "one row of two is not the operation";
    // Row 1, written at another address of the window: pixel 11 is bit 7 of byte 2.
    chip.OutDword(0x7FFFFC, 0x00800000);
    ASSERT_EQ(chip.engine->Executed().size(), 1u);
    const WORD fg = 0x1111, bg = 0x2222;
    const WORD row0[12] = {fg, bg, bg, fg, bg, bg, bg, bg, bg, bg, bg, bg};
    const WORD row1[12] = {bg, bg, bg, bg, bg, bg, bg, bg, bg, bg, bg, fg};
    for (DWORD x = 0; x < 12; ++x) {
        EXPECT_EQ(chip.Pixel(3 + x, 4), row0[x]) << x;
        EXPECT_EQ(chip.Pixel(3 + x, 5), row1[x]) << x;
    }
    EXPECT_EQ(chip.Faults(), 0u);
}

// Rotated by 90 degrees: a 3 x 2 host rectangle starting at its turned corner
// (x0, y0) puts host pixel (i, j) at (x0 - j, y0 + i).
TEST(HostFifo, RotatedPlacementTurnsFromTheStartCorner) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    chip.Destination(20, 10, 2, 3, 1);
    chip.OutDword(R2dCommand, 0xCC000000 | command::HOST_COLOR | command::HOST_ROTATED | command::X_DECREASING);
    for (DWORD word : {0xA001A000u, 0x0000A002u, 0xA101A100u, 0x0000A102u}) chip.OutDword(HOST_DATA_WINDOW, word);
    ASSERT_EQ(chip.engine->Executed().size(), 1u);
    for (DWORD j = 0; j < 2; ++j)
        for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(chip.Pixel(20 - j, 10 + i), 0xA000 + 0x100 * j + i) << i << ", " << j;
    EXPECT_EQ(chip.Faults(), 0u);

    // The corner must be the rotation's.
    chip.OutDword(R2dCommand, 0xCC000000 | command::HOST_COLOR | command::HOST_ROTATED);
    for (int k = 0; k < 4; ++k) chip.OutDword(HOST_DATA_WINDOW, 0);
    EXPECT_EQ(chip.Faults(), 1u);
}

TEST(HostFifo, ShortAndLongFeedsAreFaults) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    chip.Destination(0, 0, 3, 2);
    chip.OutDword(R2dCommand, 0xCC000000 | command::HOST_COLOR);  // 2 words a row
    chip.OutDword(HOST_DATA_WINDOW, 1);
    chip.OutDword(R2dFgColor, 0);  // two words still owed
    ASSERT_EQ(chip.Faults(), 1u);
    EXPECT_NE(chip.engine->Faults().Faults()[0].find("still waits for 3 host words"), std::string::npos);
    EXPECT_EQ(chip.engine->Executed().size(), 0u);
    chip.OutDword(HOST_DATA_WINDOW + 4, 2);  // nothing waits for it
    EXPECT_EQ(chip.Faults(), 2u);
}

// A 1-bpp source under the pattern surface, ROP3 0xC0 (P and S): the pattern
// is tiled from the rectangle's top-left corner moved by its offsets, so with
// offsets (5, 2) pixel (i, j) takes pattern pixel ((5 + i) & 7, (2 + j) & 7).
TEST(HostFifo, MonoSourceAndThePatternSurface) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    constexpr DWORD kPattern = 0x80000;
    for (DWORD k = 0; k < 64; ++k) {
        const WORD v = static_cast<WORD>(0x0F00 | k);
        std::memcpy(chip.board.VideoMemory() + kPattern + 2 * k, &v, 2);
    }
    chip.Destination(8, 1, 10, 2);
    chip.OutDword(R2dFgColor, 0xFFFF);
    chip.OutDword(R2dBgColor, 0x00F0);
    chip.OutDword(R2dSrcPos, 0);
    chip.OutDword(R2dPatternAddr, kPattern >> 3 | 2u << 29 | 5u << 26);
    chip.OutDword(R2dCommand, 0xC0000000 | command::HOST_MONO);
    chip.OutDword(HOST_DATA_WINDOW, 0x000000AA);  // 1010 1010 then 00
    chip.OutDword(HOST_DATA_WINDOW, 0x0000C0FF);  // 1111 1111 then 11
    ASSERT_EQ(chip.engine->Executed().size(), 1u);
    for (DWORD j = 0; j < 2; ++j)
        for (DWORD i = 0; i < 10; ++i) {
            const DWORD p = 0x0F00 | (((2 + j) & 7) * 8 + ((5 + i) & 7));
            const bool one = j == 1 || (i < 8 && i % 2 == 0);
            EXPECT_EQ(chip.Pixel(8 + i, 1 + j), p & (one ? 0xFFFF : 0x00F0)) << i << ", " << j;
        }
    EXPECT_EQ(chip.Faults(), 0u);
}

// Colour host data under the 64 pattern registers, placed turned by 180
// degrees: the pattern still runs from the turned rectangle's top-left
// corner, not from the corner the engine starts at.
TEST(HostFifo, ColourSourceAndThePatternRegistersTurned) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    for (DWORD k = 0; k < 64; ++k) chip.OutDword(R2dColorPattern + 4 * k, 0x100 * k);
    // A 3 x 1 host row whose turned rectangle is (10..12, 4); start corner (12, 4).
    chip.Destination(12, 4, 3, 1, 2);
    chip.OutDword(R2dPatternAddr, 0);
    chip.OutDword(R2dCommand, 0x96000000 | command::HOST_COLOR_PATTERN | command::PATTERN_REGISTERS |
                                  command::HOST_ROTATED | command::X_DECREASING | command::Y_DECREASING);
    chip.OutDword(HOST_DATA_WINDOW, 0x00020001);
    chip.OutDword(HOST_DATA_WINDOW, 0x00000003);
    ASSERT_EQ(chip.engine->Executed().size(), 1u);
    // Host pixel i lands at x = 12 - i, with pattern column x - 10.
    for (DWORD i = 0; i < 3; ++i) {
        const DWORD x = 12 - i;
        EXPECT_EQ(chip.Pixel(x, 4), static_cast<WORD>(0x100 * (x - 10) ^ (i + 1))) << i;  // 0x96: P ^ S ^ D, D = 0
    }
    EXPECT_EQ(chip.Faults(), 0u);
}

// The mask fill: 1 bits take the foreground, 0 bits leave the destination,
// and the clip keeps what lies outside it.
TEST(HostFifo, TransparentMaskFillClipped) {
    Fifo chip;
    ASSERT_TRUE(chip.mapped);
    for (DWORD x = 0; x < 8; ++x) chip.board.VideoMemory()[kBase + 2 * x] = 0x77;
    chip.Destination(0, 0, 8, 1);
    chip.OutDword(R2dFgColor, 0xABCD);
    chip.OutDword(R2dBgColor, ~0xABCDu);
    chip.OutDword(R2dSrcPos, 0);
    chip.OutDword(R2dClipTopLeft, 0);
    chip.OutDword(R2dClipBottomRight, 6);
    chip.OutDword(R2dCommand, 0xCC000000 | command::HOST_MONO | command::HOST_TRANSPARENT | command::CLIP);
    chip.OutDword(HOST_DATA_WINDOW + 4, 0x000000C3);  // 1100 0011
    ASSERT_EQ(chip.engine->Executed().size(), 1u);
    const WORD want[8] = {0xABCD, 0xABCD, 0x77, 0x77, 0x77, 0x77, 0xABCD, 0x77};
    for (DWORD x = 0; x < 8; ++x) EXPECT_EQ(chip.Pixel(x, 0), want[x]) << x;
    EXPECT_EQ(chip.Faults(), 0u);
}

}  // namespace
