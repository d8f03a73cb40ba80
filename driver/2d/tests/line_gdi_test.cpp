// Lines as a program draws them: MoveToEx and LineTo on the display, clipped
// with SetClipRects, through the graphics subsystem and the DDI line entry
// into the driver loaded by name. The same calls on a memory bitmap of the
// display's format give the class library's emulated lines; the screen must
// hold the same pixels, and the engine must have drawn its lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace {

struct GdiCase {
    const char* name;
    WORD chip;
    // True writes 0 to PCI_AGPMode and false writes 1, so the flag and the registry value run
    // opposite ways.
    bool commandBuffer;
};

class GdiLines : public ::testing::TestWithParam<GdiCase> {};

// Called once for the screen and once for the memory bitmap, so both receive the same calls. It
// makes nine copy-pen lines under a clip, then one unclipped XOR line.
void Draw(HDC dc, int w, int h) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(40, 200, 90));
    SelectObject(dc, pen);
    // At 640 x 480 the rectangles are (0, 0, 312, 480) and (328, 0, 640, 440): a gap of 16 columns
    // and a strip of 40 rows on the right stay undrawn. The centre (300, 240) lies in the left
    // rectangle, so the rays to the right run into the gap.
    const RECT clip[] = {{0, 0, w / 2 - 8, h}, {w / 2 + 8, 0, w, h - 40}};
    SetClipRects(dc, clip, 2);
    const POINT c{w / 2 - 20, h / 2};
    // One ray falls in each octant, so every combination of major axis and signs is drawn.
    const POINT ends[] = {{c.x + 150, c.y + 40}, {c.x + 40, c.y + 150}, {c.x - 40, c.y + 150}, {c.x - 150, c.y + 40},
                          {c.x - 150, c.y - 40}, {c.x - 40, c.y - 150}, {c.x + 40, c.y - 150}, {c.x + 150, c.y - 40}};
    for (const POINT& e : ends) {
        // LineTo moves the current position to its end point, so each ray has to go back to the
        // centre.
        MoveToEx(dc, c.x, c.y, nullptr);
        EXPECT_TRUE(LineTo(dc, e.x, e.y));
    }
    MoveToEx(dc, 0, h - 1, nullptr);
    EXPECT_TRUE(LineTo(dc, w - 1, 0));
    SetClipRects(dc, nullptr, 0);
    // XOR reads the pixels under the line, so a wrong pixel or a late engine line beneath it shows
    // up here too.
    SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, 5, 5, nullptr);
    EXPECT_TRUE(LineTo(dc, w - 5, h / 3));
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, nullptr);
    DeleteObject(pen);
}

TEST_P(GdiLines, ScreenHoldsTheEmulatedLines) {
    const GdiCase& c = GetParam();
    sim::BoardConfig config;
    config.chipId = c.chip;
    config.videoMemory = 8u << 20;
    sim::Board board(config);
    board.Install();
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", 0);  // 640 x 480 x 16
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", c.commandBuffer ? 0 : 1);
    ASSERT_TRUE(gdi::StartDisplay(u"Orvasta.dll", 1, 0));
    HDC screen = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    const int w = GetDeviceCaps(screen, HORZRES), h = GetDeviceCaps(screen, VERTRES);
    HDC reference = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 16, nullptr);
    SelectObject(reference, bitmap);

    sim::engine2d::Engine2D& engine = *board.Find<sim::engine2d::Engine2D>();
    const size_t before = engine.Executed().size();
    Draw(screen, w, h);
    // Finish queued operations before counting them and before the screen's bytes are read.
    engine.Drain();
    // Eight rays and one diagonal make nine. More is allowed, because a line may be drawn once per
    // clip rectangle.
    EXPECT_GE(engine.Executed().size(), before + 9) << "the copy-pen lines are the engine's";
    Draw(reference, w, h);

    const SURFOBJ* drawn = gdi::SurfaceOf(screen);
    const SURFOBJ* emulated = gdi::SurfaceOf(reference);
    ASSERT_TRUE(drawn && emulated);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
        const auto* a = static_cast<const BYTE*>(drawn->pvScan0) + static_cast<ptrdiff_t>(y) * drawn->lDelta;
        const auto* b = static_cast<const BYTE*>(emulated->pvScan0) + static_cast<ptrdiff_t>(y) * emulated->lDelta;
        // Two bytes for each 16-bpp pixel; padding after the visible width is not compared.
        if (std::memcmp(a, b, static_cast<size_t>(w) * 2) != 0) {
            ++wrong;
            ADD_FAILURE() << "row " << y << " differs";
        }
    }
    // The context goes first, because the bitmap is still selected into it.
    DeleteDC(reference);
    DeleteObject(bitmap);
    DeleteDC(screen);
    reinterpret_cast<PFN_DrvDisableSurface>(gdi::DriverEntry(INDEX_DrvDisableSurface))(gdi::Device(0));
}

INSTANTIATE_TEST_SUITE_P(Chips, GdiLines,
                         ::testing::Values(GdiCase{"RK60_Direct", 0x1122, false}, GdiCase{"RK70_CommandRun", 0x5122, true},
                                           GdiCase{"RK80_Direct", 0x7122, false}, GdiCase{"RK80_CommandRun", 0x7122, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
