// The direct-access windows under hardware rotation, as the board decodes
// them: shared by reference, sixteen at most, and drawing that cannot get one
// fails instead of writing unrotated pixels into turned memory; surfaces
// other than the primary are drawn turned through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/line_harness.h"
#include "driver/2d/tests/turned_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber_surf.h"
#include "platform/debug.h"
#include "platform/gpe/ddi_internal.h"
#include "platform/gpe/pixel.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;
using namespace r2d;
using sim::direct_access::DirectWindows;
using sim::direct_access::WindowState;

DirectWindows& Windows(BltBoard& board) { return *board.Board().Find<DirectWindows>(); }

// The window the board has enabled over `s`, or -1.
int WindowOver(BltBoard& board, const GPESurf* s) {
    // A window is matched by its start offset. Disabled ones are passed over, so a start address
    // left behind in a released window does not count.
    for (unsigned i = 0; i < DIRECT_WINDOW_COUNT; ++i) {
        const WindowState w = Windows(board).Window(i);
        if (w.enabled && w.start == s->OffsetInVideoMemory()) return static_cast<int>(i);
    }
    return -1;
}

// The whole line must match exactly. The log keeps growing, so a test clears it before the call
// whose message it looks for.
bool Logged(const std::string& line) {
    const std::vector<std::string> log = platform::DebugLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

class Windowed : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so window counts and references start from
    // the state after the engine reset and a test need not release what it took.
    BltBoard board{{.chip = RK70, .mode = Mode640x480x16, .rotation = 1, .videoMemory = 8u << 20}};
};

TEST_F(Windowed, SameSurfaceSharesOneWindowUntilItsLastRelease) {
    ASSERT_TRUE(board.Ready());
    Tamber& d = board.Device();
    GPESurf* s = board.VideoSurface(64, 48, gpe16Bpp);
    // The primary already holds a window, so the counts are compared with this starting value and
    // not with 0.
    const DWORD inUse = d.m_directWindowCount;
    EXPECT_EQ(AllocDirectHW(&d, s, 64, 48), 1u);
    EXPECT_EQ(AllocDirectHW(&d, s, 64, 48), 1u);
    EXPECT_EQ(d.m_directWindowCount, inUse + 1);
    const int i = WindowOver(board, s);
    ASSERT_GE(i, 0);
    // Two allocations raised the count of used windows by one and the references of that window to
    // two.
    EXPECT_EQ(d.m_directWindowRefs[i], 2u);
    EXPECT_EQ(FreeDirectHW(&d, s, 0), 1u);
    EXPECT_EQ(WindowOver(board, s), i) << "one reference is left";
    EXPECT_EQ(FreeDirectHW(&d, s, 0), 1u);
    EXPECT_EQ(WindowOver(board, s), -1);
    // The last release must switch the window off in the register as well as in the driver's own
    // records; 0xFFFFFFFF in the surface slot marks it as free, and the slot can then be taken
    // again.
    EXPECT_EQ(board.Latch(DirectWindow(i) + window::CONTROL), 0u);
    EXPECT_EQ(d.m_directWindowSurface[i], 0xFFFFFFFFu);
    EXPECT_EQ(d.m_directWindowCount, inUse);
}

TEST_F(Windowed, ReleasingASurfaceWithoutAWindowChangesNothing) {
    ASSERT_TRUE(board.Ready());
    Tamber& d = board.Device();
    GPESurf* s = board.VideoSurface(64, 48, gpe16Bpp);
    // Copies of the references and of the number of logged register writes, so that the failed
    // release can be shown to touch neither the driver's records nor the hardware.
    const std::vector<DWORD> refs(d.m_directWindowRefs, d.m_directWindowRefs + DIRECT_WINDOW_SLOTS);
    const size_t writes = board.Board().Mmio().Log().Entries().size();
    platform::ClearDebugLog();
    EXPECT_EQ(FreeDirectHW(&d, s, 1), 0u);
    EXPECT_TRUE(Logged("Free Direct HW ---ERROR **********"));
    char second[80];
    // The index printed is 16, one past the last window, which is where a search without a match
    // ends. The format is hexadecimal, so it appears as 10 padded with spaces to eight characters.
    std::snprintf(second, sizeof second, "Free Direct HW ---index=%8X, deBitsOffset=%8X", 16u, s->OffsetInVideoMemory());
    EXPECT_TRUE(Logged(second));
    EXPECT_TRUE(std::equal(refs.begin(), refs.end(), d.m_directWindowRefs));
    EXPECT_EQ(board.Board().Mmio().Log().Entries().size(), writes);
}

// The primary holds one window from the engine reset; fifteen more surfaces
// take the rest, and drawing on a seventeenth fails without touching it.
TEST_F(Windowed, SeventeenthSurfaceGetsNoWindowAndItsDrawingFails) {
    ASSERT_TRUE(board.Ready());
    Tamber& d = board.Device();
    // The loop below depends on this: one window in use plus fifteen makes the sixteen there are.
    // With any other starting count the next surface would not be the first one refused.
    ASSERT_EQ(d.m_directWindowCount, 1u);
    for (int i = 0; i < 15; ++i) {
        GPESurf* s = board.VideoSurface(32, 32, gpe16Bpp);
        ASSERT_EQ(AllocDirectHW(&d, s, 32, 32), 1u) << i;
    }
    GPESurf* last = board.VideoSurface(100, 80, gpe16Bpp);
    platform::ClearDebugLog();
    EXPECT_EQ(AllocDirectHW(&d, last, 100, 80), 0u);
    EXPECT_TRUE(Logged("Error Out of Direct Access Hw!!!!!!!!!!!!!"));

    // Random contents make a stray write visible. The copy covers stride times height, so it
    // includes any padding beside the pixels, while `bytes` keeps pointing at the live memory.
    BltHarness::Scramble(last, 8);
    const auto* bytes = static_cast<const BYTE*>(last->Buffer());
    const std::vector<BYTE> before(bytes, bytes + static_cast<size_t>(last->Stride()) * last->Height());
    // Taken after the refused allocation. If the drawing calls released a window on their failure
    // path without having got one, the references of some other surface would drop and its window
    // could vanish while in use.
    const std::vector<DWORD> refs(d.m_directWindowRefs, d.m_directWindowRefs + DIRECT_WINDOW_SLOTS);
    GPESurf* brush = board.SystemSurface(8, 8, gpe16Bpp);
    BltHarness::Scramble(brush, 1);
    RECTL r{5, 5, 60, 40};
    // The parameters are filled in by hand and the wrapper is called directly, because the test
    // needs its return code. 0xF0F0 is a pattern copy, and kNoSolidColor makes the colour come
    // from the brush surface, whose origin must then be given.
    GPEBltParms fill{};
    fill.pDst = last;
    fill.pBrush = brush;
    fill.prclDst = &r;
    fill.rop4 = 0xF0F0;
    fill.solidColor = kNoSolidColor;
    POINTL origin{0, 0};
    fill.pptlBrush = &origin;
    EXPECT_EQ(d.EmulatedBltWrapper(&fill), E_FAIL);
    EXPECT_FALSE(LineHarness::Draw(&d, {.dst = last, .from = {0, 0}, .to = {90, 70}, .color = 0x1234}));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes)) << "nothing drawn unrotated";
    EXPECT_TRUE(std::equal(refs.begin(), refs.end(), d.m_directWindowRefs)) << "no window freed that was not taken";
}

// What the board reads from the window of a 100 x 50 surface at 16 bpp at
// 0x100000: the pitch and height rounded to 16, the reciprocal of the pitch
// in single precision (scaled by 2^22, or 2^32 on RK80).
struct DecodeCase {
    ChipCase chip;
    DWORD rotation;
    // With 2^22 the reciprocal of 112 is 37449. With 2^32 the single-precision rounding shows: the
    // result is 38347924, where double precision would give 38347922.
    double scale;
};

class WindowDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WindowDecode, BoardReadsTheSurfaceFromTheWindow) {
    const DecodeCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    // Built by hand so that its offset is known. The allocated size is 112 x 64, which is 100 x 50
    // rounded up to multiples of 16, and the stride is 112 x 2 = 224 bytes.
    TamberSurf s(112, 64, 100, 50, FrameBufferBase + 0x100000, 224, 0x100000, gpe16Bpp, nullptr);
    ASSERT_EQ(AllocDirectHW(&board.Device(), &s, 100, 50), 1u);
    const int i = WindowOver(board, &s);
    ASSERT_GE(i, 0);
    const WindowState w = Windows(board).Window(static_cast<unsigned>(i));
    // The rotation code sits above the low three bits: rotation 1 gives 0xB, 2 gives 0x13 and 3
    // gives 0x1B.
    EXPECT_EQ(board.Latch(DirectWindow(i) + window::CONTROL), 3u | c.rotation << 3);
    // The end is exclusive and follows the rounded size: 112 x 64 x 2 is 0x3800, so the window
    // ends at 0x103800.
    EXPECT_EQ(w.end, 0x100000u + 112 * 64 * 2);
    EXPECT_EQ(w.reciprocal, static_cast<DWORD>(static_cast<double>(1.0f / 112.0f) * c.scale));
    EXPECT_TRUE(w.reciprocalMatches);
    EXPECT_EQ(w.bytes, 2u);
    EXPECT_EQ(w.pitch, 112u);
    // A quarter turn makes the columns into rows, so the turned pitch is the rounded height, 64. A
    // half turn keeps the rows as long as they were, 112.
    EXPECT_EQ(w.turnedPitch, c.rotation == 2 ? 112u : 64u);
    // Width and height stay the real 100 x 50, unlike the pitch.
    EXPECT_EQ(w.width, 100u);
    EXPECT_EQ(w.height, 50u);
    EXPECT_TRUE(Windows(board).Faults().Faults().empty());
    EXPECT_EQ(FreeDirectHW(&board.Device(), &s, 1), 1u);
}

INSTANTIATE_TEST_SUITE_P(Chips, WindowDecode,
                         ::testing::Values(DecodeCase{RK70, 1, 4194304.0}, DecodeCase{RK70, 2, 4194304.0},
                                           DecodeCase{RK70, 3, 4194304.0}, DecodeCase{RK80, 1, 4294967296.0}),
                         [](const auto& info) {
                             // The number in the name is the rotation code, not an angle: Degree2
                             // is the half turn.
                             return std::string(info.param.chip.name) + "_Degree" + std::to_string(info.param.rotation);
                         });

// Drawing the engine cannot do on a turned surface other than the primary:
// an emulated brush fill (the engine takes only 8 x 8 brushes), and a line (whose engine coordinates would fit only
// the primary). Both must land turned, as the emulation draws them unrotated.
class TurnedSurfaceDrawing : public ::testing::TestWithParam<DWORD> {};

TEST_P(TurnedSurfaceDrawing, EmulatedDrawingLandsTurned) {
    const DWORD rotation = GetParam();
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .rotation = rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    GPESurf* off = board.VideoSurface(200, 150, gpe16Bpp);
    GPESurf* reference = board.SystemSurface(200, 150, gpe16Bpp);
    GPESurf* brush = board.SystemSurface(16, 16, gpe16Bpp);
    BltHarness::Scramble(brush, 6);
    // Both surfaces start at 0, so pixels outside the fill and the line must match too, and a
    // pixel that lands in the wrong place is found there.
    std::memset(off->Buffer(), 0, static_cast<size_t>(off->Stride()) * off->Height());
    std::memset(reference->Buffer(), 0, static_cast<size_t>(reference->Stride()) * reference->Height());
    const size_t engineBefore = board.Engine()->Executed().size();

    GPE emulation;
    // The same two calls go to the driver and to a plain GPE object, which draws unrotated in
    // system memory. The line crosses the filled block near its lower right corner, at about (109,
    // 63), so the order of the two has to be the same for both.
    for (GPE* device : {static_cast<GPE*>(&board.Device()), &emulation}) {
        GPESurf* dst = device == &emulation ? reference : off;
        BltHarness::Run(device, Blit{.dst = dst, .dstRect = {10, 20, 110, 70}, .brush = brush, .rop4 = 0xF0F0});
        EXPECT_TRUE(LineHarness::Draw(device, {.dst = dst, .from = {3, 140}, .to = {190, 4}, .color = 0x7E0}));
    }
    EXPECT_EQ(board.Engine()->Executed().size(), engineBefore) << "both are the emulation's";
    EXPECT_EQ(WindowOver(board, off), -1) << "the window is released";

    const TurnedSurface turned{off, rotation};
    const BYTE* video = board.Board().VideoMemory();
    int wrong = 0;
    for (LONG y = 0; y < 150 && wrong < 5; ++y)
        for (LONG x = 0; x < 200 && wrong < 5; ++x) {
            DWORD got = 0;
            // Read straight from video memory at the turned offset and not through a window, so
            // the check does not depend on the address translation it is testing.
            std::memcpy(&got, video + turned.Offset(x, y), 2);
            // The reference is not turned, so it is read at plain (x, y).
            const DWORD want = gpe_pixel::Read(reference->GetPtr(0, y), x, 16);
            if (got != want) ADD_FAILURE() << "(" << x << ", " << y << "): 0x" << std::hex << got << " for 0x" << want, ++wrong;
        }
}

INSTANTIATE_TEST_SUITE_P(Rotations, TurnedSurfaceDrawing, ::testing::Values(1u, 2u, 3u),
                         [](const auto& info) { return "Degree" + std::to_string(info.param); });

}  // namespace
