// The pointer over time: hidden and shown again, an empty shape, power off
// and on, an output switch, rotated screens, and shapes the planes and the
// software cursor cannot hold whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/2d/software_cursor.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/pointer_board.h"
#include "driver/2d/tests/turned_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"

namespace pointer_test {
namespace {

constexpr WORD RK10 = 0x3344, RK40 = 0x3343, RK70 = 0x5122, RK80 = 0x7122;
constexpr Rgb ICON_INVERT{0x00, 0xFF, 0xFF};

struct CarrierCase {
    const char* name;
    WORD chip;
    bool software;  // no plane: the software cursor
    std::optional<Rgb> invert;
};
void PrintTo(const CarrierCase& c, std::ostream* os) { *os << c.name; }

const CarrierCase Carriers[] = {
    {"RK80IconPlane", RK80, false, ICON_INVERT},
    {"RK70HardwareCursor", RK70, false, std::nullopt},
    {"RK80SoftwareCursor", RK80, true, std::nullopt},
};

// The board of a case; the software row keys the video windows, so that no
// plane may carry the pointer.
std::unique_ptr<PointerBoard> Start(const CarrierCase& c) {
    auto board = std::make_unique<PointerBoard>(PointerBoardOptions{.chip = c.chip});
    if (board->Ready() && c.software) {
        EXPECT_EQ(board->Escape(PlaneControlEscape, {0, 0, 0, 0, 0, 1, 2}), 1);
        EXPECT_EQ(SwCursorInUse, 1u);
    }
    if (board->Ready()) board->PaintScene();
    return board;
}

class PointerOverTime : public ::testing::TestWithParam<CarrierCase> {};

TEST_P(PointerOverTime, HiddenAtMinusOneAndShownAgainAtTheSavedPosition) {
    const CarrierCase& c = GetParam();
    auto board = Start(c);
    ASSERT_TRUE(board->Ready());
    const PipePicture scene = board->Pipe(0);
    const Shape shape = IBeam(32);
    board->SetShape(shape, 200, 150);
    const PipePicture shown = WithPointer(scene, shape, 200, 150, c.invert);
    ASSERT_EQ(FirstDifference(board->Pipe(0), shown), "");

    board->Move(-1, 77);
    EXPECT_EQ(FirstDifference(board->Pipe(0), scene), "") << "x = -1 hides the pointer";
    EXPECT_EQ(SavedPointer->lastX, 200);
    EXPECT_EQ(SavedPointer->lastY, 150);
    RestorePointerPosition(&board->Device());
    EXPECT_EQ(FirstDifference(board->Pipe(0), shown), "");
}

TEST_P(PointerOverTime, EmptyShapeShowsNothingUntilANewShape) {
    const CarrierCase& c = GetParam();
    auto board = Start(c);
    ASSERT_TRUE(board->Ready());
    const PipePicture scene = board->Pipe(0);
    board->SetShape(Arrow(32), 300, 200);
    board->SetNoShape();
    EXPECT_EQ(FirstDifference(board->Pipe(0), scene), "");
    board->Move(100, 100);
    EXPECT_EQ(FirstDifference(board->Pipe(0), scene), "") << "a move after an empty shape shows nothing";
    const Shape next = FourCombinations(32);
    board->SetShape(next, 120, 90);
    EXPECT_EQ(FirstDifference(board->Pipe(0), WithPointer(scene, next, 120, 90, c.invert)), "");
}

// The plane surfaces start transparent: a move before the first shape shows
// nothing of what video memory held there.
TEST_P(PointerOverTime, MoveBeforeAnyShapeShowsNothing) {
    const CarrierCase& c = GetParam();
    auto board = Start(c);
    ASSERT_TRUE(board->Ready());
    const PipePicture scene = board->Pipe(0);
    board->Move(100, 100);
    EXPECT_EQ(FirstDifference(board->Pipe(0), scene), "");
}

TEST_P(PointerOverTime, PowerOffAndOnShowsThePointerAsBefore) {
    const CarrierCase& c = GetParam();
    auto board = Start(c);
    ASSERT_TRUE(board->Ready());
    const PipePicture scene = board->Pipe(0);
    const Shape shape = FourCombinations(64);
    board->SetShape(shape, 400, 300);
    board->Device().PowerHandler(TRUE);
    board->Device().PowerHandler(FALSE);
    EXPECT_EQ(FirstDifference(board->Pipe(0), WithPointer(scene, shape, 400, 300, c.invert)), "");
}

// A shape larger than the planes and the software cursor's buffers shows its
// top-left 64 x 64 pixels; a shape without width shows nothing.
TEST_P(PointerOverTime, OversizedShapeShowsItsTopLeftAndAShapeWithoutWidthNothing) {
    const CarrierCase& c = GetParam();
    auto board = Start(c);
    ASSERT_TRUE(board->Ready());
    const PipePicture scene = board->Pipe(0);
    const Shape large = FourCombinations(128);
    board->SetShape(large, 250, 200);
    EXPECT_EQ(FirstDifference(board->Pipe(0), WithPointer(scene, large, 250, 200, c.invert)), "");

    Shape narrow{"ZeroBy16", 0, 16, 0, 0, {}, {}};
    board->SetShape(narrow, 250, 200);
    EXPECT_EQ(FirstDifference(board->Pipe(0), scene), "");
}

INSTANTIATE_TEST_SUITE_P(Carriers, PointerOverTime, ::testing::ValuesIn(Carriers),
                         [](const auto& info) { return std::string(info.param.name); });

// The output switch chooses the planes again: from the CRT on IGA1 (icon 1)
// to the panel alone on IGA2 (the hardware cursor), where the pointer shows
// at its place.
TEST(OutputSwitch, PointerFollowsToTheNewOutputsPlane) {
    PointerBoard board({.chip = RK80, .panel = PanelOn(RK80), .displayDevice = CRT_BIT});
    ASSERT_TRUE(board.Ready());
    board.PaintScene();
    const std::optional<PipePicture> crt = board.Shown("CRT");
    ASSERT_TRUE(crt);
    const Shape shape = Arrow(32);
    board.SetShape(shape, 50, 60);
    EXPECT_EQ(FirstDifference(*board.Shown("CRT"), WithPointer(*crt, shape, 50, 60, ICON_INVERT)), "");

    SwitchActiveDevices(LCD_BIT);
    const std::optional<PipePicture> lcd = board.Shown("LCD");
    ASSERT_TRUE(lcd);
    ASSERT_FALSE(board.Shown("CRT"));
    EXPECT_EQ(board.Latch(cursor::CURSOR_CONTROL) & 0x80000001, 0x80000001u) << "the hardware cursor, on IGA2";
    EXPECT_EQ(board.Latch(cursor::ICON1_CONTROL) & 1, 0u);
    // The panel's picture with the pointer taken off is the scene.
    board.Move(-1, 0);
    const PipePicture panelScene = *board.Shown("LCD");
    RestorePointerPosition(CursorPlaneOwner());
    EXPECT_EQ(FirstDifference(*board.Shown("LCD"), WithPointer(panelScene, shape, 50, 60)), "");
}

// The heap full but for what the planes before the failing one need: the
// message, no plane written through a missing surface, and the planes
// handled before it still show the pointer.
void TakeTheHeap(PointerBoard& board, std::vector<GPESurf*>& taken) {
    for (int size = 1 << 20; size >= 256; size /= 2) {
        GPESurf* s = nullptr;
        while (board.Device().AllocSurface(&s, size, 1, gpe8Bpp, GPE_REQUIRE_VIDEO_MEMORY) >= 0 && s) {
            taken.push_back(s);
            s = nullptr;
        }
    }
}

bool Logged(const std::string& text) {
    for (const std::string& line : platform::DebugLog())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(PlaneAllocationFailure, IconFailsAfterTheCursorTheCursorStillShows) {
    // RK10 on the CRT alone has the hardware cursor; split over the panel it
    // adds icon 2, which finds no room.
    PointerBoard board({.chip = RK10, .panel = PanelOn(RK10), .displayDevice = CRT_BIT});
    ASSERT_TRUE(board.Ready());
    board.PaintScene();
    const std::optional<PipePicture> crt = board.Shown("CRT");
    ASSERT_TRUE(crt);
    const Shape shape = FourCombinations(32);
    board.SetShape(shape, 150, 130);
    std::vector<GPESurf*> taken;
    TakeTheHeap(board, taken);

    SwitchActiveDevices(CRT_BIT | LCD_BIT);
    EXPECT_TRUE(Logged("Couldn't allocate HW Icon surface"));
    EXPECT_TRUE(CursorPlanes[2]->enabled);
    EXPECT_EQ(CursorPlanes[2]->surface, nullptr);
    EXPECT_EQ(board.Latch(cursor::ICON2_CONTROL) & 1, 0u);
    EXPECT_EQ(FirstDifference(*board.Shown("CRT"), WithPointer(*crt, shape, 150, 130)), "");
    for (GPESurf* s : taken) delete s;
}

TEST(PlaneAllocationFailure, CursorFailsNothingIsWrittenThroughIt) {
    // RK80 shows icon 1 on the CRT; the panel alone needs the hardware cursor.
    PointerBoard board({.chip = RK80, .panel = PanelOn(RK80), .displayDevice = CRT_BIT});
    ASSERT_TRUE(board.Ready());
    board.SetShape(Arrow(32), 10, 10);
    std::vector<GPESurf*> taken;
    TakeTheHeap(board, taken);
    const std::vector<BYTE> memory = board.VideoMemory();

    SwitchActiveDevices(LCD_BIT);
    EXPECT_TRUE(Logged("Couldn't allocate HW Cursor surface"));
    EXPECT_TRUE(CursorPlanes[0]->enabled);
    EXPECT_EQ(CursorPlanes[0]->surface, nullptr);
    EXPECT_EQ(board.Latch(cursor::CURSOR_CONTROL) & 1, 0u);
    board.Move(20, 20);
    EXPECT_EQ(board.Latch(cursor::CURSOR_CONTROL) & 1, 0u);
    for (GPESurf* s : taken) delete s;
}

// Without room for the private copy of a new shape the planes stay off: no
// stale image is shown and no missing surface is read.
TEST(PointerShapeAllocationFailure, PlanesStayOff) {
    PointerBoard board({.chip = RK70});
    ASSERT_TRUE(board.Ready());
    board.PaintScene();
    const PipePicture scene = board.Pipe(0);
    board.SetShape(Arrow(32), 10, 10);
    std::vector<GPESurf*> taken;
    TakeTheHeap(board, taken);
    // Larger than the copy it replaces: its own copy finds no room.
    board.SetShape(IBeam(64), 100, 100);
    EXPECT_EQ(board.Latch(cursor::CURSOR_CONTROL) & 1, 0u);
    board.Move(120, 110);
    EXPECT_EQ(board.Latch(cursor::CURSOR_CONTROL) & 1, 0u);
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "");
    for (GPESurf* s : taken) delete s;
    // With room again the next shape shows.
    board.SetShape(IBeam(64), 100, 100);
    EXPECT_EQ(FirstDifference(board.Pipe(0), WithPointer(scene, IBeam(64), 100, 100)), "");
}

// The scene of a turned screen as the monitor shows it, with the pointer
// applied at its turned place: the desktop pixel (x, y) lands at TurnedPoint.
PipePicture WithTurnedPointer(PipePicture monitor, const Shape& s, int x, int y, LONG W, LONG H, DWORD rotation,
                              std::optional<Rgb> invert = std::nullopt) {
    for (int my = 0; my < s.cY; ++my)
        for (int mx = 0; mx < s.cX; ++mx) {
            const LONG dx = x - s.hotX + mx, dy = y - s.hotY + my;
            if (dx < 0 || dy < 0 || dx >= W || dy >= H) continue;
            const POINTL m = blt_test::TurnedPoint(W, H, rotation, dx, dy);
            Rgb& pixel = monitor.pixels[static_cast<size_t>(m.y) * monitor.width + static_cast<size_t>(m.x)];
            pixel = ApplyPointer(s.And(mx, my), s.Xor(mx, my), pixel, invert);
        }
    return monitor;
}

struct RotationCase {
    const char* name;
    WORD chip;
    DWORD modeRow, rotation;
    bool software;
    Shape shape;
    int x, y;
    std::optional<Rgb> invert;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

Shape Tall(int cX, int cY) {
    Shape s = FourCombinations(64);
    s.name = "Tall";
    s.cX = cX;
    s.cY = cY;
    s.andBits.resize(static_cast<size_t>(cX * cY));
    s.xorBits.resize(static_cast<size_t>(cX * cY));
    for (int y = 0; y < cY; ++y)
        for (int x = 0; x < cX; ++x) {
            const int band = (x / 3 + y / 5 + (y > cY / 2 ? 1 : 0)) % 4;
            s.andBits[static_cast<size_t>(y * cX + x)] = band & 1 ? 1 : 0;
            s.xorBits[static_cast<size_t>(y * cX + x)] = band & 2 ? 1 : 0;
        }
    s.hotX = 3;
    s.hotY = 7;
    return s;
}

const RotationCase RotationCases[] = {
    {"RK80IconAt180Degrees", RK80, 6, 2, false, FourCombinations(32), 100, 70, ICON_INVERT},
    {"RK80IconAt90Degrees", RK80, 0, 1, false, Tall(32, 48), 200, 300, ICON_INVERT},
    {"RK80IconAt270Degrees", RK80, 0, 3, false, IBeam(64), 5, 6, ICON_INVERT},
    {"RK70CursorAt90Degrees", RK70, 0, 1, false, Tall(16, 64), 3, 630, std::nullopt},
    // The software cursor in the turned frame buffer: shapes taller than wide.
    {"RK40SoftwareAt90Degrees", RK40, 0, 1, true, Tall(16, 48), 100, 200, std::nullopt},
    {"RK40SoftwareAt270Degrees", RK40, 0, 3, true, Tall(16, 48), 470, 5, std::nullopt},
    {"RK40SoftwareAt90DegreesWide", RK40, 0, 1, true, Tall(48, 16), 2, 3, std::nullopt},
    {"RK40SoftwareAt180Degrees", RK40, 0, 2, true, Tall(48, 16), 600, 400, std::nullopt},
};

class RotatedPointer : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotatedPointer, MonitorShowsThePointerAtItsTurnedPlace) {
    const RotationCase& c = GetParam();
    PointerBoard board({.chip = c.chip, .modeRow = c.modeRow, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    if (c.software) SwCursorInUse = 1;
    const PipePicture scene = board.Pipe(0);
    const LONG W = board.Device().ScreenWidth(), H = board.Device().ScreenHeight();
    board.SetShape(c.shape, c.x, c.y);
    EXPECT_EQ(FirstDifference(board.Pipe(0), WithTurnedPointer(scene, c.shape, c.x, c.y, W, H, c.rotation, c.invert)),
              "");
    board.Move(-1, 0);
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "");
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedPointer, ::testing::ValuesIn(RotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RotatedPointer, At180DegreesTheOriginLandsAtTheFarCorner) {
    PointerBoard board({.chip = RK80, .modeRow = 6, .rotation = 2});  // 1024 x 768 x 16
    ASSERT_TRUE(board.Ready());
    Shape s = Arrow(32);
    board.SetShape(s, 0, 0);
    EXPECT_EQ(board.Latch(cursor::ICON1_POSITION), (960u << 16) | 704u);
    EXPECT_EQ(board.Latch(cursor::ICON1_IMAGE_OFFSET), 0u);
}

}  // namespace
}  // namespace pointer_test
