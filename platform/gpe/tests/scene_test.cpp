// The test display driver loaded by name through the graphics-subsystem
// stand-in: a scene drawn with GDI calls lands in the driver's primary, and
// its PNG shows the same pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gpe/tests/test_driver.h"

namespace {

// Runs a test against a freshly loaded driver. Each test calls Start itself, since the display
// mode differs between them, and TearDown undoes whatever Start managed to set up.
class SceneTest : public ::testing::Test {
protected:
    // Returns void because the fatal ASSERT macros can be used only in functions that return
    // nothing.
    void Start(ULONG mode) {
        ASSERT_TRUE(gdi::StartDisplay(u"gpe_test_driver.dll", 1, mode));
        screen = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(screen, nullptr);
    }
    // Also runs after a failed test, so screen may still be null. The display is stopped last,
    // once the handles made on it have been given back.
    void TearDown() override {
        for (HGDIOBJ obj : objects) DeleteObject(obj);
        if (screen) DeleteDC(screen);
        gdi::StopDisplay();
    }
    template <typename H>
    H Keep(H obj) {
        objects.push_back(obj);
        return obj;
    }
    HDC screen = nullptr;
    // DrawScene adds its brushes, pens and bitmap here, so they are freed even when an assertion
    // ends the drawing early.
    std::vector<HGDIOBJ> objects;
};

// Draws the scene every test checks: a blue background, a red and white
// checker brush, a copied 4 x 2 bitmap, a green line and a framed yellow box.
void DrawScene(HDC screen, std::vector<HGDIOBJ>& objects) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    objects.push_back(blue);
    SelectObject(screen, blue);
    // The background has to come first, as it covers the whole screen and would wipe out the other
    // shapes.
    ASSERT_TRUE(PatBlt(screen, 0, 0, kTestWidth, kTestHeight, PATCOPY));

    // Mono checker: 0 bits take the text colour, 1 bits the background colour.
    const BYTE checker[8 * 2] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    // CreateBitmap expects each row padded to 16 bits, so the 0 after each 0xAA or 0x55 is padding
    // and not part of the pattern.
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
    HBRUSH pattern = CreatePatternBrush(mono);
    // The pattern brush does not need the bitmap once it has been created, so only the brush is
    // kept for TearDown.
    DeleteObject(mono);
    objects.push_back(pattern);
    // A mono brush has no colours of its own and takes them from the device context, so both are
    // set before the fill.
    SetTextColor(screen, RGB(255, 0, 0));
    SetBkColor(screen, RGB(255, 255, 255));
    SelectObject(screen, pattern);
    ASSERT_TRUE(PatBlt(screen, 8, 8, 16, 8, PATCOPY));

    // Pixels are 0x00RRGGBB, unlike a COLORREF, which has red in its lowest byte. Expected lists
    // the same eight colours in the same order.
    const uint32_t pixels[8] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF,
                                0x00000000, 0x00808080, 0x00FFFF00, 0x00FF00FF};
    HBITMAP picture = CreateBitmap(4, 2, 1, 32, pixels);
    objects.push_back(picture);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, picture);
    ASSERT_TRUE(BitBlt(screen, 40, 8, 4, 2, memory, 0, 0, SRCCOPY));
    DeleteDC(memory);

    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    objects.push_back(green);
    SelectObject(screen, green);
    // LineTo leaves out its end point, so the line covers x = 2..61 on row 40.
    MoveToEx(screen, 2, 40, nullptr);
    ASSERT_TRUE(LineTo(screen, 62, 40));

    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    objects.push_back(black);
    objects.push_back(yellow);
    SelectObject(screen, black);
    SelectObject(screen, yellow);
    // The right and bottom edges are exclusive, so the black frame lies on columns 30 and 39 and
    // rows 20 and 27, with yellow inside.
    ASSERT_TRUE(Rectangle(screen, 30, 20, 40, 28));
}

// The colour the scene leaves at (x, y).
COLORREF Expected(int x, int y) {
    // Works out the scene from coordinates alone, without asking GDI. The four shapes do not
    // overlap, so the order of the tests below does not matter.
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), white = RGB(255, 255, 255);
    if (x >= 8 && x < 24 && y >= 8 && y < 16) {
        // Row bits 0xAA / 0x55 from the brush origin (0, 0): bit 1 -> white.
        const int bit = ((y % 2) == 0) ? ((x % 2) == 0) : ((x % 2) == 1);
        // With this rule (8, 8) is white and (9, 8) is red, and the next row has them the other
        // way round.
        return bit ? white : red;
    }
    if (x >= 40 && x < 44 && y >= 8 && y < 10) {
        static const COLORREF picture[8] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), white,
                                            RGB(0, 0, 0),   RGB(128, 128, 128), RGB(255, 255, 0), RGB(255, 0, 255)};
        // Two rows of four: screen (41, 9) gives index 1 * 4 + 1 = 5, the grey entry.
        return picture[(y - 8) * 4 + (x - 40)];
    }
    if (y == 40 && x >= 2 && x < 62) return RGB(0, 255, 0);
    if (x >= 30 && x < 40 && y >= 20 && y < 28) {
        const bool edge = x == 30 || x == 39 || y == 20 || y == 27;
        return edge ? RGB(0, 0, 0) : RGB(255, 255, 0);
    }
    return blue;
}

// GetPixel over the whole screen against the scene; `grey` is how the
// picture's 0x808080 reads back in the mode.
void CheckScene(HDC screen, COLORREF grey) {
    // Grey is the one scene colour that may read back differently from how it was drawn, so only
    // that one is replaced.
    for (int y = 0; y < kTestHeight; ++y) {
        for (int x = 0; x < kTestWidth; ++x) {
            const COLORREF want = Expected(x, y) == RGB(128, 128, 128) ? grey : Expected(x, y);
            ASSERT_EQ(GetPixel(screen, x, y), want) << "at (" << x << "," << y << ")";
        }
    }
}

TEST_F(SceneTest, SceneLandsInThePrimaryAndItsPicture) {
    Start(kTestModeRgb32);
    DrawScene(screen, objects);
    const SURFOBJ* primary = gdi::PrimarySurface(0);
    ASSERT_NE(primary, nullptr);
    ASSERT_EQ(primary->iBitmapFormat, BMF_32BPP);
    for (int y = 0; y < kTestHeight; ++y) {
        // lDelta counts bytes, so the row address is worked out on a BYTE pointer before the cast
        // to pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(primary->pvScan0) + y * primary->lDelta);
        for (int x = 0; x < kTestWidth; ++x) {
            const COLORREF c = Expected(x, y);
            // Swaps red and blue from COLORREF order to pixel order: RGB(255, 0, 0) is 0x000000FF
            // and becomes 0x00FF0000.
            const uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            ASSERT_EQ(row[x], want) << "at (" << x << "," << y << ")";
        }
    }

    const std::string path = (std::filesystem::temp_directory_path() / "gpe_scene_test.png").string();
    std::string error;
    ASSERT_TRUE(gdi::WritePng(path, screen, &error)) << error;
    DWORD width = 0, height = 0;
    std::vector<BYTE> rgb;
    ASSERT_TRUE(gdi::ReadRgbPng(path, &width, &height, &rgb, &error)) << error;
    // Removed as soon as it has been read, so a mismatch found by the checks below leaves no file
    // behind.
    std::remove(path.c_str());
    ASSERT_EQ(width, static_cast<DWORD>(kTestWidth));
    ASSERT_EQ(height, static_cast<DWORD>(kTestHeight));
    for (int y = 0; y < kTestHeight; ++y) {
        for (int x = 0; x < kTestWidth; ++x) {
            // The decoded picture is three bytes per pixel, with rows following each other without
            // padding.
            const BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            ASSERT_EQ(MakeRGB(p[0], p[1], p[2]), Expected(x, y)) << "at (" << x << "," << y << ")";
        }
    }
}

TEST_F(SceneTest, SixteenBitModeKeepsTheSceneThroughTheDisplayMasks) {
    Start(kTestModeRgb565);
    DrawScene(screen, objects);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    const SURFOBJ* primary = gdi::PrimarySurface(0);
    // Row 8 is the top row of both the checker and the picture, so this one row gives samples of
    // each.
    const auto* row8 = reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(primary->pvScan0) + 8 * primary->lDelta);
    EXPECT_EQ(row8[40], 0xF800);  // red of the copied picture, in 5-6-5
    EXPECT_EQ(row8[9], 0xF800);   // red of the checker's 0 bits
    EXPECT_EQ(row8[8], 0xFFFF);   // white of its 1 bits
    // Five bits turn 128 into 16, which widens to 16 * 8 + 4 = 132. Six bits turn it into 32,
    // which widens to 32 * 4 + 2 = 130.
    CheckScene(screen, RGB(132, 130, 132));  // 0x80 grey in 5-6-5, widened again
}

TEST_F(SceneTest, EightBitModeRealisesThePaletteAndDrawsIndices) {
    Start(kTestModeIndexed8);
    PALETTEENTRY hardware[256] = {};
    // Reads the palette back from the driver, to compare it below with the one GDI says it
    // realised.
    ASSERT_EQ(ExtEscape(screen, static_cast<int>(kEscReadPalette), 0, nullptr, sizeof hardware,
                        reinterpret_cast<LPSTR>(hardware)), 1);
    const std::vector<PALETTEENTRY> realised = gdi::RealisedPalette(0);
    ASSERT_EQ(realised.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(hardware[i].peRed, realised[i].peRed) << i;
        EXPECT_EQ(hardware[i].peBlue, realised[i].peBlue) << i;
    }
    EXPECT_EQ(hardware[249].peRed, 0xFF);  // a fixed system colour: red
    DrawScene(screen, objects);
    const SURFOBJ* primary = gdi::PrimarySurface(0);
    const BYTE* bits = static_cast<const BYTE*>(primary->pvScan0);
    // Looks a pixel's index up in the realised palette, so the checks test the colour shown and do
    // not depend on which index was picked for it.
    auto entryAt = [&](size_t offset) { return realised[bits[offset]]; };
    EXPECT_EQ(entryAt(0).peBlue, 0xFF);  // the background is an index of pure blue
    EXPECT_EQ(entryAt(0).peRed, 0);
    // Offset 40 * lDelta + 10 is the pixel (10, 40), well inside the line.
    EXPECT_EQ(entryAt(40 * static_cast<size_t>(primary->lDelta) + 10).peGreen, 0xFF);  // the green line
    EXPECT_EQ(entryAt(40 * static_cast<size_t>(primary->lDelta) + 10).peBlue, 0);
    CheckScene(screen, RGB(128, 128, 128));  // every scene colour is a palette entry
}

TEST_F(SceneTest, EscapesReachTheDriverExceptTheLibrarysGammaPair) {
    Start(kTestModeRgb32);
    DWORD code = kEscReadPalette;
    // QUERYESCSUPPORT takes the code in question as its input. It reports 1 for the driver's own
    // escape but 0 for GETGAMMAVALUE, although calling that one directly succeeds and returns
    // 1000.
    EXPECT_EQ(ExtEscape(screen, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr), 1);
    code = GETGAMMAVALUE;
    EXPECT_EQ(ExtEscape(screen, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr), 0);
    DWORD gamma = 0;
    EXPECT_EQ(ExtEscape(screen, GETGAMMAVALUE, 0, nullptr, sizeof gamma, reinterpret_cast<LPSTR>(&gamma)), 1);
    EXPECT_EQ(gamma, 1000u);
    EXPECT_EQ(ExtEscape(screen, 0x7FF00000, 0, nullptr, 0, nullptr), 0);  // unknown to the driver

    // Calls the power entry straight from the driver table with TRUE for off, then reads the state
    // back through an escape to show that the call reached the device.
    auto power = reinterpret_cast<PFN_DrvPowerHandler>(gdi::DriverEntry(INDEX_DrvPowerHandler));
    ASSERT_NE(power, nullptr);
    power(gdi::Device(0), TRUE);
    DWORD off = 0;
    EXPECT_EQ(ExtEscape(screen, static_cast<int>(kEscPowerState), 0, nullptr, sizeof off, reinterpret_cast<LPSTR>(&off)), 1);
    EXPECT_EQ(off, 1u);
}

// Uses no fixture, because it checks the stages that Start performs in one go: loading the driver,
// enabling a device, then setting a mode.
TEST(SceneLoadTest, MissingDriverOrMonitorFailsCleanly) {
    EXPECT_FALSE(gdi::LoadDisplayDriver(u"no_such_driver.dll", 1));
    // A failed load leaves no driver table behind, and the next load can go ahead.
    EXPECT_EQ(gdi::DriverTable(), nullptr);
    // The name works without its .dll ending too.
    ASSERT_TRUE(gdi::LoadDisplayDriver(u"gpe_test_driver", 1));
    EXPECT_FALSE(gdi::EnableDevice(1));  // only one monitor announced
    EXPECT_EQ(CreateDC(u"DISPLAY", nullptr, nullptr, nullptr), nullptr);  // no mode set yet
    EXPECT_TRUE(gdi::EnableDevice(0));
    EXPECT_EQ(gdi::Modes(0).size(), 3u);
    // The device offers three modes and 7 is not one of them, so the request is refused.
    EXPECT_FALSE(gdi::SetDisplayMode(0, 7));
    // There is no TearDown here, so the driver loaded above is released by hand.
    gdi::StopDisplay();
}

}  // namespace
