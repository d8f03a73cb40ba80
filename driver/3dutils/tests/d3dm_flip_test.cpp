// The outside driver's flips: the target surface is what the monitor shows
// from the next vertical blank, a busy display is retried (with one line of
// debug output per busy attempt) until the flip goes through, and
// ShowPrimary brings the desktop back, under software rotation through the
// rotation surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/turned_monitor.h"
#include "driver/3dutils/tests/d3dm_proxy_board.h"
#include "platform/debug.h"
#include "platform/testing/eventually.h"
#include "sim/scanout/scanout.h"

namespace d3dm_test {
namespace {

using sim::scanout::PipePicture;
using sim::scanout::Rgb;

constexpr WORD TEAL = 0x07FF, RED = 0xF800;
constexpr Rgb TEAL_RGB{0, 255, 255}, RED_RGB{255, 0, 0};

PipePicture Shown(ProxyBoard& board) { return board.Board().Find<sim::scanout::Scanout>()->Pipe(0); }

void Fill16(GPESurf* s, WORD value) {
    for (int y = 0; y < s->Height(); ++y) std::fill_n(reinterpret_cast<WORD*>(s->GetPtr(0, y)), s->Width(), value);
}

bool AllPixels(const PipePicture& p, Rgb colour) {
    return p.running && std::all_of(p.pixels.begin(), p.pixels.end(), [&](const Rgb& c) { return c == colour; });
}

size_t BusyLines() {
    const auto log = platform::DebugLog();
    // The log keeps each line without its line end.
    return static_cast<size_t>(std::count(log.begin(), log.end(), std::string("Graphics engine busy")));
}

TEST(ProxyFlip, ShowsTheTargetFromTheNextBlankAndShowPrimaryBringsTheDesktopBack) {
    ProxyBoard board(BoardOptions{.chip = RK70});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* primary = board.Blt().Primary();
    GPESurf* back = board.Surface(proxy, primary->Width(), primary->Height(), primary->Format());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Stride(), primary->Stride());
    Fill16(back, TEAL);
    BltHarness::Scramble(primary, 7);
    sim::DisplayStatus& display = board.Board().Display();
    display.RunFrame();

    const D3DMCallerSurface shown = CallerRecord(primary), target = CallerRecord(back);
    const D3DMFlipRequest flip{&shown, &target};
    EXPECT_EQ(proxy->Flip(&flip), 0u);
    EXPECT_EQ(display.LatchedStart(0), back->OffsetInVideoMemory());
    display.RunFrame();
    const PipePicture flipped = Shown(board);
    EXPECT_EQ(flipped.startAddress, back->OffsetInVideoMemory());
    EXPECT_TRUE(AllPixels(flipped, TEAL_RGB));

    proxy->ShowPrimary();
    display.RunFrame();
    const PipePicture desktop = Shown(board);
    EXPECT_EQ(desktop.startAddress, primary->OffsetInVideoMemory());
    EXPECT_EQ(desktop.At(5, 5), MonitorColour(board.Blt(), *reinterpret_cast<const WORD*>(primary->GetPtr(5, 5)), 16));
}

TEST(ProxyFlip, RetriesWhileTheDisplayIsBusyPrintingEachBusyAttempt) {
    ProxyBoard board(BoardOptions{.chip = RK70});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* primary = board.Blt().Primary();
    GPESurf* back = board.Surface(proxy, primary->Width(), primary->Height(), primary->Format());
    ASSERT_NE(back, nullptr);
    sim::DisplayStatus& display = board.Board().Display();
    display.RunFrame();
    platform::ClearDebugLog();

    // The display reports a flip pending for its next three status reads.
    display.HoldFlipPending(3);
    const D3DMCallerSurface shown = CallerRecord(primary), target = CallerRecord(back);
    const D3DMFlipRequest flip{&shown, &target};
    EXPECT_EQ(proxy->Flip(&flip), 0u);
    EXPECT_EQ(BusyLines(), 3u);
    EXPECT_EQ(display.LatchedStart(0), back->OffsetInVideoMemory());
}

// RK50 at 16 bits turns its desktop in software: its refresh thread copies
// the surface the start address names into the rotation surface.
TEST(ProxyFlip, UnderSoftwareRotationTheFlipAndTheDesktopReachTheMonitorTurned) {
    ProxyBoard board(BoardOptions{.chip = RK50, .mode = Mode640x480x16, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 0u);
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* primary = board.Blt().Primary();
    GPESurf* back = board.Surface(proxy, primary->ScreenWidth(), primary->ScreenHeight(), primary->Format());
    ASSERT_NE(back, nullptr);
    // Flat pictures: the 3D engine filters as it turns them.
    Fill16(back, TEAL);
    Fill16(primary, RED);

    // What the monitor shows once the refresh has copied.
    auto eventually = [&](const auto& holds) {
        return platform::testing::Eventually([&] { return holds(Shown(board)); }, std::chrono::milliseconds(25));
    };
    const D3DMCallerSurface shown = CallerRecord(primary), target = CallerRecord(back);
    const D3DMFlipRequest flip{&shown, &target};
    EXPECT_EQ(proxy->Flip(&flip), 0u);
    EXPECT_TRUE(eventually([&](const PipePicture& p) { return AllPixels(p, TEAL_RGB); }));

    proxy->ShowPrimary();
    EXPECT_TRUE(eventually([&](const PipePicture& p) { return AllPixels(p, RED_RGB); }));
}

}  // namespace
}  // namespace d3dm_test
