// A proxy blit over the software cursor: the cursor is taken off before the
// engine draws and drawn again over the result, so the desktop holds the
// drawing with the cursor on top, and once the cursor moves away nothing of
// what it covered before the drawing comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/2d/tests/pointer_board.h"
#include "driver/3dutils/d3dm_proxy.h"
#include "sim/engine2d/engine2d.h"

namespace {

using namespace pointer_test;

constexpr WORD RK80 = 0x7122;
constexpr WORD FILL = 0xF81F;

// The cursor rule on the desktop's bytes of a 16-bit desktop.
void ApplyCursor(std::vector<BYTE>& desktop, const GPESurf& primary, const Shape& s, int x, int y) {
    for (int my = 0; my < s.cY; ++my)
        for (int mx = 0; mx < s.cX; ++mx) {
            const int px = x - s.hotX + mx, py = y - s.hotY + my;
            if (px < 0 || py < 0 || px >= primary.ScreenWidth() || py >= primary.ScreenHeight()) continue;
            const BYTE andByte = s.And(mx, my) ? 0xFF : 0x00, xorByte = s.Xor(mx, my) ? 0xFF : 0x00;
            BYTE* p = desktop.data() + static_cast<size_t>(py) * static_cast<size_t>(primary.Stride()) +
                      static_cast<size_t>(px * 2);
            for (int b = 0; b < 2; ++b) p[b] = static_cast<BYTE>((p[b] & andByte) ^ xorByte);
        }
}

void FillRect(std::vector<BYTE>& desktop, const GPESurf& primary, RECTL r, WORD value) {
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            BYTE* p = desktop.data() + static_cast<size_t>(y) * static_cast<size_t>(primary.Stride()) +
                      static_cast<size_t>(x * 2);
            p[0] = static_cast<BYTE>(value);
            p[1] = static_cast<BYTE>(value >> 8);
        }
}

TEST(ProxyBlit, OverTheSoftwareCursorTakesItOffAndDrawsItAgainOnTop) {
    // RK80 with keyed video windows: no plane may carry the pointer.
    PointerBoard board(PointerBoardOptions{.chip = RK80});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Escape(PlaneControlEscape, {0, 0, 0, 0, 0, 1, 2}), 1);
    board.PaintScene();
    Tamber& device = board.Device();
    GPESurf& primary = *device.PrimarySurface();
    const Shape shape = FourCombinations(32);
    const int x = 200, y = 150;
    std::vector<BYTE> plain = board.Desktop();
    board.SetShape(shape, x, y);

    D3DMProxy* proxy = nullptr;
    ASSERT_EQ(device.DeviceEscape(CreateD3DMProxyEscape, sizeof proxy, &proxy, 0, nullptr), 1);
    ASSERT_NE(proxy, nullptr);
    D3DMCallerSurface record{};
    record.driverSurface = &primary;
    const RECTL area{180, 140, 260, 170};
    D3DMBltRequest fill{};
    fill.source.fillColor = FILL;
    fill.destination = &record;
    fill.destinationRect = area;
    EXPECT_EQ(proxy->Blt(&fill), 0u);
    board.Board().Find<sim::engine2d::Engine2D>()->Drain();

    FillRect(plain, primary, area, FILL);
    std::vector<BYTE> withCursor = plain;
    ApplyCursor(withCursor, primary, shape, x, y);
    EXPECT_TRUE(board.Desktop() == withCursor) << "the fill, with the cursor over it";
    board.Move(-1, 0);
    EXPECT_TRUE(board.Desktop() == plain) << "the fill, without a remnant of the cursor";
    proxy->DeletingDestructor(1);
}

}  // namespace
