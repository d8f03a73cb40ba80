// The older 2D engine of RK10, RK20 and RK50 as the board runs it: its
// register layout held against the numbers of the engine's description, the
// key control, the order of an overlapping copy, RK20's rotation point map,
// the busy bit of each chip, and the line walk with the drain read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "driver/2d/regs/older_engine2d_regs.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"
#include "sim/engine2d/older_engine2d.h"

namespace {

using namespace o2d;

struct FieldCase {
    const char* what;
    r2d::Field field;
    DWORD word;
    long long value;
};

// Register values the description spells out and what one field must read.
const FieldCase kFields[] = {
    {"copy to (109, 54): destination x", position::X, 54u << 16 | 109, 109},
    {"copy to (109, 54): destination y", position::Y, 54u << 16 | 109, 54},
    {"10 x 5 copy: width - 1", dimension::WIDTH_MINUS_1, 4u << 16 | 9, 9},
    {"10 x 5 copy: height - 1", dimension::HEIGHT_MINUS_1, 4u << 16 | 9, 4},
    {"fill pitch 1280: destination in 8-byte units", pitch::DST, (1280u & 0xFFF8) << 13 | 0x80000000, 160},
    {"fill pitch 1280: no source", pitch::SRC, (1280u & 0xFFF8) << 13 | 0x80000000, 0},
    {"block copy pitch 2560 in both halves: destination", pitch::DST, 320u | 2560u << 13 | 0x80000000, 320},
    {"block copy pitch 2560 in both halves: source", pitch::SRC, 320u | 2560u << 13 | 0x80000000, 320},
    {"pattern offsets (7, 7): x", pattern::X_OFFSET, 0x200u | 7u << 29 | 7u << 26, 7},
    {"pattern offsets (7, 7): y", pattern::Y_OFFSET, 0x200u | 7u << 29 | 7u << 26, 7},
    {"pattern offsets (7, 7): base", pattern::BASE, 0x200u | 7u << 29 | 7u << 26, 0x200},
    {"640 x 480 screen: width - 1", rotation_size::WIDTH_MINUS_1, 479u << 16 | 639, 639},
    {"640 x 480 screen: height - 1", rotation_size::HEIGHT_MINUS_1, 479u << 16 | 639, 479},
    {"16 bpp turned by 270 in a small mode: depth", mode::DEPTH, 0x4103, 1},
    {"16 bpp turned by 270 in a small mode: angle", mode::ROTATION, 0x4103, 3},
    {"block copy: ROP3", command::ROP3, 0xCC002001, 0xCC},
};

TEST(OlderEngineLayout, FieldsReadTheDescriptionsNumbers) {
    for (const FieldCase& c : kFields) EXPECT_EQ(c.field.Get(c.word), c.value) << c.what;
}

TEST(OlderEngineLayout, RegistersLieWhereTheDescriptionPutsThem) {
    const DWORD offsets[] = {O2dCommand,     O2dMode,        O2dSrcPos,          O2dDstPos,          O2dDimension,
                             O2dPatternAddr, O2dFgColor,     O2dBgColor,         O2dClipTopLeft,     O2dClipBottomRight,
                             O2dLineError,   O2dKeyControl,  O2dSrcBase,         O2dDstBase,         O2dPitch,
                             O2dLineStyle,   O2dRotationBase, O2dSrcRotationSize, O2dRotationPitch, O2dDstRotationSize};
    const DWORD expected[] = {0x000, 0x004, 0x008, 0x00C, 0x010, 0x014, 0x018, 0x01C, 0x020, 0x024,
                              0x028, 0x02C, 0x030, 0x034, 0x038, 0x03C, 0x044, 0x048, 0x04C, 0x050};
    for (size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(offsets[i], expected[i]) << "register " << i;
    EXPECT_EQ(run::PairWord(0x04), 0xF0000001u);
    EXPECT_EQ(run::PairWord(0x18), 0xF0000006u);
    EXPECT_EQ(command::FILL, 0x2001u);
    EXPECT_EQ(command::PATTERN_FILL, 0x1001u);
    EXPECT_EQ(command::BLOCK_COPY, 0xCC002001u);
    EXPECT_EQ(key::BLOCK_COPY_KEY, 0x6000u);
}

sim::BoardConfig Chip(WORD id) {
    sim::BoardConfig config;
    config.chipId = id;
    config.videoMemory = 8u << 20;
    return config;
}
constexpr WORD kRk10 = 0x3344, kRk20 = 0x3157, kRk50 = 0x3371;

class OlderBoard {
public:
    explicit OlderBoard(WORD id = kRk20) : board(Chip(id)) { board.Install(); }

    sim::engine2d::OlderEngine2D& Engine() { return *board.Find<sim::engine2d::OlderEngine2D>(); }
    void Write(DWORD offset, DWORD value) { board.Mmio().Write(offset, 4, value); }
    DWORD* Pixels32(DWORD offset) { return reinterpret_cast<DWORD*>(board.VideoMemory() + offset); }

    // A 32-bpp copy of w x h from (sx, sy) to (dx, dy) within or between
    // surfaces of `pitch` bytes a row.
    void Copy(DWORD src, DWORD dst, DWORD pitch, int sx, int sy, int dx, int dy, unsigned w, unsigned h,
              DWORD command) {
        Write(O2dMode, 0x300);
        Write(O2dSrcBase, src >> 3);
        Write(O2dDstBase, dst >> 3);
        Write(O2dPitch, (pitch >> 3) << 16 | (pitch >> 3) | 0x80000000);
        Write(O2dSrcPos, static_cast<DWORD>(sy) << 16 | static_cast<DWORD>(sx));
        Write(O2dDstPos, static_cast<DWORD>(dy) << 16 | static_cast<DWORD>(dx));
        Write(O2dDimension, (h - 1) << 16 | (w - 1));
        Write(O2dCommand, command);
    }

    sim::Board board;
};

TEST(OlderEngineBoard, EachChipOfTheGenerationHasItAndNotTheNewerOne) {
    for (const WORD id : {kRk10, kRk20, kRk50}) {
        OlderBoard chip(id);
        EXPECT_NE(chip.board.Find<sim::engine2d::OlderEngine2D>(), nullptr) << std::hex << id;
        EXPECT_EQ(chip.board.Find<sim::engine2d::Engine2D>(), nullptr) << std::hex << id;
    }
}

// Busy reads the chip's own bit with bit 1: 0x80 on RK10 and RK20, 0x10 on RK50.
TEST(OlderEngineBoard, StatusShowsTheChipsBusyBitWhileOperationsWait) {
    for (const auto& [id, bit] : {std::pair{kRk10, 0x80u}, std::pair{kRk20, 0x80u}, std::pair{kRk50, 0x10u}}) {
        OlderBoard chip(id);
        chip.Engine().SetTiming(sim::engine2d::Timing::Deferred, 2);
        chip.Write(O2dMode, 0);
        chip.Write(O2dDstBase, 0);
        chip.Write(O2dPitch, (64u & 0xFFF8) << 13 | 0x80000000);
        chip.Write(O2dDimension, 0);
        chip.Write(O2dCommand, 0xF0002001);
        EXPECT_EQ(chip.board.Mmio().Read(O2dStatus, 4), bit | 2) << std::hex << id;
        EXPECT_EQ(chip.board.Mmio().Read(O2dStatus, 4), bit | 2);
        EXPECT_EQ(chip.board.Mmio().Read(O2dStatus, 4), 0u) << "the read after them runs the queue";
        EXPECT_EQ(chip.Engine().Executed().size(), 1u);
    }
}

// Source pixels with the key in their low 24 bits are skipped (0x4000); with
// 0x2000 beside it they are the only ones copied.
TEST(OlderEngineBoard, KeyControlComparesTwentyFourBitsAndCanSelectTheKeyedPixels) {
    struct Case {
        DWORD control;
        DWORD expected[4];
    };
    const DWORD source[4] = {0x00123456, 0xFF123456, 0x00123457, 0x80ABCDEF};
    const DWORD old = 0x55555555;
    const Case cases[] = {
        {0x0000, {source[0], source[1], source[2], source[3]}},
        {0x4000, {old, old, source[2], source[3]}},
        {0x6000, {source[0], source[1], old, old}},
    };
    for (const Case& c : cases) {
        OlderBoard chip;
        std::memcpy(chip.Pixels32(0), source, sizeof source);
        for (int i = 0; i < 4; ++i) chip.Pixels32(0x100)[i] = old;
        chip.Write(O2dKeyControl, c.control);
        chip.Write(O2dBgColor, 0xAB123456);  // bits above 24 take no part
        chip.Copy(0, 0x100, 64, 0, 0, 0, 0, 4, 1, 0xCC002001);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(chip.Pixels32(0x100)[i], c.expected[i]) << "key control 0x" << std::hex << c.control << " pixel " << i;
    }
}

// An overlapping copy in the wrong direction reads what it has already
// written: the engine really runs in the order of its direction bits.
TEST(OlderEngineBoard, OverlappingCopyRunsInTheOrderOfTheDirectionBits) {
    for (const bool backwards : {false, true}) {
        OlderBoard chip;
        DWORD* row = chip.Pixels32(0);
        for (DWORD i = 0; i < 8; ++i) row[i] = i + 1;
        // Row 0, pixels 0-5 to pixels 2-7.
        if (backwards)
            chip.Copy(0, 0, 64, 5, 0, 7, 0, 6, 1, 0xCC00A001);
        else
            chip.Copy(0, 0, 64, 0, 0, 2, 0, 6, 1, 0xCC002001);
        const std::vector<DWORD> got(row, row + 8);
        const std::vector<DWORD> right{1, 2, 1, 2, 3, 4, 5, 6}, smeared{1, 2, 1, 2, 1, 2, 1, 2};
        EXPECT_EQ(got, backwards ? right : smeared);
    }
}

// Under command bit 0x8 pixel (x, y) of a W x H screen lands where the
// screen turned by the mode's angle has it: (H-1-y, x), (W-1-x, H-1-y), (y, W-1-x).
TEST(OlderEngineBoard, RotatedFillLandsThroughThePointMap) {
    const DWORD W = 8, H = 4;
    struct Case {
        DWORD angle;
        DWORD pitchPixels;
        int tx, ty;  // where (1, 2) lands
    };
    const Case cases[] = {{1, H, int(H) - 1 - 2, 1}, {2, W, int(W) - 1 - 1, int(H) - 1 - 2}, {3, H, 2, int(W) - 1 - 1}};
    for (const Case& c : cases) {
        OlderBoard chip;
        chip.Write(O2dMode, 0x300 | c.angle);
        chip.Write(O2dDstBase, 0);
        chip.Write(O2dPitch, ((c.pitchPixels * 4) & 0xFFF8) << 13 | 0x80000000);
        chip.Write(O2dFgColor, 0xC0FFEE);
        chip.Write(O2dDstPos, 2u << 16 | 1);
        chip.Write(O2dDimension, 0);
        chip.Write(O2dDstRotationSize, (H - 1) << 16 | (W - 1));
        chip.Write(O2dCommand, 0xF0002009);
        EXPECT_EQ(chip.Pixels32(0)[c.ty * c.pitchPixels + c.tx], 0xC0FFEEu) << "angle " << c.angle;
        EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
    }
}

TEST(OlderEngineBoard, CommandsItDoesNotRunAreFaults) {
    OlderBoard chip;
    chip.Engine().Faults().SetReportFaults(false);
    chip.Write(O2dCommand, 0);
    EXPECT_TRUE(chip.Engine().Faults().Faults().empty()) << "the reset's 0 is no operation";
    chip.Write(O2dCommand, 0xCC000141);  // a 1-bpp host source without the pair bits
    EXPECT_EQ(chip.Engine().Faults().Faults().size(), 1u);
    EXPECT_TRUE(chip.Engine().Executed().empty());
}

// Host data with literal words: a 1-bpp source from bit 37 - 32 = 5 (the full
// source x is programmed), expanded MSB first, one word pushed to an address
// far up the window; a transparent 0 bit keeps its pixel.
TEST(OlderEngineHost, MonoRowsExpandFromTheLowFiveBitsOfTheSourceX) {
    for (const DWORD transparent : {0u, command::TRANSPARENT}) {
        OlderBoard chip;
        DWORD* px = chip.Pixels32(0x1000);
        for (int i = 0; i < 8; ++i) px[i] = 0x77;
        chip.Write(O2dMode, 0x300);
        chip.Write(O2dFgColor, 0x00AABBCC);
        chip.Write(O2dBgColor, 0x00112233);
        chip.Write(O2dDstBase, 0x1000 >> 3);
        chip.Write(O2dPitch, (64u & 0xFFF8) << 13 | 0x80000000);
        chip.Write(O2dSrcPos, 37);
        chip.Write(O2dDstPos, 1);
        chip.Write(O2dDimension, 3);  // 4 x 1
        chip.Write(O2dCommand, 0xCC000000 | command::HOST_MONO | transparent);
        EXPECT_TRUE(chip.Engine().Executed().empty()) << "waits for its word";
        // Bits 5-8 of the row: byte 0 = 0b00000101 -> bits 5, 6, 7 = 1, 0, 1;
        // byte 1 = 0b10000000 -> bit 8 = 1.
        chip.Write(0x7FFFFC, 0x0000'8005u);
        ASSERT_EQ(chip.Engine().Executed().size(), 1u);
        const DWORD bg = transparent ? 0x77 : 0x00112233;
        const DWORD expected[] = {0x77, 0x00AABBCC, bg, 0x00AABBCC, 0x00AABBCC, 0x77};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], expected[i]) << "pixel " << i << " transparent " << transparent;
        EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
    }
}

// 16-bpp colour rows of 3 pixels take two words; the mask fill paints its
// colour through the 1 bits only, inside the clip.
TEST(OlderEngineHost, ColourRowsAndTheClippedMaskFill) {
    OlderBoard chip;
    auto* px = reinterpret_cast<WORD*>(chip.board.VideoMemory() + 0x2000);
    chip.Write(O2dMode, 0x100);
    chip.Write(O2dDstBase, 0x2000 >> 3);
    chip.Write(O2dPitch, (32u & 0xFFF8) << 13 | 0x80000000);
    chip.Write(O2dSrcPos, 0);
    chip.Write(O2dDstPos, 0);
    chip.Write(O2dDimension, 1u << 16 | 2);  // 3 x 2
    chip.Write(O2dCommand, 0xCC000000 | command::HOST_COLOR);
    for (const DWORD word : {0x22221111u, 0x00003333u, 0x55554444u, 0x00006666u}) chip.Write(0x200000, word);
    const WORD colour[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[(i / 3) * 16 + i % 3], colour[i]) << "pixel " << i;

    chip.Write(O2dFgColor, 0xABCD);
    chip.Write(O2dDstPos, 0);
    chip.Write(O2dDimension, 7);  // 8 x 1
    chip.Write(O2dClipTopLeft, 0);
    chip.Write(O2dClipBottomRight, 0u << 16 | 5);
    chip.Write(O2dSrcPos, 0);
    chip.Write(O2dCommand, command::MASK_FILL);
    chip.Write(0x200000, 0xFFu);  // all eight bits set, the clip ends at x 5
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px[x], x <= 5 ? 0xABCD : x < 3 ? colour[x] : 0) << "x " << x;
    EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
}

TEST(OlderEngineHost, UnderrunAndOverrunAreFaults) {
    OlderBoard chip;
    chip.Engine().Faults().SetReportFaults(false);
    chip.Write(0x200000, 1);
    EXPECT_EQ(chip.Engine().Faults().Faults().size(), 1u) << "a word nobody waits for";
    chip.Write(O2dMode, 0x300);
    chip.Write(O2dPitch, (64u & 0xFFF8) << 13 | 0x80000000);
    chip.Write(O2dDimension, 1);  // 2 x 1 at 32 bpp: two words
    chip.Write(O2dCommand, command::HOST_COLOR);
    chip.Write(0x200000, 1);
    chip.Write(O2dMode, 0x300);
    EXPECT_EQ(chip.Engine().Faults().Faults().size(), 2u) << "a register written while a word is owed";
    EXPECT_TRUE(chip.Engine().Executed().empty());
}

// A line as the engine is given it: (1, 1) in octant 0 with the terms of a
// 4 x 2 slope (K1 = 32, K2 = -32, E = 0) steps to (2, 2), (3, 2), (4, 3);
// octant 6 (y-major, right and up) mirrors it. The clip's inclusive right
// edge 3 keeps (4, 3) untouched, and the ROP takes the pen as its pattern.
TEST(OlderEngineLine, WalksTheTermsInsideTheClipWithTheMixsRop) {
    struct Case {
        DWORD octant;
        BYTE rop;
        std::vector<std::pair<int, int>> drawn;
    };
    const Case cases[] = {
        {0x000000, 0xF0, {{1, 1}, {2, 2}, {3, 2}}},
        {0x204000, 0x5A, {{4, 6}, {5, 5}, {5, 4}, {6, 3}}},
    };
    for (const Case& c : cases) {
        OlderBoard chip;
        const DWORD old = 0x0F0F0F0F, pen = 0x00FF00FF;
        DWORD* px = chip.Pixels32(0);
        for (int i = 0; i < 8 * 8; ++i) px[i] = old;
        const auto [x0, y0] = c.drawn.front();
        chip.Write(O2dDstBase, 0);
        chip.Write(O2dMode, 0x300);
        chip.Write(O2dFgColor, pen);
        chip.Write(O2dLineStyle, 0xFFFFFFFF);
        chip.Write(O2dDimension, 4);
        chip.Write(O2dSrcPos, 32u << 16 | (static_cast<DWORD>(-32) & 0x3FFF));
        chip.Write(O2dLineError, 0);
        chip.Write(O2dDstPos, static_cast<DWORD>(y0) << 16 | static_cast<DWORD>(x0));
        chip.Write(O2dClipTopLeft, 0);
        chip.Write(O2dClipBottomRight, 7u << 16 | (c.octant ? 7 : 3));
        chip.Write(O2dPitch, (32u & 0xFFF8) << 13 | 0x80000000);
        chip.Write(O2dCommand, static_cast<DWORD>(c.rop) << 24 | 0x103005 | c.octant);
        const DWORD drawn = c.rop == 0xF0 ? pen : pen ^ old;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = std::find(c.drawn.begin(), c.drawn.end(), std::pair{x, y}) != c.drawn.end();
                EXPECT_EQ(px[y * 8 + x], on ? drawn : old) << "octant 0x" << std::hex << c.octant << " (" << x << ", " << y << ")";
            }
        EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
    }
}

// The drain the driver performs through the destination base: its read runs
// what is queued, so the marker it wrote reads back, and only then.
TEST(OlderEngineLine, ReadOfTheDestinationBaseRunsTheQueue) {
    OlderBoard chip;
    chip.Engine().SetTiming(sim::engine2d::Timing::Deferred, 1000);
    chip.Write(O2dMode, 0x300);
    chip.Write(O2dDstBase, 0);
    chip.Write(O2dPitch, (64u & 0xFFF8) << 13 | 0x80000000);
    chip.Write(O2dFgColor, 0x1234);
    chip.Write(O2dDimension, 0);
    chip.Write(O2dCommand, 0xF0002001);
    ASSERT_EQ(chip.Engine().Pending(), 1u);
    chip.Write(O2dDstBase, 0xAAAA5555);
    EXPECT_EQ(chip.board.Mmio().Read(O2dDstBase, 4) & 0x7FFFFF, 0x2A5555u);
    EXPECT_EQ(chip.Engine().Pending(), 0u);
    EXPECT_EQ(chip.Pixels32(0)[0], 0x1234u);
}

}  // namespace
