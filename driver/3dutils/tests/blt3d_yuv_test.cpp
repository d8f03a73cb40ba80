// YUV sources converted by the 3D engine, held against pixman's reading of
// the same pixels in its own layouts: packed YUY2 on every chip, the 4:2:0
// layouts of the older core (chroma planes on 32-byte boundaries), and RK10's
// video present of a decoded picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/tests/pictures.h"
#include "driver/3dutils/tests/three_d_board.h"

namespace {

using namespace blitter3d_test;
using namespace blt3d_test;

constexpr DWORD SRC_OFFSET = 16u << 20;
constexpr DWORD DST_OFFSET = 20u << 20;
constexpr int CONVERSION_BOUND = 2;  // levels per channel
constexpr int FILTER_BOUND = 4;      // pixman's 7-bit weights against full-range neighbours

void FillRandom(BYTE* at, size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(random());
}

// pixman's a8r8g8b8 reading of a picture in one of its YUV layouts.
Argb ReadYuv(pixman_format_code_t format, int w, int h, std::vector<uint32_t>& bits, int pitch) {
    pixman_image_t* source = pixman_image_create_bits(format, w, h, bits.data(), pitch);
    Argb out = Render(source, w, h);
    pixman_image_unref(source);
    return out;
}

int Worst(const Argb& drawn, const Argb& expected, int w, int h) {
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) worst = std::max(worst, Difference(drawn.At(x, y), expected.At(x, y), 0x00FFFFFF));
    return worst;
}

struct Chip {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const Chip& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " ring" : " direct"); }
std::string Name(const ::testing::TestParamInfo<Chip>& info) {
    return std::string(info.param.chip.name) + (info.param.commandBuffer ? "Ring" : "Direct");
}
bool Older(const ChipCase& chip) { return chip.id == CHIP_RK10 || chip.id == CHIP_RK20; }

class Yuy2Copy : public ::testing::TestWithParam<Chip> {};

// A 40 x 12 YUY2 picture copied 1:1 into 8888. The older core samples
// nearest with filter 1, so it must match pixman's conversion; the newer
// core filters at its (n - 1) / n step, so pixman's bilinear reading of the
// converted picture at that step is the reference there.
TEST_P(Yuy2Copy, ConvertsAsPixmanReadsIt) {
    ThreeDBoard board(GetParam().chip, GetParam().commandBuffer);
    ASSERT_NE(Blitter3DInstance->blt3D, nullptr);
    BYTE* video = board.Board().VideoMemory();
    const int w = 40, h = 12;
    const int pitch = 96;  // the newer core reads rows 48 texels (40 rounded to 16) of 2 bytes apart
    FillRandom(video + SRC_OFFSET, static_cast<size_t>(pitch * h), 11);
    std::vector<uint32_t> bits(static_cast<size_t>(pitch * h / 4));
    std::memcpy(bits.data(), video + SRC_OFFSET, bits.size() * 4);
    const Argb read = ReadYuv(PIXMAN_yuy2, w, h, bits, pitch);

    const Blt3DRect r{0, 0, w, h};
    ASSERT_EQ(Blitter3DInstance->blt3D(board.Device(), SRC_OFFSET, DST_OFFSET, pitch, 1024, FOURCC_YUY2, F8888, w, h,
                                       r, r, 1, 0, 1, 0),
              1u);
    const Argb drawn = Read({video, DST_OFFSET, 1024, F8888, w, h}, 0, 0, w, h);
    if (Older(GetParam().chip)) {
        EXPECT_LE(Worst(drawn, read, w, h), CONVERSION_BOUND);
    } else {
        const Argb expected = Bilinear(read, w, h, (w - 1.0) / w, (h - 1.0) / h, 0.5, 0.5);
        EXPECT_LE(Worst(drawn, expected, w, h), CONVERSION_BOUND + FILTER_BOUND);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, Yuy2Copy,
                         ::testing::Values(Chip{RK10, false}, Chip{RK20, false}, Chip{RK20, true}, Chip{RK50, false},
                                           Chip{RK50, true}, Chip{RK60, true}, Chip{RK70, false}, Chip{RK80, false},
                                           Chip{RK80, true}),
                         Name);

struct PlanarCase {
    const char* name;
    DWORD fourcc;
    bool uFirst;  // the plane after the luma plane is U
};
struct PlanarChip {
    Chip chip;
    PlanarCase layout;
};
void PrintTo(const PlanarChip& c, std::ostream* os) {
    PrintTo(c.chip, os);
    *os << " " << c.layout.name;
}

class PlanarCopy : public ::testing::TestWithParam<PlanarChip> {};

// A 40 x 22 4:2:0 picture with a 40-byte pitch: the luma plane ends 880
// bytes in, so the first chroma plane starts at 896 and the second, 220
// bytes on, at 1120: both need the 32-byte rounding. pixman's YV12 layout
// keeps its planes unrounded, V then U; the test copies the planes into it,
// exchanging them for the U-first layouts.
TEST_P(PlanarCopy, ConvertsWithRoundedChromaPlanes) {
    const PlanarChip& c = GetParam();
    ThreeDBoard board(c.chip.chip, c.chip.commandBuffer);
    ASSERT_NE(Blitter3DInstance->blt3D, nullptr);
    BYTE* video = board.Board().VideoMemory();
    const int w = 40, h = 22, pitch = 40;
    const DWORD lumaBytes = 880, chromaBytes = 220, firstPlane = 896, secondPlane = 1120;
    BYTE* picture = video + SRC_OFFSET;
    FillRandom(picture, secondPlane + chromaBytes, 5);

    std::vector<uint32_t> bits((lumaBytes + 2 * chromaBytes) / 4);
    auto* pixmanBytes = reinterpret_cast<BYTE*>(bits.data());
    std::memcpy(pixmanBytes, picture, lumaBytes);
    const DWORD vPlane = c.layout.uFirst ? secondPlane : firstPlane;
    const DWORD uPlane = c.layout.uFirst ? firstPlane : secondPlane;
    std::memcpy(pixmanBytes + lumaBytes, picture + vPlane, chromaBytes);
    std::memcpy(pixmanBytes + lumaBytes + chromaBytes, picture + uPlane, chromaBytes);
    const Argb read = ReadYuv(PIXMAN_yv12, w, h, bits, pitch);

    const Blt3DRect r{0, 0, w, h};
    ASSERT_EQ(Blitter3DInstance->blt3D(board.Device(), SRC_OFFSET, DST_OFFSET, pitch, 1024, c.layout.fourcc, F8888, w,
                                       h, r, r, 1, 0, 1, 0),
              1u);
    const Argb drawn = Read({video, DST_OFFSET, 1024, F8888, w, h}, 0, 0, w, h);
    EXPECT_LE(Worst(drawn, read, w, h), CONVERSION_BOUND);
}

std::vector<PlanarChip> PlanarCases() {
    const PlanarCase layouts[] = {{"YV12", FOURCC_YV12, false},
                                  {"YVU9", FOURCC_YVU9, true},
                                  {"WMV9", FOURCC_WMV9, true},
                                  {"MPG4", FOURCC_MPG4, true}};
    std::vector<PlanarChip> cases;
    for (Chip chip : {Chip{RK10, false}, Chip{RK20, false}, Chip{RK20, true}})
        for (const PlanarCase& layout : layouts) cases.push_back({chip, layout});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, PlanarCopy, ::testing::ValuesIn(PlanarCases()),
                         [](const auto& info) {
                             return Name({info.param.chip, info.index}) + info.param.layout.name;
                         });

// RK10's present of a 720 x 480 YV12 picture at offset 0 with a 720-byte
// pitch: V plane at 345600, U plane at 432000. The present's triangle
// spreads the picture over (2w - 1) / (2w - 2) texels per pixel and filters,
// so pixman's bilinear reading at that step is the reference. Its last
// column and row sample half a texel past the picture, into the memory that
// follows, where pixman pads: those are left out.
TEST(Present3DVideo, ConvertsADecodedPicture) {
    ThreeDBoard board(RK10, false);
    BYTE* video = board.Board().VideoMemory();
    const int w = 720, h = 480, pitch = 720;
    const DWORD lumaBytes = 345600, chromaBytes = 86400, vPlane = 345600, uPlane = 432000;
    FillRandom(video, uPlane + chromaBytes, 9);
    std::vector<uint32_t> bits((lumaBytes + 2 * chromaBytes) / 4);
    std::memcpy(bits.data(), video, lumaBytes + 2 * chromaBytes);
    ASSERT_EQ(vPlane, lumaBytes);
    ASSERT_EQ(uPlane, lumaBytes + chromaBytes);  // pixman's own layout happens to be the rounded one here
    const Argb read = ReadYuv(PIXMAN_yv12, w, h, bits, pitch);

    constexpr DWORD dst = 8u << 20;
    Present3DVideo(Blitter3DInstance, dst, 0, 4 * pitch, pitch, h, w);
    while (Read3DStatus()) {
    }
    const Argb drawn = Read({video, dst, 4 * pitch, F8888, w, h}, 0, 0, w, h);
    const double step = (2.0 * w - 1) / (2.0 * w - 2);
    const double stepY = (2.0 * h - 1) / (2.0 * h - 2);
    const Argb expected = Bilinear(read, w, h, step, stepY, 0.5, 0.5);
    EXPECT_LE(Worst(drawn, expected, w - 1, h - 1), CONVERSION_BOUND + FILTER_BOUND);
    EXPECT_EQ(board.Engine()->Draws(), 1u);
}

}  // namespace
