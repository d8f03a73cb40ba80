// Hand-made register programs for the newer 2D engine, and the pixels they
// leave in video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/agp/regs/run_format.h"
#include "sim/agp/run_parser.h"
#include "sim/engine2d/tests/engine2d_board.h"

namespace {

using engine2d_test::EngineBoard;
using namespace r2d;

// Base and pitch are multiples of 8 because the registers hold them in 8-byte units; other values
// would lose their low bits in the shift.
constexpr DWORD kSurface = 0x10000;
constexpr DWORD kPitch = 256;  // bytes

// One depth to run the same fill at: the mode bits, the matching bytes per pixel and a colour that
// may be wider than the pixel.
struct DepthCase {
    DWORD modeDepth;
    unsigned bytes;
    DWORD color;
};

class EngineFill : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EngineFill, SolidFillWritesOnlyTheRectangleAndOnlyItsBytes) {
    const DepthCase c = GetParam();
    EngineBoard chip;
    // Sixteen rows of a nonzero background make a write outside the rectangle visible, even if
    // that write stored zeros.
    std::fill_n(chip.Memory() + kSurface, kPitch * 16, BYTE{0xEE});
    chip.Write(R2dPatFgColor, c.color);
    // 3 x 2 pixels at (5, 4), PATCOPY.
    chip.Program({.mode = c.modeDepth, .dstBase = kSurface, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0,
                  .dx = 5, .dy = 4, .sx = 0, .sy = 0, .w = 3, .h = 2, .command = 0xF0002001});
    const DWORD keep = c.bytes == 4 ? 0xEEEEEEEE : c.bytes == 2 ? 0xEEEE : 0xEE;
    // The colour is cut to the pixel size: 0x12345678 leaves 0x5678 at 16 bpp and 0x78 at 8 bpp.
    // Four bytes are treated apart, as a shift by 32 is undefined.
    const DWORD want = c.bytes == 4 ? c.color : c.color & ((1u << (8 * c.bytes)) - 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 5 && x < 8 && y >= 4 && y < 6;
            EXPECT_EQ(chip.Pixel(kSurface, kPitch, c.bytes, x, y), inside ? want : keep) << x << "," << y;
        }
    // The source base and pitch are 0 here. PATCOPY ignores the source, so they must not lead to a
    // fault.
    EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, EngineFill,
                         ::testing::Values(DepthCase{mode::DEPTH_8, 1, 0x12345678}, DepthCase{mode::DEPTH_16, 2, 0x12345678},
                                           DepthCase{mode::DEPTH_32, 4, 0x12345678}));

// A 16-bpp surface of 32 x 16 pixels whose pixel (x, y) holds y * 256 + x.
void Numbered(EngineBoard& chip) {
    // Every pixel gets a different value, so a copied pixel tells where it came from: (8, 5) holds
    // 5 * 256 + 8 = 1288.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) chip.SetPixel(kSurface, kPitch, 2, x, y, static_cast<DWORD>(y * 256 + x));
}

struct OverlapCase {
    const char* name;
    int dx, dy;        // destination minus source
    DWORD direction;   // the bits a correct copy needs
};

const OverlapCase kOverlaps[] = {
    {"right", 3, 0, command::X_DECREASING},
    {"left", -3, 0, 0},
    {"down", 0, 2, command::Y_DECREASING},
    {"up", 0, -2, 0},
    {"down-right", 3, 2, command::X_DECREASING | command::Y_DECREASING},
};

class EngineOverlap : public ::testing::TestWithParam<OverlapCase> {};

// Programs a 10 x 6 copy within one surface from (8, 5) by (dx, dy), starting
// at the corner the direction bits name.
void OverlappingCopy(EngineBoard& chip, const OverlapCase& c, DWORD direction) {
    // The block and its shifted copies stay inside the numbered 32 x 16 area. The farthest pixel
    // is (20, 12), reached by the down-right case.
    const int w = 10, h = 6, sx = 8, sy = 5;
    // A decreasing walk starts at the far edge. For the case "right" the source starts at x = 8 +
    // 9 = 17 and the destination at 20; starting at the left edge would copy a different block.
    const int startX = (direction & command::X_DECREASING) ? w - 1 : 0;
    const int startY = (direction & command::Y_DECREASING) ? h - 1 : 0;
    chip.Program({.mode = mode::DEPTH_16, .dstBase = kSurface, .srcBase = kSurface, .dstPitch = kPitch,
                  .srcPitch = kPitch, .dx = sx + c.dx + startX, .dy = sy + c.dy + startY, .sx = sx + startX,
                  .sy = sy + startY, .w = w, .h = h, .command = 0xCC002001 | direction});
}

TEST_P(EngineOverlap, CopyInTheRightDirectionMovesTheBlockIntact) {
    const OverlapCase& c = GetParam();
    EngineBoard chip;
    Numbered(chip);
    OverlappingCopy(chip, c, c.direction);
    // The expected value is the number the source pixel had before the copy, worked out and not
    // read back, since the source may be overwritten by now. For "right", pixel (11, 5) must hold
    // 1288.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(chip.Pixel(kSurface, kPitch, 2, 8 + c.dx + x, 5 + c.dy + y), DWORD((5 + y) * 256 + 8 + x))
                << c.name << " " << x << "," << y;
}

TEST_P(EngineOverlap, CopyAgainstTheOverlapRereadsWhatItWrote) {
    const OverlapCase& c = GetParam();
    EngineBoard chip;
    Numbered(chip);
    // The opposite direction on both axes that move.
    DWORD wrong = 0;
    // Flips the direction only on an axis that moves: "right" gets 0 here, and "left" gets
    // X_DECREASING. In the case "right", the walk writes 1288 to x = 11, later reads it back as
    // the source for x = 14, and so leaves 1288 there where 1291 belongs.
    if (c.dx) wrong |= command::X_DECREASING & ~c.direction;
    if (c.dy) wrong |= command::Y_DECREASING & ~c.direction;
    OverlappingCopy(chip, c, wrong);
    bool intact = true;
    // One damaged pixel is enough. Where the walk has not yet reached its own output the pixels
    // are still correct, so asserting on each one would fail.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            intact &= chip.Pixel(kSurface, kPitch, 2, 8 + c.dx + x, 5 + c.dy + y) == DWORD((5 + y) * 256 + 8 + x);
    EXPECT_FALSE(intact) << c.name << ": the engine must walk the memory live, not through a buffer";
}

INSTANTIATE_TEST_SUITE_P(Directions, EngineOverlap, ::testing::ValuesIn(kOverlaps),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "down-right" must become "down_right".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Code 0x66 needs both operands, so each pixel is read from two surfaces with different bases
// before it is written.
TEST(EngineOps, RopCombinesSourceAndDestinationBetweenSurfaces) {
    EngineBoard chip;
    constexpr DWORD kSrc = 0x40000;
    for (int x = 0; x < 4; ++x) {
        chip.SetPixel(kSurface, kPitch, 4, x, 0, 0xFF00FF00u + x);
        chip.SetPixel(kSrc, 64, 4, x, 0, 0x0F0F0F0Fu * x);
    }
    chip.Program({.mode = mode::DEPTH_32, .dstBase = kSurface, .srcBase = kSrc, .dstPitch = kPitch, .srcPitch = 64,
                  .dx = 0, .dy = 0, .sx = 0, .sy = 0, .w = 4, .h = 1, .command = 0x66002001});  // S ^ D
    // The destination is overwritten in place, so its old value is computed again here. At x = 1
    // the result is 0xFF00FF01 ^ 0x0F0F0F0F = 0xF00FF00E.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, x, 0), (0xFF00FF00u + x) ^ (0x0F0F0F0Fu * x));
}

TEST(EngineOps, ClipBitKeepsPixelsOutsideTheInclusiveClip) {
    EngineBoard chip;
    // Colour and clip are set before Program, whose last write is the command; the operation uses
    // the registers as they stand at that moment.
    chip.Write(R2dPatFgColor, 0x77);
    chip.Write(R2dClipTopLeft, 2u << 16 | 3);      // top 2, left 3
    chip.Write(R2dClipBottomRight, 4u << 16 | 6);  // bottom 4, right 6 (inclusive)
    chip.Program({.mode = mode::DEPTH_8, .dstBase = kSurface, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0,
                  .dx = 0, .dy = 0, .sx = 0, .sy = 0, .w = 10, .h = 8, .command = 0xF0002001 | command::CLIP});
    // Both edges belong to the clip, so columns 3 to 6 and rows 2 to 4 leave 12 of the 80 pixels
    // coloured. The rest must keep the 0 they held before.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(chip.Pixel(kSurface, kPitch, 1, x, y), (x >= 3 && x <= 6 && y >= 2 && y <= 4) ? 0x77u : 0u);
}

TEST(EngineOps, SourceKeySkipsPixelsEqualToTheBackgroundColour) {
    EngineBoard chip;
    constexpr DWORD kSrc = 0x40000;
    const DWORD row[] = {0x1111, 0xF81F, 0x2222, 0xF81F};
    // Keyed and plain pixels alternate, and the destination starts with a third value, so a
    // skipped pixel can be told from one copied as the key colour.
    for (int x = 0; x < 4; ++x) {
        chip.SetPixel(kSrc, 64, 2, x, 0, row[x]);
        chip.SetPixel(kSurface, kPitch, 2, x, 0, 0xAAAA);
    }
    chip.Write(R2dKeyControl, key::SOURCE_KEY);
    chip.Write(R2dBgColor, 0xFFFFF81F);  // only the low 16 bits take part at 16 bpp
    chip.Program({.mode = mode::DEPTH_16, .dstBase = kSurface, .srcBase = kSrc, .dstPitch = kPitch, .srcPitch = 64,
                  .dx = 0, .dy = 0, .sx = 0, .sy = 0, .w = 4, .h = 1, .command = 0xCC002001});
    const DWORD want[] = {0x1111, 0xAAAA, 0x2222, 0xAAAA};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(chip.Pixel(kSurface, kPitch, 2, x, 0), want[x]) << x;
}

TEST(EngineOps, PatternFillsTileFromTheirOffsets) {
    EngineBoard chip;
    // Memory pattern at 32 bpp: pixel r * 8 + c holds r * 16 + c.
    constexpr DWORD kPattern = 0x50000;
    // With y fixed at 0, the 64 pixels lie end to end, which is the gapless 8 x 8 layout a memory
    // pattern has.
    for (int i = 0; i < 64; ++i) chip.SetPixel(kPattern, 0, 4, i, 0, static_cast<DWORD>((i / 8) * 16 + i % 8));
    // Register values start at 0x1000, while those in memory stay below 0x78, so reading the wrong
    // pattern source cannot pass unnoticed.
    for (int i = 0; i < 64; ++i) chip.Write(R2dColorPattern + 4 * i, 0x1000u + static_cast<DWORD>(i));
    for (const DWORD op : {command::PATTERN_FILL, command::PATTERN_FILL | command::PATTERN_REGISTERS}) {
        SCOPED_TRACE(op);
        chip.Write(R2dPatternAddr, (kPattern >> 3) | 5u << 29 | 3u << 26);  // ox 3, oy 5
        chip.Program({.mode = mode::DEPTH_32, .dstBase = kSurface, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0,
                      .dx = 1, .dy = 2, .sx = 0, .sy = 0, .w = 9, .h = 9, .command = 0xF0000000 | op});
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                // The offsets apply at the rectangle's first pixel, not at the surface origin.
                // Pixel (1, 2) takes row 5, column 3: 83 from memory, 0x102B from the registers.
                // Nine pixels each way force a wrap: column 0 comes at i = 5, and i = 8 repeats
                // column 3.
                const DWORD r = (5 + j) & 7, c = (3 + i) & 7;
                const DWORD want = op == command::PATTERN_FILL ? r * 16 + c : 0x1000 + r * 8 + c;
                EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 1 + i, 2 + j), want) << i << "," << j;
            }
    }
}

// Writing 0 is counted apart: it is neither an executed operation nor a fault.
TEST(EngineOps, CommandZeroIsNoOperation) {
    EngineBoard chip;
    chip.Write(R2dCommand, 0);
    EXPECT_EQ(chip.Engine().NoOperations(), 1u);
    EXPECT_TRUE(chip.Engine().Executed().empty());
    EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
}

TEST(EngineOps, FaultsAreRecordedAndThePixelsSkipped) {
    EngineBoard chip;
    // The faults below are provoked on purpose; they are still collected with reporting off, as
    // the checks at the end rely on it.
    chip.Engine().Faults().SetReportFaults(false);
    // Bit 0 is set, so this is not the no-operation case; the remaining bits match none of the
    // known shapes.
    chip.Write(R2dCommand, 0xCC000003);  // not an operation the board runs
    // Depth code 2 is no depth.
    chip.Program({.mode = 0x200, .dstBase = kSurface, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0, .dx = 0,
                  .dy = 0, .sx = 0, .sy = 0, .w = 4, .h = 4, .command = 0x00002001});
    // A fill running off the end of video memory writes what lies inside.
    const DWORD last = chip.board.Memory().VideoSize() - kPitch;
    chip.Write(R2dPatFgColor, 0x5A);
    // Only one row of memory is left from this base, so the first of the three rows fits and the
    // other two lie past the end. Their eight pixels give a single fault.
    chip.Program({.mode = mode::DEPTH_8, .dstBase = last, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0, .dx = 0,
                  .dy = 0, .sx = 0, .sy = 0, .w = 4, .h = 3, .command = 0xF0002001});
    const auto& faults = chip.Engine().Faults().Faults();
    // Must stop the test on a mismatch, because the lines below index the list. The order is that
    // of the three commands above.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("unsupported command 0xCC000003"), std::string::npos);
    EXPECT_NE(faults[1].find("depth code 2"), std::string::npos);
    EXPECT_NE(faults[2].find("outside video memory"), std::string::npos);
    EXPECT_EQ(chip.Pixel(last, kPitch, 1, 3, 0), 0x5Au);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 1, 0, 0), 0u);
}

// What the command regulator does with an executed run: each pair becomes a
// register write of the window.
class WindowSink : public sim::agp::RunSink {
public:
    // Keeps a reference, so the board must outlive the sink.
    explicit WindowSink(sim::Board& board) : board_(board) {}
    void WriteRegister(DWORD offset, DWORD value) override { board_.Mmio().Write(offset, 4, value); }
    // The run in this test holds register pairs only, so any other callback means that the parser
    // misread it and fails the test.
    void WriteDecodeRegister(DWORD, DWORD) override { ADD_FAILURE() << "decode write"; }
    void WriteFence(DWORD, DWORD) override { ADD_FAILURE() << "fence"; }
    void Fault(const std::string& text) override { ADD_FAILURE() << text; }

private:
    sim::Board& board_;
};

TEST(EngineOps, RegisterPairsOfACommandRunRunTheOperation) {
    EngineBoard chip;
    WindowSink sink(chip.board);
    sim::agp::RunParser parser(sink, false);
    // Offset and value alternate, and the command comes last because its write starts the
    // operation. The pitch form (256 & 0xFFF8) << 13 equals 32 << 16, which is 32 units of 8 bytes
    // in the destination half. The dimension word 1 means two pixels wide and one high.
    const std::vector<DWORD> pairs = {
        R2dMode,      mode::DEPTH_32, R2dPatFgColor, 0x00C0FFEE, R2dDstBase,   kSurface >> 3,
        R2dPitch,     (kPitch & 0xFFF8) << 13, R2dDstPos, 1u << 16 | 2, R2dDimension, 0u << 16 | 1,
        R2dCommand,   0xF0002001,
    };
    // A header of four words comes first, with the number of pairs, here 7, as its second word.
    // The 4 + 14 words are then filled up with zeros to 20, a multiple of four.
    std::vector<DWORD> words = {runs::REGISTERS, static_cast<DWORD>(pairs.size() / 2), 0, runs::PAD};
    words.insert(words.end(), pairs.begin(), pairs.end());
    while (words.size() % 4) words.push_back(0);
    // The parser is given the byte offset of each word along with its value, hence 4 * i.
    for (size_t i = 0; i < words.size(); ++i) parser.Word(static_cast<DWORD>(4 * i), words[i]);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 2, 1), 0x00C0FFEEu);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 3, 1), 0x00C0FFEEu);
    // The pixel just right of the two-pixel fill shows that the width was taken as size minus one.
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 4, 1), 0u);
    ASSERT_EQ(chip.Engine().Executed().size(), 1u);
}

TEST(EngineOps, OnlyTheNewerChipsHaveTheEngine) {
    const std::pair<WORD, bool> chips[] = {{0x1122, true},  {0x5122, true},  {0x7122, true},
                                           {0x3371, false}, {0x3157, false}, {0x3343, false}};
    for (const auto& [id, has] : chips) {
        // Each board differs only in its chip id, so the id alone decides whether Find returns an
        // engine or null.
        sim::BoardConfig config = engine2d_test::Rk70Board();
        config.chipId = id;
        sim::Board board(config);
        EXPECT_EQ(board.Find<sim::engine2d::Engine2D>() != nullptr, has) << std::hex << id;
    }
}

}  // namespace

namespace {

// A line of 8 pixels along (8, 3) from its start, with the terms of a
// 1/16-pixel Bresenham walk (dM 128, dN 48, starting error -64): K1 = 48,
// K2 = -80, E = -16. Worked by hand, the tie at x = 4 steps down.
struct LineCase {
    // The error terms are the same in every case; only the start, the octant bits and the clip
    // columns vary, so the expected pixels are one walk mirrored, turned or cut.
    const char* name;
    DWORD octantBits;
    int x0, y0;
    int clipLeft, clipRight;
    std::vector<std::pair<int, int>> pixels;
};

class EngineLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(EngineLine, DrawsTheWalkedPixelsInsideTheClip) {
    const LineCase& c = GetParam();
    EngineBoard chip;
    std::fill_n(chip.Memory() + kSurface, kPitch * 32, BYTE{0});
    chip.Write(R2dMode, mode::DEPTH_16);
    chip.Write(R2dDstBase, kSurface >> 3);
    chip.Write(R2dPitch, (kPitch >> 3) << 16);
    // Lines take their colour from this register, where solid fills use R2dPatFgColor. At 16 bpp
    // only the low half, 0x1234, reaches memory.
    chip.Write(R2dFgColor, 0xFFFF1234);
    chip.Write(R2dLineStyle, line::SOLID_STYLE);
    chip.Write(R2dDimension, 8);
    // Both terms share the source position register, so the negative one is cut to its field by
    // Put and cannot spill into K1.
    chip.Write(R2dSrcPos, line::K1.Put(48) | line::K2.Put(static_cast<DWORD>(-80)));
    chip.Write(R2dLineError, line::ERROR.Put(static_cast<DWORD>(-16)));
    chip.Write(R2dDstPos, static_cast<DWORD>(c.y0) << 16 | static_cast<DWORD>(c.x0));
    // Only the left edge is given, which leaves the top at 0. The bottom of 31 below covers every
    // row that is checked, so the clip acts on columns alone.
    chip.Write(R2dClipTopLeft, static_cast<DWORD>(c.clipLeft));
    chip.Write(R2dClipBottomRight, 31u << 16 | static_cast<DWORD>(c.clipRight));
    chip.Write(R2dCommand, 0xF0000000 | command::LINE | c.octantBits);
    // The whole 64 x 32 area is compared, so a pixel too many fails just as a missing one does.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool on = std::find(c.pixels.begin(), c.pixels.end(), std::make_pair(x, y)) != c.pixels.end();
            EXPECT_EQ(chip.Pixel(kSurface, kPitch, 2, x, y), on ? 0x1234u : 0u) << x << "," << y;
        }
    EXPECT_TRUE(chip.Engine().Faults().Faults().empty());
}

// The error runs -16, 32, -48, 0, -80, -32, 16, -64: a pixel drawn at 0 or more is followed by a
// minor step, so y rises after x = 1, 3 and 6. The clipped case keeps the same places for columns
// 2 to 5, which shows that the walk goes on through pixels it does not draw. In the y-major case
// the same pattern moves x.
INSTANTIATE_TEST_SUITE_P(
    Walks, EngineLine,
    ::testing::Values(
        LineCase{"XMajorDownRight", 0, 0, 0, 0, 63, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 3}}},
        LineCase{"ClippedToColumns2To5", 0, 0, 0, 2, 5, {{2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{"XMajorUpLeft", command::X_DECREASING | command::Y_DECREASING, 20, 10, 0, 63,
                 {{20, 10}, {19, 10}, {18, 9}, {17, 9}, {16, 8}, {15, 8}, {14, 8}, {13, 7}}},
        LineCase{"YMajorDownLeft", command::LINE_Y_MAJOR | command::X_DECREASING, 20, 0, 0, 63,
                 {{20, 0}, {20, 1}, {19, 2}, {19, 3}, {18, 4}, {18, 5}, {18, 6}, {17, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
