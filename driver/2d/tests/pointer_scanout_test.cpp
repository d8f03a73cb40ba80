// The simulated board's reading of the pointer planes, held against the
// documented layout: control words (bit 0 on, bit 31 IGA2, bits 10-30 the
// image start), position and image offset words (x << 16 | y), the cursor
// image's rows (XOR bytes 0-7, AND bytes 8-15, bit 7 first), its colours of
// 10 bits a component, and the icons' 32-bit images with their key colour.
// The registers are written here directly; the driver only lit the pipe.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "driver/2d/tests/pointer_board.h"

namespace pointer_test {
namespace {

constexpr DWORD IMAGE_START = 0x00A00000;  // 1024-aligned, well above the desktop

void Poke(PointerBoard& b, DWORD offset, DWORD value) { b.Board().Mmio().Poke(offset, value); }

struct CursorPixelCase {
    const char* name;
    bool andBit, xorBit;
    bool fromScreen;  // transparent or inverted
    Rgb colour;       // otherwise
};
void PrintTo(const CursorPixelCase& c, std::ostream* os) { *os << c.name; }

class CursorPixels : public ::testing::TestWithParam<CursorPixelCase> {};

TEST_P(CursorPixels, FollowTheAndAndXorBitsInTheColoursSet) {
    const CursorPixelCase& c = GetParam();
    PointerBoard board({.chip = 0x7122});
    ASSERT_TRUE(board.Ready());
    board.PaintScene();
    const PipePicture scene = board.Pipe(0);
    // Pixel 10 of row 5 carries the bits; every other pixel is transparent.
    BYTE* image = board.Board().VideoMemory() + IMAGE_START;
    for (int row = 0; row < 64; ++row) {
        std::memset(image + row * 16, 0x00, 8);
        std::memset(image + row * 16 + 8, 0xFF, 8);
    }
    const BYTE bit = 0x80 >> (10 % 8);
    if (c.xorBit) image[5 * 16 + 10 / 8] |= bit;
    if (!c.andBit) image[5 * 16 + 8 + 10 / 8] &= static_cast<BYTE>(~bit);
    Poke(board, 0x2DC, 0x3FF00000);  // background: red 1023
    Poke(board, 0x2E0, 0x000FFC00);  // foreground: green 1023
    Poke(board, 0x2D4, (100u << 16) | 50u);
    Poke(board, 0x2D8, (2u << 16) | 1u);  // the image starts 2 columns and 1 row in
    Poke(board, 0x2D0, IMAGE_START | 1);

    const PipePicture got = board.Pipe(0);
    const Rgb before = scene.At(100 + 10 - 2, 50 + 5 - 1);
    const Rgb inverted{static_cast<BYTE>(~before.red), static_cast<BYTE>(~before.green),
                       static_cast<BYTE>(~before.blue)};
    const Rgb want = c.fromScreen ? (c.xorBit ? inverted : before) : c.colour;
    EXPECT_EQ(got.At(108, 54), want);
    PipePicture expected = scene;
    expected.pixels[54 * expected.width + 108] = want;
    EXPECT_EQ(FirstDifference(got, expected), "") << "only the one pixel changes";

    // On IGA2 the plane leaves IGA1's picture alone.
    Poke(board, 0x2D0, IMAGE_START | 0x80000001);
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "");
    Poke(board, 0x2D0, IMAGE_START);
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "") << "bit 0 clear: off";
}

INSTANTIATE_TEST_SUITE_P(Bits, CursorPixels,
                         ::testing::Values(CursorPixelCase{"Transparent", true, false, true, {}},
                                           CursorPixelCase{"Background", false, false, false, {0xFF, 0, 0}},
                                           CursorPixelCase{"Foreground", false, true, false, {0, 0xFF, 0}},
                                           CursorPixelCase{"Inverted", true, true, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IconCase {
    const char* name;
    DWORD control, surface, position, offset, key;
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class IconPlanes : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconPlanes, ShowTheirImageOutsideTheKeyColourClippedAtTheEdge) {
    const IconCase& c = GetParam();
    PointerBoard board({.chip = 0x7122});
    ASSERT_TRUE(board.Ready());
    board.PaintScene();
    const PipePicture scene = board.Pipe(0);
    // Key colour everywhere but column 3 of each row: 0x00RRGGBB by row.
    BYTE* image = board.Board().VideoMemory() + IMAGE_START;
    for (int row = 0; row < 64; ++row) {
        auto* pixels = reinterpret_cast<DWORD*>(image + row * 256);
        for (int x = 0; x < 64; ++x) pixels[x] = 0x80808080;
        pixels[3] = 0x00102000u | static_cast<DWORD>(row);
    }
    Poke(board, c.surface, IMAGE_START);
    Poke(board, c.key, 0x808080);
    Poke(board, c.position, (630u << 16) | 470u);  // only 10 columns and rows fit
    Poke(board, c.offset, 0);
    Poke(board, c.control, 0x06000001);

    PipePicture expected = scene;
    for (int row = 0; row < 10; ++row) expected.pixels[(470 + row) * expected.width + 633] = {0x10, 0x20, BYTE(row)};
    EXPECT_EQ(FirstDifference(board.Pipe(0), expected), "");
    Poke(board, c.control, 0x86000001);
    EXPECT_EQ(FirstDifference(board.Pipe(0), scene), "") << "on IGA2";
}

INSTANTIATE_TEST_SUITE_P(Icons, IconPlanes,
                         ::testing::Values(IconCase{"Icon1", 0x2F0, 0x2F4, 0x2F8, 0x2FC, 0x2EC},
                                           IconCase{"Icon2", 0x260, 0x224, 0x208, 0x20C, 0x270}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pointer_test
