// The library's DDI layer: its table, the device lookup, the escapes it
// answers itself, and how each drawing entry reaches the device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/gpe/tests/recording_device.h"

namespace {

// Copies the bytes out rather than casting the pointer, which avoids alignment and aliasing
// trouble.
uint32_t Pixel32(const GPESurf& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.GetPtr(x, y), 4);
    return v;
}

// Gives each test a fresh 16 x 8, 32-bit device, published through gTestDevice for the library to
// find. The getter and the pointer are globals, so TearDown resets both; otherwise one test's
// registration would steer the device lookup in the next.
class DdiTest : public ::testing::Test {
protected:
    void SetUp() override { gTestDevice = &device; }
    void TearDown() override {
        RegisterGetGPEPerCard(nullptr);
        gTestDevice = nullptr;
    }
    RecordingDevice device{16, 8, gpe32Bpp};
};

// A record one byte short is refused, as is a null one. Every slot's iFunc must equal its
// position, which lets other tests index pdrvfn directly by an INDEX_ constant. The count itself
// is already out of range for GPEDdiEntry.
TEST_F(DdiTest, EnableFillsEveryEntryAndRefusesShortRecords) {
    DRVENABLEDATA data{};
    EXPECT_FALSE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data - 1, &data, nullptr));
    EXPECT_FALSE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, nullptr, nullptr));
    ASSERT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
    ASSERT_EQ(data.c, static_cast<ULONG>(INDEX_DRV_COUNT));
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, i);
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
    }
    EXPECT_EQ(GPEDdiEntry(INDEX_DRV_COUNT), nullptr);
}

GPE* gSecondDevice = nullptr;
// Knows one monitor and returns null for the rest, so the test can tell the getter's answer from a
// fallback to the default device.
GPE* TwoMonitors(int monitor) { return monitor == 1 ? gSecondDevice : nullptr; }

// Without a getter the lookup falls back to the one test device. Once a getter is registered its
// answer is final: monitor 0 gets null, not the default device. Only kGetGPEMonitor still goes
// past the getter.
TEST_F(DdiTest, DeviceComesFromTheGetterExceptForMonitor123) {
    auto enablePdev = LibraryEntry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    EXPECT_EQ(enablePdev(5, nullptr), &device);  // no getter: GetGPE
    RecordingDevice second(4, 4, gpe8Bpp);
    gSecondDevice = &second;
    RegisterGetGPEPerCard(&TwoMonitors);
    DEVINFO info{};
    EXPECT_EQ(enablePdev(1, &info), &second);
    EXPECT_EQ(info.cModes, 1u);
    EXPECT_EQ(enablePdev(0, nullptr), nullptr);
    EXPECT_EQ(enablePdev(kGetGPEMonitor, nullptr), &device);
}

int gHookCalls = 0;
PFN_DrvAlphaBlend gSavedBlend = nullptr;
// Counts the call and forwards it unchanged to the entry saved by the test, so the blend still
// takes place.
BOOL CountingBlend(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* rd, RECTL* rs,
                   BLENDOBJ* b, PVOID extra) {
    ++gHookCalls;
    return gSavedBlend(d, s, c, x, rd, rs, b, extra);
}

TEST_F(DdiTest, AReplacedEntryIsWhatTheSubsystemCalls) {
    // The slot points into the library's live table, so the hook must be stored before
    // GPEEnableDriver is asked for the entries. The saved pointer serves both the forwarding and
    // the restore at the end, without which later blends would still go through the hook.
    PFN* slot = GPEDdiEntry(INDEX_DrvAlphaBlend);
    ASSERT_NE(slot, nullptr);
    gSavedBlend = reinterpret_cast<PFN_DrvAlphaBlend>(*slot);
    *slot = reinterpret_cast<PFN>(&CountingBlend);
    DRVENABLEDATA data{};
    ASSERT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
    GPESurf src(2, 2, gpe32Bpp), dst(2, 2, gpe32Bpp);
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(src, &device);
    RECTL r{0, 0, 2, 2};
    // Constant alpha 255 without per-pixel alpha makes the source fully opaque.
    BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
    auto entry = reinterpret_cast<PFN_DrvAlphaBlend>(data.pdrvfn[INDEX_DrvAlphaBlend].pfn);
    EXPECT_TRUE(entry(&sd, &ss, nullptr, nullptr, &r, &r, &blend, nullptr));
    EXPECT_EQ(gHookCalls, 1);
    // The three device calls show that the hook passed the blend on to the library's own entry.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"BltPrepare", "Blt", "BltComplete"}));
    *slot = reinterpret_cast<PFN>(gSavedBlend);
}

// The library answers get and set of the gamma value itself, which the empty escape list confirms.
// The value reads 1000 until it is set. Everything else must arrive at the device, whose answer,
// 77, comes back unchanged.
TEST_F(DdiTest, GammaEscapesAreTheLibrarysAndTheRestGoToTheDriver) {
    auto escape = LibraryEntry<PFN_DrvEscape>(INDEX_DrvEscape);
    SURFOBJ so = DeviceObject(*device.Primary(), &device);
    DWORD gamma = 0;
    EXPECT_EQ(escape(&so, GETGAMMAVALUE, 0, nullptr, sizeof gamma, &gamma), 1);
    EXPECT_EQ(gamma, 1000u);
    DWORD set = 2200;
    EXPECT_EQ(escape(&so, SETGAMMAVALUE, sizeof set, &set, 0, nullptr), 1);
    EXPECT_EQ(escape(&so, GETGAMMAVALUE, 0, nullptr, sizeof gamma, &gamma), 1);
    EXPECT_EQ(gamma, 2200u);
    SetLastError(0);
    // Two bytes cannot hold the DWORD result, so the call fails with -1 and sets the last error.
    EXPECT_EQ(escape(&so, GETGAMMAVALUE, 0, nullptr, 2, &gamma), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(device.escapes.empty());

    // Even a support query about a gamma escape is the driver's to answer, although the library
    // handles that escape itself.
    DWORD query = GETGAMMAVALUE;
    EXPECT_EQ(escape(&so, QUERYESCSUPPORT, sizeof query, &query, 0, nullptr), 77);
    EXPECT_EQ(escape(&so, 0x7FF03000, 0, nullptr, 0, nullptr), 77);
    EXPECT_EQ(device.escapes, (std::vector<ULONG>{QUERYESCSUPPORT, 0x7FF03000}));
}

TEST_F(DdiTest, PowerContrastAndPaletteReachTheDevice) {
    LibraryEntry<PFN_DrvPowerHandler>(INDEX_DrvPowerHandler)(&device, TRUE);
    LibraryEntry<PFN_DrvPowerHandler>(INDEX_DrvPowerHandler)(&device, FALSE);
    EXPECT_EQ(device.powerCalls, (std::vector<BOOL>{TRUE, FALSE}));
    ULONG value = 0;
    EXPECT_FALSE(LibraryEntry<PFN_DrvContrastControl>(INDEX_DrvContrastControl)(&device, CONTRAST_CMD_GET, &value));

    auto setPalette = LibraryEntry<PFN_DrvSetPalette>(INDEX_DrvSetPalette);
    // Entries 250 to 259 would run past the 256-entry palette, so the library refuses before the
    // device sees any call.
    EXPECT_FALSE(setPalette(&device, GPEDefaultPalette(), 250, 10));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(setPalette(&device, GPEDefaultPalette(), 0, 256));
    ASSERT_EQ(device.palette.size(), 256u);
    // Entry 9 is the last of the low fixed colours, {0xA6, 0xCA, 0xF0}; its blue byte shows that
    // the channels arrive in order.
    EXPECT_EQ(device.palette[9].peBlue, 0xF0);
}

TEST_F(DdiTest, ModeSetDescribesThePrimary) {
    auto enableSurface = LibraryEntry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    DEVINFO info{};
    // The device offers a single mode, number 0, so mode 5 yields no surface.
    EXPECT_EQ(enableSurface(&device, 5, &info), nullptr);
    SURFOBJ* primary = enableSurface(&device, 0, &info);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->dhsurf, device.Primary());
    EXPECT_EQ(primary->pvScan0, device.Primary()->Buffer());
    EXPECT_EQ(primary->sizlBitmap.cx, 16);
    EXPECT_EQ(primary->iBitmapFormat, BMF_32BPP);
    EXPECT_EQ(info.cxScreen, 16u);
    // A 32-bit primary is described by colour masks, so its default palette is of the bit-field
    // kind rather than indexed.
    const GPEPalette* pal = GPEPaletteFromHandle(info.hpalDefault);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->iMode, PAL_BITFIELDS);

    // There is room for two modes, but the return value counts only the one filled in.
    GPEMode modes[2] = {};
    EXPECT_EQ(LibraryEntry<PFN_DrvGetModes>(INDEX_DrvGetModes)(&device, 2, modes), 1u);
    EXPECT_EQ(modes[0].width, 16);
    ULONG masks[4] = {};
    ASSERT_TRUE(LibraryEntry<PFN_DrvGetMasks>(INDEX_DrvGetMasks)(&device, masks));
    EXPECT_EQ(masks[0], 0xFF0000u);
    LibraryEntry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(&device);
}

TEST_F(DdiTest, EachClipRectangleIsPreparedRunAndCompleted) {
    GPESurf& surf = *device.Primary();
    // Cleared first so that any pixel written outside the clip shows up as non-zero in the final
    // scan.
    std::memset(surf.Buffer(), 0, static_cast<size_t>(surf.Stride()) * surf.Height());
    SURFOBJ so = DeviceObject(surf, &device);
    const RECTL rects[2] = {{0, 0, 3, 8}, {10, 2, 20, 4}};
    CLIPOBJ clip{RECTL{0, 0, 16, 8}, DC_COMPLEX, 2, rects};
    // Intersected with the clip list, this target leaves (1,1)-(3,6) and (10,2)-(12,4), right and
    // bottom excluded. Each piece gets its own prepare, blit and complete.
    RECTL target{1, 1, 12, 6};
    BRUSHOBJ solid{0x00ABCDEF, nullptr};
    // Both bytes of 0xF0F0 are the ROP3 that copies the pattern, here the solid brush colour, so
    // no source surface is needed.
    ASSERT_TRUE(LibraryEntry<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&so, nullptr, nullptr, &clip, nullptr, &target,
                                                             nullptr, nullptr, &solid, nullptr, 0xF0F0));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"BltPrepare", "Blt", "BltComplete", "BltPrepare",
                                                      "Blt", "BltComplete"}));
    ASSERT_EQ(device.bltRects.size(), 2u);
    EXPECT_EQ(device.bltRects[0].right, 3);
    EXPECT_EQ(device.bltRects[1].left, 10);
    EXPECT_EQ(device.bltRects[1].right, 12);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool in = (x >= 1 && x < 3 && y >= 1 && y < 6) || (x >= 10 && x < 12 && y >= 2 && y < 4);
            EXPECT_EQ(Pixel32(surf, x, y), in ? 0x00ABCDEFu : 0u) << x << "," << y;
        }
    }
}

// Realising converts the pattern through the translation table into the destination's format, and
// painting then repeats it so that its pixel (0, 0) falls on the brush origin.
TEST_F(DdiTest, RealisedPatternTilesFromTheBrushOrigin) {
    // An 8 x 8 pattern of 8-bit indices whose pixel (x, y) is index y * 8 + x.
    GPESurf pattern(8, 8, gpe8Bpp), dst(12, 10, gpe32Bpp);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) *pattern.GetPtr(x, y) = static_cast<BYTE>(y * 8 + x);
    ULONG table[256];
    // Each index gives a distinct colour with the index in its top and bottom bytes, such as
    // 0x09000009 for 9, so a wrong pixel reveals which pattern cell it came from.
    for (ULONG i = 0; i < 256; ++i) table[i] = 0x01000000u * i + i;
    XLATEOBJ xlo{XO_TABLE, PAL_INDEXED, PAL_BITFIELDS, 256, table, {}, {}};
    SURFOBJ sd = BitmapObject(dst, &device), sp = BitmapObject(pattern, &device);
    // kNoSolidColor marks the brush as patterned, so painting depends on the realised pattern in
    // pvRbrush.
    BRUSHOBJ brush{kNoSolidColor, nullptr};
    ASSERT_TRUE(LibraryEntry<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush)(&brush, &sd, &sp, nullptr, &xlo, 0));
    ASSERT_NE(brush.pvRbrush, nullptr);
    POINTL origin{3, 5};
    CLIPOBJ clip{RECTL{0, 0, 12, 10}, DC_RECT, 0, nullptr};
    ASSERT_TRUE(LibraryEntry<PFN_DrvPaint>(INDEX_DrvPaint)(&sd, &clip, &brush, &origin, R2_COPYPEN));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Adding 16 keeps the operands positive, since % of a negative number is negative in
            // C++. Pixel (0, 0) takes row 11 % 8 = 3 and column 13 % 8 = 5, index 29; pixel (3, 5)
            // takes index 0.
            const ULONG i = static_cast<ULONG>(((y - 5 + 16) % 8) * 8 + (x - 3 + 16) % 8);
            ASSERT_EQ(Pixel32(dst, x, y), table[i]) << x << "," << y;
        }
    }
    // Unrealising must also clear the pointer, so that the brush no longer refers to its old
    // pattern.
    LibraryEntry<PFN_DrvUnrealizeBrush>(INDEX_DrvUnrealizeBrush)(&brush);
    EXPECT_EQ(brush.pvRbrush, nullptr);
}

TEST_F(DdiTest, AlphaBlendMixesSourceOverDestination) {
    GPESurf src(2, 1, gpe32Bpp), dst(2, 1, gpe32Bpp);
    const uint32_t s[2] = {0x00FFFFFF, 0x80800000}, d[2] = {0x00000000, 0x000000FF};
    std::memcpy(src.Buffer(), s, 8);
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(src, &device);
    auto alphaBlend = LibraryEntry<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend);
    RECTL first{0, 0, 1, 1}, second{1, 0, 2, 1};

    std::memcpy(dst.Buffer(), d, 8);
    BLENDOBJ constant{{AC_SRC_OVER, 0, 128, 0}};
    ASSERT_TRUE(alphaBlend(&sd, &ss, nullptr, nullptr, &first, &first, &constant, nullptr));
    // White at constant alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80, in each colour
    // channel; the source's zero top byte stays zero.
    EXPECT_EQ(Pixel32(dst, 0, 0), 0x00808080u);
    BLENDOBJ perPixel{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
    ASSERT_TRUE(alphaBlend(&sd, &ss, nullptr, nullptr, &second, &second, &perPixel, nullptr));
    // The source colour is already multiplied by its alpha, 0x80, so red is added as it stands.
    // The destination's blue is scaled by the remainder: 255 * (255 - 128) / 255 = 127, or 0x7F.
    EXPECT_EQ(Pixel32(dst, 1, 0), 0x8080007Fu);
    ASSERT_EQ(device.bltParms.size(), 2u);
    EXPECT_TRUE(device.bltParms[1].bltFlags & BLT_ALPHABLEND);

    // The second field, the blend flags, must be zero; 2 is refused with an error code.
    BLENDOBJ badFlags{{AC_SRC_OVER, 2, 255, 0}};
    SetLastError(0);
    EXPECT_FALSE(alphaBlend(&sd, &ss, nullptr, nullptr, &first, &first, &badFlags, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DdiTest, GradientIsOneSolidFillPerColumn) {
    GPESurf dst(4, 2, gpe32Bpp);
    SURFOBJ sd = BitmapObject(dst, &device);
    // Vertex colours have 16 bits per channel, so 0xFF00 stands for full intensity, 0xFF in the
    // 8-bit destination.
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {4, 2, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    auto gradient = LibraryEntry<PFN_DrvGradientFill>(INDEX_DrvGradientFill);
    ASSERT_TRUE(gradient(&sd, nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    // The steps divide by width - 1, so the last column reaches the end colour exactly: at x = 1
    // red is 255 * 2 / 3 = 170 (0xAA) and blue 255 / 3 = 85 (0x55).
    const uint32_t want[4] = {0x00FF0000, 0x00AA0055, 0x005500AA, 0x000000FF};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(dst, x, y), want[x]) << x << "," << y;
    // One fill per column, each covering both rows, makes four blits and not eight.
    ASSERT_EQ(device.bltParms.size(), 4u);
    EXPECT_EQ(device.bltParms[2].solidColor, 0x005500AAu);
    EXPECT_EQ(device.bltParms[2].rop4, 0xF0F0u);
    EXPECT_FALSE(gradient(&sd, nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
    // The mesh names vertex 7 while only two are passed, so the call must fail rather than read
    // beyond the array.
    GRADIENT_RECT outside{0, 7};
    EXPECT_FALSE(gradient(&sd, nullptr, nullptr, v, 2, &outside, 1, nullptr, nullptr, GRADIENT_FILL_RECT_V));
}

TEST_F(DdiTest, DeviceBitmapsComeFromTheDevicesAllocation) {
    auto create = LibraryEntry<PFN_DrvCreateDeviceBitmap>(INDEX_DrvCreateDeviceBitmap);
    SURFOBJ* bitmap = create(&device, SIZEL{10, 3}, BMF_16BPP);
    ASSERT_NE(bitmap, nullptr);
    auto* surf = static_cast<GPESurf*>(bitmap->dhsurf);
    EXPECT_EQ(surf->Format(), gpe16Bpp);
    // Ten pixels of two bytes each make 20, already a multiple of four.
    EXPECT_EQ(bitmap->lDelta, 20);
    EXPECT_EQ(bitmap->iType, STYPE_DEVBITMAP);
    LibraryEntry<PFN_DrvDeleteDeviceBitmap>(INDEX_DrvDeleteDeviceBitmap)(bitmap);
    // A bitmap of zero width is refused with null.
    EXPECT_EQ(create(&device, SIZEL{0, 3}, BMF_16BPP), nullptr);
}

}  // namespace
