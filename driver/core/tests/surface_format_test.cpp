// The pixel formats the driver derives from DirectDraw's descriptions.
#include <gtest/gtest.h>

#include <ostream>

#include "driver/core/driver_config.h"
#include "driver/core/surface_format.h"
#include "driver/core/tests/startup_fixture.h"

namespace core_test {
namespace {

constexpr DWORD KEEP = 0xDEADu;  // the caller's pixel format code before the call

struct FormatCase {
    const char* name;
    DWORD flags;
    DWORD bits;
    DWORD fourCC;
    DWORD red, green, blue, alpha;
    HRESULT result;
    DWORD pixelFormat;  // KEEP: left as the caller set it
    EGPEFormat format;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD RGB = DDPF_RGB;
constexpr DWORD RGBA = DDPF_RGB | DDPF_ALPHAPIXELS;
constexpr DWORD FOURCC = DDPF_FOURCC;
constexpr DWORD PAL8 = DDPF_PALETTEINDEXED8;

const FormatCase FormatCases[] = {
    {"Rgb4", RGB, 4, 0, 0, 0, 0, 0, S_OK, 2, gpe4Bpp},
    {"Rgb8", RGB, 8, 0, 0, 0, 0, 0, S_OK, 3, gpe8Bpp},
    {"Palette8", PAL8, 8, 0, 0, 0, 0, 0, S_OK, 3, gpe8Bpp},
    {"Palette4", PAL8, 4, 0, 0, 0, 0, 0, DDERR_UNSUPPORTEDFORMAT, KEEP, gpeUndefined},
    {"NoKnownFlag", DDPF_ALPHAPIXELS, 16, 0, 0xF800, 0x7E0, 0x1F, 0, DDERR_UNSUPPORTEDFORMAT, KEEP, gpeUndefined},
    {"Rgb565", RGB, 16, 0, 0xF800, 0x7E0, 0x1F, 0, S_OK, 4, gpe16Bpp},
    {"Argb1555", RGBA, 16, 0, 0x7C00, 0x3E0, 0x1F, 0x8000, S_OK, 5, gpe16Bpp},
    {"Argb4444", RGBA, 16, 0, 0xF00, 0xF0, 0xF, 0xF000, S_OK, 6, gpe16Bpp},
    {"Rgb555", RGB, 16, 0, 0x7C00, 0x3E0, 0x1F, 0, S_OK, 7, gpe16Bpp},
    {"Rgb555CountedAs15", RGB, 15, 0, 0x7C00, 0x3E0, 0x1F, 0, S_OK, 7, gpe16Bpp},
    // Without DDPF_ALPHAPIXELS the alpha mask is dropped before matching.
    {"Masks1555WithoutAlphaFlag", RGB, 16, 0, 0x7C00, 0x3E0, 0x1F, 0x8000, S_OK, 7, gpe16Bpp},
    {"Rgb16Swapped", RGB, 16, 0, 0x1F, 0x7E0, 0xF800, 0, DDERR_UNSUPPORTEDFORMAT, KEEP, gpeUndefined},
    {"Rgb888", RGB, 24, 0, 0xFF0000, 0xFF00, 0xFF, 0, S_OK, 8, gpe24Bpp},
    {"Bgr888", RGB, 24, 0, 0xFF, 0xFF00, 0xFF0000, 0, DDERR_INVALIDPIXELFORMAT, KEEP, gpeUndefined},
    {"Argb8888", RGBA, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, S_OK, 9, gpe32Bpp},
    {"Xrgb8888", RGB, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0, S_OK, 8, gpe32Bpp},
    {"Masks8888WithoutAlphaFlag", RGB, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, S_OK, 8, gpe32Bpp},
    // Only red is looked at for the alpha-less 32-bit layout.
    {"Xrgb32AnyGreenBlue", RGB, 32, 0, 0xFF0000, 0xF0, 0xF, 0, S_OK, 8, gpe32Bpp},
    {"Xbgr8888", RGB, 32, 0, 0xFF, 0xFF00, 0xFF0000, 0, DDERR_UNSUPPORTEDFORMAT, KEEP, gpeUndefined},
    {"Rgb12", RGB, 12, 0, 0xF00, 0xF0, 0xF, 0, DDERR_UNSUPPORTEDFORMAT, KEEP, gpeUndefined},
    {"Yuyv", FOURCC, 16, MakeFourCC('Y', 'U', 'Y', 'V'), 0, 0, 0, 0, S_OK, 4101, gpe16Bpp},
    {"Yuy2", FOURCC, 16, MakeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, S_OK, 4100, gpe16Bpp},
    {"Yv12", FOURCC, 12, MakeFourCC('Y', 'V', '1', '2'), 0, 0, 0, 0, S_OK, 4102, gpe16Bpp},
    {"Yvu9", FOURCC, 9, MakeFourCC('Y', 'V', 'U', '9'), 0, 0, 0, 0, S_OK, 4096, gpe16Bpp},
    {"Afpl", FOURCC, 0, MakeFourCC('A', 'F', 'P', 'L'), 0, 0, 0, 0, S_OK, 4103, gpe16Bpp},
    {"Afp1", FOURCC, 0, MakeFourCC('A', 'F', 'P', '1'), 0, 0, 0, 0, S_OK, 4103, gpe16Bpp},
    {"Afp2", FOURCC, 0, MakeFourCC('A', 'F', 'P', '2'), 0, 0, 0, 0, S_OK, 4103, gpe16Bpp},
    // Any FourCC is taken as a 16-bit surface; an unknown one keeps the caller's code.
    {"UnknownFourCC", FOURCC, 16, MakeFourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, S_OK, KEEP, gpe16Bpp},
    // RGB wins over a FourCC given with it.
    {"RgbBeforeFourCC", RGB | FOURCC, 16, MakeFourCC('Y', 'U', 'Y', '2'), 0xF800, 0x7E0, 0x1F, 0, S_OK, 4,
     gpe16Bpp},
};

DDPIXELFORMAT PixelFormatOf(const FormatCase& c) {
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), c.flags, c.fourCC, c.bits, c.red, c.green, c.blue, c.alpha};
}

class DetectFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DetectFormatTable, GivesTheFormatAndCodeOfTheDescription) {
    const FormatCase& c = GetParam();
    DDPIXELFORMAT ddpf = PixelFormatOf(c);
    EGPEFormat format = gpeUndefined;
    auto pixelFormat = static_cast<SurfaceFormatCode>(KEEP);
    EXPECT_EQ(DetectFormat(0, &ddpf, &format, &pixelFormat), c.result);
    EXPECT_EQ(static_cast<DWORD>(pixelFormat), c.pixelFormat);
    EXPECT_EQ(format, c.format);
}

// Through the surface description the same formats come out, and every
// failure reaches the caller as DDERR_UNSUPPORTEDFORMAT.
TEST_P(DetectFormatTable, SurfaceDescriptionWithPixelFormatAgrees) {
    const FormatCase& c = GetParam();
    DDSURFACEDESC desc{};
    desc.dwFlags = DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = PixelFormatOf(c);
    EGPEFormat format = gpeUndefined;
    auto pixelFormat = static_cast<SurfaceFormatCode>(KEEP);
    EXPECT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, &pixelFormat, &format),
              c.result < 0 ? DDERR_UNSUPPORTEDFORMAT : S_OK);
    EXPECT_EQ(static_cast<DWORD>(pixelFormat), c.pixelFormat);
    EXPECT_EQ(format, c.format);
}

INSTANTIATE_TEST_SUITE_P(Formats, DetectFormatTable, ::testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetectFormat, ClearsTheCallersAlphaMaskOnlyWithoutTheAlphaFlag) {
    for (const DWORD flags : {RGB, RGBA}) {
        DDPIXELFORMAT ddpf{sizeof ddpf, flags, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
        EGPEFormat format;
        SurfaceFormatCode pixelFormat;
        ASSERT_EQ(DetectFormat(0, &ddpf, &format, &pixelFormat), S_OK);
        EXPECT_EQ(ddpf.dwRGBAlphaBitMask, flags == RGBA ? 0x8000u : 0u) << flags;
    }
}

TEST(PixelFormatFromSurfaceDesc, RejectsMissingPointers) {
    DDSURFACEDESC desc{};
    EGPEFormat format;
    SurfaceFormatCode pixelFormat;
    EXPECT_EQ(TamberGetPixelFormatFromSurfaceDesc(nullptr, &pixelFormat, &format), E_INVALIDARG);
    EXPECT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, nullptr, &format), E_INVALIDARG);
    EXPECT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, &pixelFormat, nullptr), E_INVALIDARG);
}

// Without a pixel format of its own a surface takes the desktop's: the mode's
// before the first mode set, the primary surface's after it, and nothing
// before a device exists.
TEST(PixelFormatFromSurfaceDesc, WithoutOneTakesTheDesktopsFormat) {
    DDSURFACEDESC desc{};
    EGPEFormat format = gpeUndefined;
    SurfaceFormatCode pixelFormat = ddgpePixelFormat_UnknownFormat;
    EXPECT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, &pixelFormat, &format), DDERR_UNSUPPORTEDFORMAT);

    StartedBoard started(BoardFor(0x7122));
    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    DisplayModeNum = 3;  // 800 x 600 at 16 bpp
    ASSERT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, &pixelFormat, &format), S_OK);
    EXPECT_EQ(format, gpe16Bpp);
    EXPECT_EQ(pixelFormat, ddgpePixelFormat_565);

    DisplayModeNum = 2;  // 640 x 480 at 32 bpp
    ASSERT_EQ(device->SetMode(0, nullptr), S_OK);
    DisplayModeNum = 3;  // the primary, not the row, answers now
    ASSERT_EQ(TamberGetPixelFormatFromSurfaceDesc(&desc, &pixelFormat, &format), S_OK);
    EXPECT_EQ(format, gpe32Bpp);
    EXPECT_EQ(pixelFormat, ddgpePixelFormat_8888);
}

}  // namespace
}  // namespace core_test
