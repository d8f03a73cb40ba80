// What DirectDraw learns at HALInit and through GetDriverInfo, read the way
// the runtime reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/core/hal_callbacks.h"
#include "driver/core/tests/hal_fixture.h"
#include "platform/debug.h"

namespace hal_test {
namespace {

constexpr DWORD ALL = 0xFFFFFFFF;

struct FormatRow {
    const char* fourCC;
    DWORD bits, y, u, v;
};

const std::vector<FormatRow> EveryChipButRK10 = {
    {"YUYV", 16, 0xFF00FF00, 0x00FF0000, 0x000000FF}, {"YUY2", 16, 0x00FF00FF, 0x0000FF00, 0xFF000000},
    {"TV01", 12, ALL, ALL, ALL}, {"TV02", 12, ALL, ALL, ALL}, {"YVU9", 12, ALL, ALL, ALL},
    {"WMV9", 12, ALL, ALL, ALL}, {"MPG2", 12, ALL, ALL, ALL}, {"MPG4", 12, ALL, ALL, ALL},
    {"H264", 12, ALL, ALL, ALL}, {"AFPL", 12, ALL, ALL, ALL}, {"AFP1", 12, ALL, ALL, ALL},
    {"AFP2", 12, ALL, ALL, ALL},
};
const std::vector<FormatRow> RK10Formats = {
    {"YUYV", 16, 0xFF00FF00, 0x00FF0000, 0x000000FF}, {"YUY2", 16, 0x00FF00FF, 0x0000FF00, 0xFF000000},
    {"YV12", 12, ALL, ALL, ALL}, {"TV01", 12, ALL, ALL, ALL}, {"TV02", 12, ALL, ALL, ALL},
    {"YVU9", 12, ALL, ALL, ALL}, {"MPG2", 12, ALL, ALL, ALL},
};

std::string FourCCText(DWORD code) {
    return std::string{static_cast<char>(code), static_cast<char>(code >> 8), static_cast<char>(code >> 16),
                       static_cast<char>(code >> 24)};
}

// The four raster operations offered: BLACKNESS, SRCCOPY, PATCOPY, WHITENESS.
void ExpectRops(const DDCAPS& caps) {
    DWORD want[8] = {};
    want[0] = 1u << 0;
    want[6] = 1u << 12;
    want[7] = 1u << 16 | 1u << 31;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(caps.dwRops[i], want[i]) << "ROP word " << 10 + i;
}

class HalInfoPerChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(HalInfoPerChip, CapabilitiesFormatsAndTablesAsDirectDrawReadsThem) {
    HalBoard board({.chip = GetParam().id});
    ASSERT_TRUE(board.Ready());
    const DDHALINFO& info = board.Runtime().HalInfo();
    EXPECT_EQ(info.dwSize, sizeof(DDHALINFO));
    EXPECT_EQ(info.dwFlags, 1u);

    const DDCAPS& caps = info.ddCaps;
    ULONG_PTR base = 0;
    ULONG size = 0;
    board.Device().GetVirtualVideoMemory(&base, &size);
    EXPECT_EQ(caps.dwSize, 128u);
    EXPECT_EQ(caps.dwVidMemTotal, size);
    EXPECT_EQ(caps.dwVidMemFree, size);
    EXPECT_EQ(caps.ddsCaps.dwCaps, 0x85FEu);
    EXPECT_EQ(caps.dwPalCaps, 0x10u);
    EXPECT_EQ(caps.dwBltCaps, 0xBu);
    EXPECT_EQ(caps.dwCKeyCaps, 0x200u);
    EXPECT_EQ(caps.dwAlphaCaps, 0x89u);
    ExpectRops(caps);
    EXPECT_EQ(caps.dwOverlayCaps, 0x80000245u);
    EXPECT_EQ(caps.dwMaxVisibleOverlays, 2u);
    EXPECT_EQ(caps.dwMinOverlayStretch, 1u);
    EXPECT_EQ(caps.dwMaxOverlayStretch, 64000u);
    EXPECT_EQ(caps.dwMiscCaps, 0x825u);
    EXPECT_EQ(caps.dwMaxVideoPorts, 2u);

    const DDCAPS& kernel = info.ddKernelCaps;
    EXPECT_EQ(kernel.dwSize, 128u);
    EXPECT_EQ(kernel.ddsCaps.dwCaps, 0x80C0u);
    EXPECT_EQ(kernel.dwNumFourCCCodes, 0u);
    EXPECT_EQ(kernel.dwBltCaps, 3u);
    EXPECT_EQ(kernel.dwCKeyCaps, 0x200u);
    EXPECT_EQ(kernel.dwAlphaCaps, 0x89u);
    ExpectRops(kernel);
    EXPECT_EQ(kernel.dwVidMemTotal, 0u);

    const std::vector<FormatRow>& want = GetParam().id == CHIP_RK10 ? RK10Formats : EveryChipButRK10;
    ASSERT_EQ(caps.dwNumFourCCCodes, want.size());
    ASSERT_NE(info.lpdwFourCC, nullptr);
    for (size_t i = 0; i < want.size(); ++i) {
        const DDHAL_FOURCCFORMAT& got = info.lpdwFourCC[i];
        SCOPED_TRACE(want[i].fourCC);
        EXPECT_EQ(FourCCText(got.dwFourCC), want[i].fourCC);
        EXPECT_EQ(got.dwBitCount, want[i].bits);
        EXPECT_EQ(got.dwYBitMask, want[i].y);
        EXPECT_EQ(got.dwUBitMask, want[i].u);
        EXPECT_EQ(got.dwVBitMask, want[i].v);
    }

    const DDHAL_DDCALLBACKS* dd = info.lpDDCallbacks;
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->dwSize, sizeof(DDHAL_DDCALLBACKS));
    EXPECT_EQ(dd->dwFlags, 0x17u);
    EXPECT_EQ(dd->CreateSurface, &HalCreateSurface);
    EXPECT_EQ(dd->WaitForVerticalBlank, &HalWaitForVerticalBlank);
    EXPECT_EQ(dd->CanCreateSurface, &HalCanCreateSurface);
    EXPECT_EQ(dd->CreatePalette, nullptr);
    EXPECT_EQ(dd->GetScanLine, &HalGetScanLine);
    const DDHAL_DDSURFACECALLBACKS* surf = info.lpDDSurfaceCallbacks;
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(surf->dwFlags, 0x1CFu);
    EXPECT_EQ(surf->DestroySurface, &HalDestroySurface);
    EXPECT_EQ(surf->Flip, &HalFlip);
    EXPECT_EQ(surf->Lock, &HalLock);
    EXPECT_EQ(surf->Unlock, &HalUnlock);
    EXPECT_EQ(surf->SetColorKey, nullptr);
    EXPECT_EQ(surf->GetBltStatus, nullptr);
    EXPECT_EQ(surf->GetFlipStatus, &HalGetFlipStatus);
    EXPECT_EQ(surf->UpdateOverlay, &HalUpdateOverlay);
    EXPECT_EQ(surf->SetOverlayPosition, &HalSetOverlayPosition);
    EXPECT_EQ(surf->SetPalette, nullptr);
    ASSERT_NE(info.lpDDPaletteCallbacks, nullptr);
    EXPECT_EQ(info.lpDDPaletteCallbacks->dwFlags, 0u);
    EXPECT_EQ(info.lpDDPaletteCallbacks->DestroyPalette, nullptr);
    EXPECT_EQ(info.GetDriverInfo, &HalGetDriverInfo);
}

INSTANTIATE_TEST_SUITE_P(Chips, HalInfoPerChip, ::testing::ValuesIn(Chips), ChipName);

// One GetDriverInfo request: the GUID, how much room the caller has, and how
// many bytes it must receive.
struct InfoCase {
    const char* name;
    GUID guid;
    DWORD expected;
    DWORD copied;
    DWORD actual;
};
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD VP_TABLE = sizeof(DDHAL_DDVIDEOPORTCALLBACKS);
constexpr DWORD MISC_TABLE = sizeof(DDHAL_DDMISCELLANEOUSCALLBACKS);
constexpr DWORD COLOR_TABLE = sizeof(DDHAL_DDCOLORCONTROLCALLBACKS);

const InfoCase InfoCases[] = {
    {"ColorControlBelow", GUID_ColorControlCallbacks, 8, 8, COLOR_TABLE},
    {"ColorControlAt", GUID_ColorControlCallbacks, COLOR_TABLE, COLOR_TABLE, COLOR_TABLE},
    {"ColorControlAbove", GUID_ColorControlCallbacks, 200, COLOR_TABLE, COLOR_TABLE},
    {"MiscBelow", GUID_MiscellaneousCallbacks, 4, 4, MISC_TABLE},
    {"MiscAt", GUID_MiscellaneousCallbacks, MISC_TABLE, MISC_TABLE, MISC_TABLE},
    {"MiscAbove", GUID_MiscellaneousCallbacks, 200, MISC_TABLE, MISC_TABLE},
    {"VideoPortCallbacksBelow", GUID_VideoPortCallbacks, 16, 16, VP_TABLE},
    {"VideoPortCallbacksAt", GUID_VideoPortCallbacks, VP_TABLE, VP_TABLE, VP_TABLE},
    {"VideoPortCallbacksAbove", GUID_VideoPortCallbacks, 400, VP_TABLE, VP_TABLE},
    {"VideoPortCapsOnePort", GUID_VideoPortCaps, 72, 72, 144},
    {"VideoPortCapsBoth", GUID_VideoPortCaps, 144, 144, 144},
    {"VideoPortCapsAbove", GUID_VideoPortCaps, 200, 144, 144},
};

class DriverInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DriverInfo, CopiesWhatFitsAndSaysTheWholeSize) {
    const InfoCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<BYTE> data(512, 0xA5);
    DWORD actual = 0;
    EXPECT_EQ(board.Runtime().GetDriverInfo(c.guid, data.data(), c.expected, &actual), S_OK);
    EXPECT_EQ(actual, c.actual);
    EXPECT_TRUE(std::all_of(data.begin() + c.copied, data.end(), [](BYTE b) { return b == 0xA5; }))
        << "bytes beyond what the caller has room for were written";
    EXPECT_FALSE(std::all_of(data.begin(), data.begin() + c.copied, [](BYTE b) { return b == 0xA5; }));
}

INSTANTIATE_TEST_SUITE_P(Guids, DriverInfo, ::testing::ValuesIn(InfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverInfoAnswers, TablesAndPortCapabilitiesHoldTheirValues) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    DDVIDEOPORTCAPS ports[2] = {};
    DWORD actual = 0;
    ASSERT_EQ(board.Runtime().GetDriverInfo(GUID_VideoPortCaps, ports, sizeof(ports), &actual), S_OK);
    for (DWORD id = 0; id < 2; ++id) {
        const DDVIDEOPORTCAPS& p = ports[id];
        SCOPED_TRACE(id);
        EXPECT_EQ(p.dwSize, 72u);
        EXPECT_EQ(p.dwFlags, 0x7Fu);
        EXPECT_EQ(p.dwMaxWidth, 1024u);
        EXPECT_EQ(p.dwMaxVBIWidth, 1024u);
        EXPECT_EQ(p.dwMaxHeight, 512u);
        EXPECT_EQ(p.dwVideoPortID, id);
        EXPECT_EQ(p.dwCaps, 0x11C7u);
        EXPECT_EQ(p.dwFX, 0xF0Eu);
        EXPECT_EQ(p.dwNumAutoFlipSurfaces, 3u);
        EXPECT_EQ(p.dwAlignVideoPortBoundary, 8u);
        EXPECT_EQ(p.dwAlignVideoPortPrescaleWidth, 8u);
        EXPECT_EQ(p.dwAlignVideoPortCropBoundary, 1u);
        EXPECT_EQ(p.dwAlignVideoPortCropWidth, 1u);
        EXPECT_EQ(p.dwPreshrinkXStep, 1u);
        EXPECT_EQ(p.dwPreshrinkYStep, 1u);
        EXPECT_EQ(p.dwNumVBIAutoFlipSurfaces, 0u);
        EXPECT_EQ(p.dwNumPreferredAutoflip, 3u);
        EXPECT_EQ(p.wNumFilterTapsX, 1u);
        EXPECT_EQ(p.wNumFilterTapsY, 1u);
    }

    DDHAL_DDVIDEOPORTCALLBACKS vp{};
    ASSERT_EQ(board.Runtime().GetDriverInfo(GUID_VideoPortCallbacks, &vp, sizeof(vp), &actual), S_OK);
    EXPECT_EQ(vp.dwFlags, 0xD63Bu);
    EXPECT_EQ(vp.FlipVideoPort, nullptr);
    EXPECT_EQ(vp.GetVideoPortField, nullptr);
    EXPECT_EQ(vp.GetVideoPortLine, nullptr);
    EXPECT_EQ(vp.GetVideoPortFlipStatus, nullptr);
    EXPECT_EQ(vp.WaitForVideoPortSync, nullptr);
    ASSERT_NE(vp.CanCreateVideoPort, nullptr);
    ASSERT_NE(vp.ColorControl, nullptr);

    DDHAL_DDCOLORCONTROLCALLBACKS color{};
    ASSERT_EQ(board.Runtime().GetDriverInfo(GUID_ColorControlCallbacks, &color, sizeof(color), &actual), S_OK);
    EXPECT_EQ(color.dwFlags, 1u);
    EXPECT_EQ(color.ColorControl, nullptr);
    DDHAL_DDMISCELLANEOUSCALLBACKS misc{};
    ASSERT_EQ(board.Runtime().GetDriverInfo(GUID_MiscellaneousCallbacks, &misc, sizeof(misc), &actual), S_OK);
    EXPECT_EQ(misc.dwFlags, 0u);
    EXPECT_EQ(misc.GetAvailDriverMemory, nullptr);
}

TEST(DriverInfoAnswers, UnknownGuidIsNotAvailableAndWritesNothing) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // The video-port GUID with one byte changed.
    GUID other = GUID_VideoPortCaps;
    other.Data4[7] ^= 1;
    std::vector<BYTE> data(64, 0xA5);
    DWORD actual = 1234;
    EXPECT_EQ(board.Runtime().GetDriverInfo(other, data.data(), 64, &actual), DDERR_CURRENTLYNOTAVAIL);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](BYTE b) { return b == 0xA5; }));
}

TEST(HalInit, ASecondCallKeepsTheVideoMemoryItWasGiven) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    const DWORD total = board.Runtime().HalInfo().ddCaps.dwVidMemTotal;
    platform::ClearDebugLog();
    ASSERT_TRUE(board.Runtime().Reinitialise());
    for (const std::string& line : platform::DebugLog())
        EXPECT_EQ(line.find("GetVirtualVideoMemory returned"), std::string::npos) << line;
    EXPECT_EQ(board.Runtime().HalInfo().ddCaps.dwVidMemTotal, total);
    EXPECT_NE(gpVidMem, 0u);
}

}  // namespace
}  // namespace hal_test
