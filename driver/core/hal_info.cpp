// The HAL information DirectDraw reads at HALInit: the callback tables, the
// video memory, the hardware and kernel capabilities and the list of non-RGB
// formats; and the further tables GetDriverInfo hands out by GUID.
#include "driver/core/hal_info.h"

#include <algorithm>
#include <cstring>

#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"

// DirectDraw pulls the driver's description from here in two stages. HalInitialize fills the
// caller's DDHALINFO, with hardware capabilities first and kernel capabilities after, and points
// it at the static callback tables. One of those pointers is HalGetDriverInfo, which later copies
// out the further tables by GUID. The video memory range kept here is shared by later calls: it is
// read from the first device once, and a zero address means it has not been read yet.
ULONG_PTR gpVidMem;
DWORD HalVideoMemorySize;

namespace {

constexpr DWORD ALL_ONES = 0xFFFFFFFF;

// All three masks are fully set, where the 16-bit entries in the lists have masks that divide a
// 32-bit word without overlap.
constexpr DDHAL_FOURCCFORMAT Video12(char a, char b, char c, char d) {
    return {MakeFourCC(a, b, c, d), 12, ALL_ONES, ALL_ONES, ALL_ONES};
}

constexpr DDHAL_FOURCCFORMAT FormatList[] = {
    {MakeFourCC('Y', 'U', 'Y', 'V'), 16, 0xFF00FF00, 0x00FF0000, 0x000000FF},
    {MakeFourCC('Y', 'U', 'Y', '2'), 16, 0x00FF00FF, 0x0000FF00, 0xFF000000},
    Video12('T', 'V', '0', '1'), Video12('T', 'V', '0', '2'), Video12('Y', 'V', 'U', '9'),
    Video12('W', 'M', 'V', '9'), Video12('M', 'P', 'G', '2'), Video12('M', 'P', 'G', '4'),
    Video12('H', '2', '6', '4'), Video12('A', 'F', 'P', 'L'), Video12('A', 'F', 'P', '1'),
    Video12('A', 'F', 'P', '2'),
};

// RK10 shows YV12 itself and has no newer decoders.
constexpr DDHAL_FOURCCFORMAT FormatListRK10[] = {
    {MakeFourCC('Y', 'U', 'Y', 'V'), 16, 0xFF00FF00, 0x00FF0000, 0x000000FF},
    {MakeFourCC('Y', 'U', 'Y', '2'), 16, 0x00FF00FF, 0x0000FF00, 0xFF000000},
    Video12('Y', 'V', '1', '2'), Video12('T', 'V', '0', '1'), Video12('T', 'V', '0', '2'),
    Video12('Y', 'V', 'U', '9'), Video12('M', 'P', 'G', '2'),
};

// The second value is a bit mask of the filled slots, counted from the first routine: 0x17 sets
// bits 0, 1, 2 and 4, and slot 3 is null. Adding or removing a routine means changing its bit too.
DDHAL_DDCALLBACKS DDCallbacks = {
    sizeof(DDHAL_DDCALLBACKS), 0x17, HalCreateSurface, HalWaitForVerticalBlank, HalCanCreateSurface, nullptr,
    HalGetScanLine,
};

// Same pairing of bits and slots: 0x1CF sets bits 0 to 3 and 6 to 8, leaving out the null slots 4,
// 5 and 9.
DDHAL_DDSURFACECALLBACKS SurfaceCallbacks = {
    sizeof(DDHAL_DDSURFACECALLBACKS), 0x1CF, HalDestroySurface, HalFlip, HalLock, HalUnlock, nullptr, nullptr,
    HalGetFlipStatus, HalUpdateOverlay, HalSetOverlayPosition, nullptr,
};

DDHAL_DDPALETTECALLBACKS PaletteCallbacks = {sizeof(DDHAL_DDPALETTECALLBACKS), 0, nullptr, nullptr};

// 0xD63B sets bits 0, 1, 3, 4, 5, 9, 10, 12, 14 and 15, which are the non-null slots.
const DDHAL_DDVIDEOPORTCALLBACKS VideoPortCallbacks = {
    sizeof(DDHAL_DDVIDEOPORTCALLBACKS), 0xD63B, HalCanCreateVideoPort, HalCreateVideoPort, nullptr,
    HalGetVideoPortBandwidth, TamberGetVideoPortInputFormats, HalGetVideoPortOutputFormats, nullptr, nullptr,
    nullptr, HalGetVideoPortConnectInfo, HalDestroyVideoPort, nullptr, HalUpdateVideoPort, nullptr,
    HalGetVideoSignalStatus, HalColorControl,
};

const DDHAL_DDMISCELLANEOUSCALLBACKS MiscCallbacks = {sizeof(DDHAL_DDMISCELLANEOUSCALLBACKS), 0, nullptr, nullptr};

// The flag is set, the routine slot is empty.
const DDHAL_DDCOLORCONTROLCALLBACKS ColorControlCallbacks = {sizeof(DDHAL_DDCOLORCONTROLCALLBACKS), 1, nullptr,
                                                             nullptr};

constexpr DDVIDEOPORTCAPS PortCaps(DWORD id) {
    return {sizeof(DDVIDEOPORTCAPS), 0x7F, 1024, 1024, 512, id, 0x11C7, 0xF0E, 3, 8, 8, 1, 1, 1, 1, 0, 3, 1, 1};
}
// The index equals the port id, and HalGetDriverInfo answers with the whole array, so a caller
// with room for one record gets port 0 only.
const DDVIDEOPORTCAPS VideoPortCaps[2] = {PortCaps(0), PortCaps(1)};

// BLACKNESS, SRCCOPY, PATCOPY and WHITENESS.
void SetRops(DDCAPS* caps) {
    // One bit per code across 32-bit words: 0xCC (204) lands in word 6, bit 12. Bits are only
    // added, so the caller must have zeroed the record.
    for (DWORD rop : {0x00u, 0xCCu, 0xF0u, 0xFFu}) caps->dwRops[rop / 32] |= 1u << (rop % 32);
}

// Copies as much of the answer as the caller has room for.
void Answer(DDHAL_GETDRIVERINFODATA* pd, const void* data, DWORD size) {
    if (pd->lpvData) std::memcpy(pd->lpvData, data, std::min(pd->dwExpectedSize, size));
    // Reports the full size even when the copy was cut short or there was no buffer, so the caller
    // can tell how much room it needs.
    pd->dwActualSize = size;
    pd->ddRVal = S_OK;
}

}  // namespace

DWORD GuidEquals(const GUID* a, const GUID* b) {
    return std::memcmp(a, b, sizeof(GUID)) == 0 ? 1 : 0;
}

// Returns a static array the caller must not free; `count` may be null.
const DDHAL_FOURCCFORMAT* GetFourCCList(DWORD* count) {
    if (ChipId == CHIP_RK10) {
        if (count) *count = static_cast<DWORD>(std::size(FormatListRK10));
        return FormatListRK10;
    }
    if (count) *count = static_cast<DWORD>(std::size(FormatList));
    return FormatList;
}

void BuildHalInfo(DDHALINFO* lpddhi) {
    std::memset(lpddhi, 0, sizeof(*lpddhi));
    // With no device yet, the size stays 0 and the next call tries again.
    if (gpVidMem == 0 && FirstDevice) {
        ULONG_PTR address = 0;
        ULONG size = 0;
        FirstDevice->GetVirtualVideoMemory(&address, &size);
        RETAILMSG(1, (u"GetVirtualVideoMemory returned addr=0x%08x size=%d\r\n", static_cast<DWORD>(address), size));
        RETAILMSG(1, (u"gpVidMem=%08x\r\n", static_cast<DWORD>(address)));
        gpVidMem = address;
        HalVideoMemorySize = size;
    }
    lpddhi->dwSize = sizeof(DDHALINFO);
    lpddhi->dwFlags = 1;
    lpddhi->lpDDCallbacks = &DDCallbacks;
    lpddhi->lpDDSurfaceCallbacks = &SurfaceCallbacks;
    lpddhi->lpDDPaletteCallbacks = &PaletteCallbacks;
    lpddhi->GetDriverInfo = HalGetDriverInfo;

    DDCAPS& caps = lpddhi->ddCaps;
    caps.dwSize = sizeof(DDCAPS);
    caps.dwVidMemTotal = HalVideoMemorySize;
    caps.dwVidMemFree = HalVideoMemorySize;
    caps.ddsCaps.dwCaps = 0x85FE;
    // Sets the list and its length together, so the two cannot disagree.
    lpddhi->lpdwFourCC = GetFourCCList(&caps.dwNumFourCCCodes);
    caps.dwPalCaps = 0x10;
    caps.dwBltCaps = 0xB;
    caps.dwCKeyCaps = 0x200;
    caps.dwAlphaCaps = 0x89;
    SetRops(&caps);
    caps.dwOverlayCaps = 0x80000245;
    caps.dwMaxVisibleOverlays = 2;
    caps.dwMinOverlayStretch = 1;
    caps.dwMaxOverlayStretch = 64000;
    caps.dwMiscCaps = 0x825;
    caps.dwMaxVideoPorts = 2;
}

void BuildKernelCaps(DDCAPS* caps) {
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = sizeof(DDCAPS);
    caps->ddsCaps.dwCaps = 0x80C0;
    caps->dwBltCaps = 3;
    caps->dwCKeyCaps = 0x200;
    caps->dwAlphaCaps = 0x89;
    SetRops(caps);
}

BOOL HalInitialize(DDHALINFO* lpddhi, BOOL /*reset*/, DWORD /*modeIndex*/) {
    DEBUGMSG(ZONE_ENTER_EXIT, (u"Entering function %s\r\n", u"HALInit"));
    BuildHalInfo(lpddhi);
    // Must follow BuildHalInfo, whose memset clears the whole record, kernel capabilities
    // included.
    BuildKernelCaps(&lpddhi->ddKernelCaps);
    DEBUGMSG(ZONE_ENTER_EXIT, (u"Leaving function %s\r\n", u"HALInit"));
    return TRUE;
}

DWORD HalGetDriverInfo(DDHAL_GETDRIVERINFODATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalGetDriverInfo"));
    // Stands as the answer for an unknown GUID; Answer replaces it on a match.
    pd->ddRVal = DDERR_CURRENTLYNOTAVAIL;
    if (GuidEquals(&pd->guidInfo, &GUID_ColorControlCallbacks))
        Answer(pd, &ColorControlCallbacks, sizeof(ColorControlCallbacks));
    else if (GuidEquals(&pd->guidInfo, &GUID_MiscellaneousCallbacks))
        Answer(pd, &MiscCallbacks, sizeof(MiscCallbacks));
    else if (GuidEquals(&pd->guidInfo, &GUID_VideoPortCallbacks))
        Answer(pd, &VideoPortCallbacks, sizeof(VideoPortCallbacks));
    else if (GuidEquals(&pd->guidInfo, &GUID_VideoPortCaps))
        Answer(pd, VideoPortCaps, sizeof(VideoPortCaps));
    return DDHAL_DRIVER_HANDLED;
}
