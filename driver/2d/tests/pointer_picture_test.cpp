// The pointer a user sees: shapes set and moved through the DDI pointer
// entries, on the plane a chip chooses or drawn in software, against the
// scene with the monochrome-pointer rule applied where the pointer lies.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/2d/tests/pointer_board.h"
#include "driver/core/regs/cursor_regs.h"

namespace pointer_test {
namespace {

enum class Carrier { Icon, HardwareCursor, Software };

struct PictureCase {
    const char* name;
    WORD chip;
    bool keyedVideoWindows;  // the plane-control escape keys the video windows first
    Carrier carrier;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// Where an icon plane inverts, it shows the colour its expansion gives.
constexpr Rgb ICON_INVERT_COLOUR{0x00, 0xFF, 0xFF};

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    for (int size : {32, 64})
        for (Shape s : {Arrow(size), IBeam(size), FourCombinations(size), Transparent(size)}) shapes.push_back(s);
    return shapes;
}

struct Position {
    const char* name;
    int x, y;
};
constexpr Position Positions[] = {{"Centre", 320, 240}, {"LeftEdge", 0, 200},   {"RightEdge", 639, 100},
                                  {"TopEdge", 300, 0},  {"BottomEdge", 200, 479}, {"PastLeftAndTop", 2, 3}};

bool AnyPlaneEnabled(PointerBoard& board) {
    for (DWORD control : {cursor::CURSOR_CONTROL, cursor::ICON1_CONTROL, cursor::ICON2_CONTROL})
        if (board.Latch(control) & 1) return true;
    return false;
}

class PointerPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PointerPicture, MonitorShowsTheSceneWithThePointerApplied) {
    const PictureCase& c = GetParam();
    PointerBoard board({.chip = c.chip});
    ASSERT_TRUE(board.Ready());
    if (c.keyedVideoWindows) {
        // Kind 2: key the video windows by colour (key mode 1).
        EXPECT_EQ(board.Escape(PlaneControlEscape, {0, 0, 0, 0, 0, 1, 2}), 1);
    }
    board.PaintScene();
    const std::vector<BYTE> desktop = board.Desktop();
    const PipePicture scene = board.Pipe(0);
    ASSERT_TRUE(scene.running);
    const std::optional<Rgb> invert = c.carrier == Carrier::Icon ? std::optional{ICON_INVERT_COLOUR} : std::nullopt;

    for (const Shape& shape : Shapes())
        for (const Position& at : Positions) {
            SCOPED_TRACE(shape.name + " at " + at.name);
            board.SetShape(shape, at.x, at.y);
            EXPECT_EQ(FirstDifference(board.Pipe(0), WithPointer(scene, shape, at.x, at.y, invert)), "");
            if (c.carrier == Carrier::Software) {
                EXPECT_FALSE(AnyPlaneEnabled(board)) << "the frame buffer alone carries the pointer";
            } else {
                EXPECT_TRUE(AnyPlaneEnabled(board));
                EXPECT_EQ(board.Desktop(), desktop) << "the frame buffer is left alone";
            }
        }

    // Switched off, the pointer leaves the scene as it was.
    board.SetNoShape();
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "");
    EXPECT_EQ(board.Desktop(), desktop);
}

INSTANTIATE_TEST_SUITE_P(Carriers, PointerPicture,
                         ::testing::Values(PictureCase{"RK80IconPlane", 0x7122, false, Carrier::Icon},
                                           PictureCase{"RK70HardwareCursor", 0x5122, false, Carrier::HardwareCursor},
                                           PictureCase{"RK80KeyedVideoWindowsSoftware", 0x7122, true,
                                                       Carrier::Software}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pointer_test
