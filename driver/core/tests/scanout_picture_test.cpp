// The first picture: the driver loaded by name on a simulated board, its mode
// set by the graphics subsystem, a scene drawn through the DDI, and what the
// monitor receives from the pipe held pixel for pixel against the same scene
// drawn by the class library's emulation into a system-memory bitmap.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/tests/startup_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gpe/color_masks.h"
#include "platform/gpe/pixel.h"
#include "platform/registry.h"
#include "sim/scanout/scanout.h"

namespace core_test {
namespace {

struct PictureCase {
    const char* name;
    WORD chip;
    DWORD row;  // DisplayModeNum
    int width, height, bpp;
    DWORD activeWidth = 0;  // what the monitor receives, when the timing is wider than the mode
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

const PictureCase PictureCases[] = {
    {"RK80_640x480x8", 0x7122, 1, 640, 480, 8},
    {"RK80_800x600x16", 0x7122, 3, 800, 600, 16},
    {"RK80_1024x768x32", 0x7122, 8, 1024, 768, 32},
    {"RK60_1024x768x16", 0x1122, 6, 1024, 768, 16},
    {"RK70_800x600x8", 0x5122, 4, 800, 600, 8},
    {"RK50_800x600x32", 0x3371, 5, 800, 600, 32},
    // Timed with 1368 active pixels; the primary's lines are padded to 1376
    // pixels, so a pipe that steps by the mode's width shears the picture.
    {"RK80_1366x768x8", 0x7122, 97, 1366, 768, 8, 1368},
    {"RK80_1366x768x16", 0x7122, 98, 1366, 768, 16, 1368},
    {"RK80_1366x768x32", 0x7122, 99, 1366, 768, 32, 1368},
    {"RK60_1366x768x16_50Hz", 0x1122, 194, 1366, 768, 16, 1368},
};

// GDI objects of one test, deleted before the DCs.
class Objects {
public:
    ~Objects() {
        for (HGDIOBJ obj : objects_) DeleteObject(obj);
    }
    template <typename H>
    H Keep(H obj) {
        objects_.push_back(obj);
        return obj;
    }

private:
    std::vector<HGDIOBJ> objects_;
};

// Fills, a mono pattern, a colour bitmap copied in, an inverting pattern, an
// overlapping copy of the drawn area onto itself, lines and a framed box,
// spread over the whole w x h screen.
void DrawScene(HDC dc, int w, int h, Objects& objects) {
    SelectObject(dc, objects.Keep(CreateSolidBrush(RGB(0, 0, 160))));
    ASSERT_TRUE(PatBlt(dc, 0, 0, w, h, PATCOPY));
    const COLORREF bands[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0), RGB(255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        SelectObject(dc, objects.Keep(CreateSolidBrush(bands[i])));
        ASSERT_TRUE(PatBlt(dc, i * w / 4, h / 16, w / 5, h / 8, PATCOPY));
    }

    const BYTE checker[8 * 2] = {0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0, 0xF0, 0, 0x0F, 0, 0xAA, 0, 0x55, 0};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
    SelectObject(dc, objects.Keep(CreatePatternBrush(mono)));
    DeleteObject(mono);
    SetTextColor(dc, RGB(255, 0, 255));
    SetBkColor(dc, RGB(0, 255, 255));
    ASSERT_TRUE(PatBlt(dc, w / 8, h / 4, w / 3, h / 5, PATCOPY));

    std::vector<uint32_t> pixels(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = (x * 4) << 16 | (y * 8) << 8 | ((x + y) & 1 ? 0xFF : 0);
    HBITMAP picture = objects.Keep(CreateBitmap(64, 32, 1, 32, pixels.data()));
    HDC source = CreateCompatibleDC(dc);
    SelectObject(source, picture);
    ASSERT_TRUE(BitBlt(dc, w / 2, h / 3, 64, 32, source, 0, 0, SRCCOPY));
    DeleteDC(source);

    SelectObject(dc, objects.Keep(CreateSolidBrush(RGB(255, 255, 255))));
    ASSERT_TRUE(PatBlt(dc, w / 3, h / 6, w / 4, h / 2, PATINVERT));
    // Overlapping, down and to the right: the copy must read ahead of its writes.
    ASSERT_TRUE(BitBlt(dc, w / 8 + 16, h / 4 + 8, w / 2, h / 3, dc, w / 8, h / 4, SRCCOPY));

    SelectObject(dc, objects.Keep(CreatePen(PS_SOLID, 1, RGB(0, 255, 0))));
    MoveToEx(dc, 0, h - 1, nullptr);
    ASSERT_TRUE(LineTo(dc, w - 1, 0));
    MoveToEx(dc, 0, h / 2, nullptr);
    ASSERT_TRUE(LineTo(dc, w - 1, h / 2 + 3));
    SelectObject(dc, objects.Keep(CreatePen(PS_SOLID, 1, RGB(0, 0, 0))));
    SelectObject(dc, objects.Keep(CreateSolidBrush(RGB(128, 128, 128))));
    ASSERT_TRUE(Rectangle(dc, w - w / 4, h - h / 4, w - 8, h - 8));
}

// The 8-bit level a 6-bit DAC entry drives: the palette loses its low two bits.
BYTE DacLevel(BYTE eightBits) {
    const BYTE six = eightBits >> 2;
    return static_cast<BYTE>(six << 2 | six >> 4);
}

// What the monitor should show for one pixel of the reference bitmap.
sim::scanout::Rgb Expected(const SURFOBJ& reference, int bpp, const std::vector<PALETTEENTRY>& palette, int x,
                           int y) {
    const auto* row = static_cast<const BYTE*>(reference.pvScan0) + static_cast<ptrdiff_t>(y) * reference.lDelta;
    const ULONG pixel = gpe_pixel::Read(row, x, bpp);
    if (bpp == 8) {
        const PALETTEENTRY& e = palette[pixel];
        return {DacLevel(e.peRed), DacLevel(e.peGreen), DacLevel(e.peBlue)};
    }
    static const ULONG rgb565[4] = {0xF800, 0x7E0, 0x1F, 0};
    static const ULONG xrgb8888[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    const Argb c = DecodeArgb(pixel, bpp == 16 ? rgb565 : xrgb8888);
    return {c.r, c.g, c.b};
}

class FirstPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FirstPicture, MonitorShowsTheSceneDrawnThroughTheDriver) {
    const PictureCase& c = GetParam();
    sim::Board board(BoardFor(c.chip));
    board.Install();
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", c.row);
    ASSERT_TRUE(gdi::StartDisplay(u"Orvasta.dll", 1, 0));
    HDC screen = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    // The screen is the mode's size, though the primary's lines are padded.
    ASSERT_EQ(GetDeviceCaps(screen, HORZRES), c.width);
    ASSERT_EQ(GetDeviceCaps(screen, VERTRES), c.height);
    ASSERT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bpp);

    HDC reference = CreateCompatibleDC(screen);
    {
        Objects objects;
        SelectObject(reference, objects.Keep(CreateBitmap(c.width, c.height, 1, c.bpp, nullptr)));
        DrawScene(screen, c.width, c.height, objects);
        DrawScene(reference, c.width, c.height, objects);

        // With no other output the chipset DAC is switched on, and it alone is lit.
        const std::vector<sim::scanout::OutputPicture> lit = board.Find<sim::scanout::Scanout>()->LitOutputs();
        ASSERT_EQ(lit.size(), 1u);
        ASSERT_STREQ(lit[0].output, "CRT");
        const sim::scanout::PipePicture& picture = lit[0].picture;
        ASSERT_TRUE(picture.running);
        ASSERT_EQ(picture.width, c.activeWidth ? c.activeWidth : static_cast<DWORD>(c.width));
        ASSERT_EQ(picture.height, static_cast<DWORD>(c.height));
        EXPECT_GT(picture.pixelClockHz, 0.0);
        EXPECT_EQ(picture.pixelsOutsideMemory, 0u);

        const SURFOBJ* drawn = gdi::SurfaceOf(reference);
        ASSERT_NE(drawn, nullptr);
        const std::vector<PALETTEENTRY> palette = gdi::RealisedPalette(0);
        if (c.bpp == 8) {
            ASSERT_EQ(palette.size(), 256u);
        }
        int wrong = 0;
        for (int y = 0; y < c.height && wrong < 5; ++y) {
            for (int x = 0; x < c.width && wrong < 5; ++x) {
                const sim::scanout::Rgb want = Expected(*drawn, c.bpp, palette, x, y);
                const sim::scanout::Rgb got = picture.At(x, y);
                if (got == want) continue;
                ++wrong;
                ADD_FAILURE() << "(" << x << ", " << y << "): monitor " << int(got.red) << "," << int(got.green)
                              << "," << int(got.blue) << ", drawn " << int(want.red) << "," << int(want.green)
                              << "," << int(want.blue);
            }
        }
        DeleteDC(reference);
    }
    DeleteDC(screen);
    // The graphics subsystem keeps its display driver loaded for good, but
    // gives the display surface and its palette back before the process ends.
    reinterpret_cast<PFN_DrvDisableSurface>(gdi::DriverEntry(INDEX_DrvDisableSurface))(gdi::Device(0));
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstPicture, ::testing::ValuesIn(PictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core_test
