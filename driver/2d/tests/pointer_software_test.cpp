// The software cursor in the frame buffer: what it saves and puts back, the
// bytes of a pixel it may touch, and drawing over it or beside it through
// the blit and line front ends, against the class library's emulation of the
// same drawing with the cursor rule applied on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "driver/2d/software_cursor.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/line_harness.h"
#include "driver/2d/tests/pointer_board.h"
#include "driver/core/regs/cursor_regs.h"
#include "sim/engine2d/engine2d.h"

namespace pointer_test {
namespace {

constexpr WORD RK80 = 0x7122;
constexpr DWORD MODE_640x480x16 = 0, MODE_640x480x32 = 2;

// RK80 with keyed video windows: no plane may carry the pointer.
std::unique_ptr<PointerBoard> SoftwareBoard(DWORD modeRow) {
    auto board = std::make_unique<PointerBoard>(PointerBoardOptions{.chip = RK80, .modeRow = modeRow});
    if (!board->Ready()) return board;
    EXPECT_EQ(board->Escape(PlaneControlEscape, {0, 0, 0, 0, 0, 1, 2}), 1);
    board->PaintScene();
    return board;
}

// The cursor rule on the desktop's bytes: each of the first three bytes of a
// covered pixel becomes (byte AND mask) XOR mask.
void ApplyCursorBytes(std::vector<BYTE>& desktop, const GPESurf& primary, const Shape& s, int x, int y) {
    const int bytes = primary.BytesPerPixel();
    for (int my = 0; my < std::min(s.cY, 64); ++my)
        for (int mx = 0; mx < std::min(s.cX, 64); ++mx) {
            const int px = x - s.hotX + mx, py = y - s.hotY + my;
            if (px < 0 || py < 0 || px >= primary.ScreenWidth() || py >= primary.ScreenHeight()) continue;
            const BYTE andByte = s.And(mx, my) ? 0xFF : 0x00, xorByte = s.Xor(mx, my) ? 0xFF : 0x00;
            BYTE* p = desktop.data() + static_cast<size_t>(py) * static_cast<size_t>(primary.Stride()) +
                      static_cast<size_t>(px * bytes);
            for (int b = 0; b < std::min(bytes, 3); ++b) p[b] = static_cast<BYTE>((p[b] & andByte) ^ xorByte);
        }
}

class SoftwareCursor : public ::testing::TestWithParam<DWORD> {};

TEST_P(SoftwareCursor, DrawsOnceAndPutsBackExactlyWhatItSaved) {
    auto board = SoftwareBoard(GetParam());
    ASSERT_TRUE(board->Ready());
    GPESurf& primary = *board->Device().PrimarySurface();
    const std::vector<BYTE> memory = board->VideoMemory();
    const std::vector<BYTE> scene = board->Desktop();
    // Partly off the left and top edges, then wholly inside.
    for (auto [x, y] : {std::pair{5, 4}, std::pair{300, 200}, std::pair{638, 478}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const Shape shape = IBeam(32);
        board->SetShape(shape, x, y);
        std::vector<BYTE> want = scene;
        ApplyCursorBytes(want, primary, shape, x, y);
        CursorOn(&board->Device());
        EXPECT_EQ(board->Desktop(), want) << "a second CursorOn draws nothing more";
        CursorOff(&board->Device());
        EXPECT_EQ(board->VideoMemory(), memory);
        CursorOff(&board->Device());
        EXPECT_EQ(board->VideoMemory(), memory) << "CursorOff without the cursor drawn changes nothing";
        CursorOn(&board->Device());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, SoftwareCursor, ::testing::Values(MODE_640x480x16, MODE_640x480x32),
                         [](const auto& info) { return info.param == MODE_640x480x16 ? "16bpp" : "32bpp"; });

TEST(SoftwareCursor, LeavesTheFourthByteOfA32BitPixel) {
    auto board = SoftwareBoard(MODE_640x480x32);
    ASSERT_TRUE(board->Ready());
    const std::vector<BYTE> scene = board->Desktop();
    board->SetShape(FourCombinations(64), 40, 30);
    const std::vector<BYTE> drawn = board->Desktop();
    ASSERT_NE(drawn, scene);
    for (size_t i = 3; i < drawn.size(); i += 4) ASSERT_EQ(drawn[i], scene[i]) << "byte " << i;
}

struct DrawCase {
    const char* name;
    bool line;
    RECTL area;  // the fill's rectangle, or the line's end points (left, top) to (right, bottom)
    bool overCursor;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class DrawingNearTheCursor : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawingNearTheCursor, GivesTheEmulatedPictureWithTheCursorOnTop) {
    const DrawCase& c = GetParam();
    auto board = SoftwareBoard(MODE_640x480x16);
    ASSERT_TRUE(board->Ready());
    Tamber& device = board->Device();
    GPESurf& primary = *device.PrimarySurface();
    const Shape shape = FourCombinations(32);
    const int x = 200, y = 150;
    std::vector<BYTE> plain = board->Desktop();
    board->SetShape(shape, x, y);

    // The same drawing by the class library on the scene without a cursor.
    GPESurf copy(primary.Width(), primary.Height(), plain.data(), primary.Stride(), primary.Format());
    GPE emulation;
    if (c.line) {
        const blt_test::Segment on{&primary, {c.area.left, c.area.top}, {c.area.right, c.area.bottom}, 0x07E0};
        blt_test::Segment ref = on;
        ref.dst = &copy;
        EXPECT_TRUE(blt_test::LineHarness::Draw(&device, on));
        EXPECT_TRUE(blt_test::LineHarness::Draw(&emulation, ref));
    } else {
        // An inverting fill: one that ran over a cursor left in place would
        // invert the cursor's pixels, not the scene's.
        blt_test::BltHarness::Run(&device, {.dst = &primary, .dstRect = c.area, .rop4 = 0x5A5A, .solidColor = 0xF81F});
        blt_test::BltHarness::Run(&emulation, {.dst = &copy, .dstRect = c.area, .rop4 = 0x5A5A, .solidColor = 0xF81F});
    }
    board->Board().Find<sim::engine2d::Engine2D>()->Drain();
    std::vector<BYTE> withCursor = plain;
    ApplyCursorBytes(withCursor, primary, shape, x, y);
    EXPECT_EQ(board->Desktop(), withCursor) << "the drawing, with the cursor over it";

    // Taken off, the cursor leaves the drawing: no remnant of what it covered before.
    board->Move(-1, 0);
    EXPECT_EQ(board->Desktop(), plain);
}

INSTANTIATE_TEST_SUITE_P(Drawing, DrawingNearTheCursor,
                         ::testing::Values(DrawCase{"FillOverTheCursor", false, {190, 140, 260, 170}, true},
                                           DrawCase{"FillBesideTheCursor", false, {300, 140, 360, 200}, false},
                                           DrawCase{"LineOverTheCursor", true, {150, 160, 300, 165}, true},
                                           DrawCase{"LineBesideTheCursor", true, {150, 300, 300, 320}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pointer_test
