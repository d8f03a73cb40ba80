// DirectDraw's surface callbacks: whether a surface may exist, making every
// surface of a creation request, and destroying one.
#include <algorithm>
#include <climits>

#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/core/tamber_surf.h"
#include "driver/dxva/decoder_list.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/debug.h"
#include "platform/memory.h"

namespace {

// Pitch, x-pitch and surface size are valid in every description the driver fills.
constexpr DWORD FILLED_DESCRIPTION = DDSD_PITCH | DDSD_XPITCH | DDSD_SURFACESIZE;

constexpr DWORD FOURCC_YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr DWORD FOURCC_YUYV = MakeFourCC('Y', 'U', 'Y', 'V');
constexpr DWORD FOURCC_YV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr DWORD FOURCC_YVU9 = MakeFourCC('Y', 'V', 'U', '9');

bool IsPackedOrProxy(DWORD fourCC) {
    return fourCC == FOURCC_YUY2 || fourCC == FOURCC_YUYV || fourCC == MakeFourCC('A', 'F', 'P', 'L') ||
           fourCC == MakeFourCC('A', 'F', 'P', '1') || fourCC == MakeFourCC('A', 'F', 'P', '2');
}

// Decoder streams: shown through a decode-proxy surface.
bool IsDecoderStream(DWORD fourCC) {
    return fourCC == MakeFourCC('M', 'P', 'G', '2') || fourCC == MakeFourCC('M', 'P', 'G', '4') ||
           fourCC == MakeFourCC('H', '2', '6', '4') || fourCC == MakeFourCC('W', 'M', 'V', '9');
}

void PrintFourCC(const WCHAR* format, DWORD fourCC) {
    // The first character sits in the low byte: 0x32595559 prints as 'Y','U','Y','2'.
    NKDbgPrintfW(format, fourCC, static_cast<WCHAR>(fourCC & 0xFF), static_cast<WCHAR>(fourCC >> 8 & 0xFF),
                 static_cast<WCHAR>(fourCC >> 16 & 0xFF), static_cast<WCHAR>(fourCC >> 24));
}

// The refusal travels in ddRVal. The return value still says the driver handled the call, so
// callers can return this result directly.
DWORD Unsupported(DDHAL_CANCREATESURFACEDATA* pd) {
    RETAILMSG(1, (u"HalCanCreateSurface: Unsupported\r\n"));
    pd->ddRVal = DDERR_UNSUPPORTEDFORMAT;
    return DDHAL_DRIVER_HANDLED;
}

// An overlay's own format: packed and proxy FourCCs at 16 bits, YV12 only on
// RK10, decoder streams as 12-bit proxies; RGB at 8 or 32 bits, or 5-6-5 and
// 5-5-5 at 16. The description's format is rewritten to what will be made.
bool OverlayFormatSupported(DDPIXELFORMAT& ddpf) {
    // `ddpf` refers to the caller's own description, so the bit counts and FourCC written below
    // are seen by the caller after the callback returns.
    if (ddpf.dwFlags & DDPF_FOURCC) {
        PrintFourCC(u"HalCanCreateSurface: FOURCC = %08x ('%c','%c','%c','%c')\r\n", ddpf.dwFourCC);
        if (IsPackedOrProxy(ddpf.dwFourCC)) {
            ddpf.dwRGBBitCount = 16;
            return true;
        }
        if (ddpf.dwFourCC == FOURCC_YV12) {
            if (ChipId != CHIP_RK10) return false;
            ddpf.dwRGBBitCount = 12;
            return true;
        }
        if (IsDecoderStream(ddpf.dwFourCC)) {
            ddpf.dwRGBBitCount = 12;
            // The stream's own code is lost here: an H264 request leaves as YVU9 with 12 bits per
            // pixel.
            ddpf.dwFourCC = FOURCC_YVU9;
            return true;
        }
        return false;
    }
    RETAILMSG(1, (u"HalCanCreateSurface: RGBBitCount = %d\r\n", ddpf.dwRGBBitCount));
    // The colour masks are not looked at for 8 and 32 bits; only the 16-bit layouts need them to
    // be told apart.
    if (ddpf.dwRGBBitCount == 8 || ddpf.dwRGBBitCount == 32) return true;
    if (ddpf.dwRGBBitCount != 16) return false;
    const bool rgb565 = ddpf.dwRBitMask == 0xF800 && ddpf.dwGBitMask == 0x07E0 && ddpf.dwBBitMask == 0x001F;
    const bool rgb555 = ddpf.dwRBitMask == 0x7C00 && ddpf.dwGBitMask == 0x03E0 && ddpf.dwBBitMask == 0x001F;
    return rgb565 || rgb555;
}

// Sizes the allocators take as int: a description's larger sizes stay too
// large for any allocation instead of wrapping.
int ClampToInt(unsigned long long value) {
    // A width of 0xFFFFFFFF becomes 2147483647, where a plain cast would give -1.
    return static_cast<int>(std::min<unsigned long long>(value, INT_MAX));
}

// What the description reports of a new or bound surface. Under hardware
// rotation the size is the rotated picture's, lines padded to 16 pixels.
void Describe(DDSURFACEDESC* desc, const GPESurf* surf, const Tamber* device, DWORD width, DWORD height) {
    desc->dwFlags |= FILLED_DESCRIPTION;
    // The size is worked out in 64 bits so that a large stride times height cannot wrap before it
    // is capped below.
    const unsigned long long bits = static_cast<unsigned long long>(surf->Bpp());
    unsigned long long size = static_cast<unsigned long long>(surf->Stride()) * static_cast<DWORD>(surf->Height());
    if (device->HardwareRotation && device->Rotation != 0)
        size = bits * ((static_cast<unsigned long long>(width) + 15) & ~15ull) / 8 * height;
    // In the rotated case, 1366 x 768 at 32 bits pads the line to 1376 pixels, or 5504 bytes, and
    // gives 4227072 bytes. Only the size follows the rotated picture; the pitch below stays the
    // surface's own stride.
    desc->dwSurfaceSize = static_cast<DWORD>(std::min<unsigned long long>(size, UINT32_MAX));
    desc->lPitch = surf->Stride();
    // Whole bytes from one pixel to the next: 4 at 32 bits, and 1 at 12 bits because the division
    // drops the rest.
    desc->lXPitch = static_cast<LONG>(bits / 8);
}

bool IsProxy(SurfaceFormatCode pixelFormat) {
    return pixelFormat == FORMAT_YVU9_PROXY || pixelFormat == FORMAT_DECODE_PROXY;
}

// An overlay surface holds its chains; they belong to the creating process,
// or to the decoder of a decode proxy.
void TakeChains(TamberSurf* surf, const OverlayChainInfo& chains, SurfaceFormatCode pixelFormat) {
    surf->SetOverlay();
    // OWNER_DECODE_PROXY stands in the owner field in place of a process id. Otherwise the owner
    // is the process that called into the driver, not the one the driver runs in.
    const DWORD owner =
        pixelFormat == FORMAT_DECODE_PROXY ? OWNER_DECODE_PROXY : GetProcessId(GetCallerProcess());
    // Every surface of one creation request that gets here is given the same chain list, each
    // chain under the same index.
    for (DWORD i = 0; i < chains.count; ++i) {
        surf->AddOverlayChain(chains.chains[i], i);
        chains.chains[i]->OwnerProcess = owner;
    }
}

// The chains go with the surface; the decoder that fed them is let go.
void ReleaseSurfaceChains(DDGPESurf* surf) {
    OverlayChainInfo chains{};
    GetSurfaceOverlayChains(&chains, surf, nullptr);
    DWORD afpCode = 0;
    for (DWORD i = 0; i < chains.count; ++i) {
        OverlayChain* chain = chains.chains[i];
        // Read before the chain is released. HalCreateSurface gives all chains of a request the
        // same FourCC, so the last one read stands for them all; with no chains the code stays 0.
        afpCode = chain->FourCC;
        // Surfaces made by one request share their chains, so a chain may be met again when the
        // next of them is destroyed. The flag limits the release to chains still in use.
        if (chain->Flags & CHAIN_IN_USE) ReleaseOverlayChain(chain);
    }
    dxvaReleaseProcess(afpCode);
}

}  // namespace

DWORD HalCanCreateSurface(DDHAL_CANCREATESURFACEDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalCanCreateSurface"));
    DDSURFACEDESC* desc = pd->lpDDSurfaceDesc;
    const DWORD caps = desc->ddsCaps.dwCaps;
    const Tamber* device = FirstDevice;
    // Without a device or a primary the checks that depend on them are skipped, and only the
    // format decides.
    const GPESurf* primary = device ? device->PrimarySurface() : nullptr;
    if ((caps & DDSCAPS_OVERLAY) && primary && primary->Bpp() == 8) return Unsupported(pd);
    if ((caps & DDSCAPS_VIDEOPORT) && device && device->Rotation != 0) return Unsupported(pd);
    // When the caller does not report a different pixel format, the format is not examined and the
    // surface is accepted.
    if (pd->bIsDifferentPixelFormat) {
        RETAILMSG(1, (u"HalCanCreateSurface: different pixel format\r\n"));
        DDPIXELFORMAT& ddpf = desc->ddpfPixelFormat;
        if (caps & DDSCAPS_OVERLAY) {
            RETAILMSG(1, (u"HalCanCreateSurface: Overlay requested\r\n"));
            if (!OverlayFormatSupported(ddpf)) return Unsupported(pd);
        } else {
            RETAILMSG(1, (u"HalCanCreateSurface: non Overlay requested\r\n"));
            // Outside overlays every FourCC format is refused, while RGB formats pass here without
            // a check of depth or masks.
            if (ddpf.dwFlags & DDPF_FOURCC) {
                PrintFourCC(u"HalCanCreateSurface we dont support that: FOURCC = %08x ('%c','%c','%c','%c')\r\n",
                            ddpf.dwFourCC);
                return Unsupported(pd);
            }
        }
    }
    RETAILMSG(1, (u"HalCanCreateSurface: OK\r\n"));
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalCreateSurface(DDHAL_CREATESURFACEDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalCreateSurface"));
    Tamber* device = FirstDevice;
    DDSURFACEDESC* desc = pd->lpDDSurfaceDesc;
    SurfaceFormatCode pixelFormat = ddgpePixelFormat_UnknownFormat;
    EGPEFormat format = gpeUndefined;
    // A missing device is reported as an unsupported format. This early return is also what lets
    // the rest of the function use `device` without testing it.
    SCODE sc = device ? TamberGetPixelFormatFromSurfaceDesc(desc, &pixelFormat, &format) : DDERR_UNSUPPORTEDFORMAT;
    if (sc < 0) {
        RETAILMSG(1, (u"TamberCreateSurface ERROR - DDERR_UNSUPPORTEDFORMAT (0x%08x)\r\n", static_cast<DWORD>(sc)));
        pd->ddRVal = DDERR_UNSUPPORTEDFORMAT;
        return DDHAL_DRIVER_HANDLED;
    }
    // A description without its own width or height takes the screen's.
    const DWORD width = (desc->dwFlags & DDSD_WIDTH) ? desc->dwWidth : static_cast<DWORD>(device->ScreenWidth());
    const DWORD height = (desc->dwFlags & DDSD_HEIGHT) ? desc->dwHeight : static_cast<DWORD>(device->ScreenHeight());
    RETAILMSG(1, (u"Number of surfaces to create: %d\r\n", pd->dwSCnt));
    RETAILMSG(1, (u"Create Surface flags: "));
    DumpDDSCAPS(desc->ddsCaps.dwCaps);

    const bool overlay = desc->ddsCaps.dwCaps & DDSCAPS_OVERLAY;
    OverlayChainInfo chains{};
    if (overlay) {
        // The chains are built once for the whole request, before any surface exists. On failure
        // ddRVal is already set and the chains are already released, so there is nothing to undo
        // here.
        if (!CreateOverlaySurfaceItems(pd, &chains, width, height, pixelFormat, format)) return DDHAL_DRIVER_HANDLED;
        // The code must be in place before the binding below, which looks for the decoder by it.
        for (DWORD i = 0; i < chains.count; ++i) chains.chains[i]->FourCC = desc->ddpfPixelFormat.dwFourCC;
        BindSurfaceChainsToDecoder(&chains);
    }

    // The loop stops at the first failure, and `sc` then carries that error to the end of the
    // function.
    for (DWORD i = 0; i < pd->dwSCnt && sc >= 0; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* lcl = pd->lplpSList[i];
        // A reference into the runtime's record of this one surface. The caps in `desc` belong to
        // the whole request, and changes to them carry over to the following surfaces.
        DWORD& caps = lcl->ddsCaps.dwCaps;
        caps |= desc->ddsCaps.dwCaps & DDSCAPS_VIDEOPORT;
        // A primary and the members of an ordinary flip chain are marked as video memory even
        // before allocation. The buffers of a flipping overlay are left out of this rule.
        if ((caps & DDSCAPS_PRIMARYSURFACE) ||
            (!overlay && (caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER))))
            caps |= DDSCAPS_VIDEOMEMORY;

        // A primary request made while the device has no primary surface yet falls through to the
        // ordinary allocation below.
        auto* primary = static_cast<DDGPESurf*>(device->PrimarySurface());
        if ((caps & DDSCAPS_PRIMARYSURFACE) && primary) {
            // The desktop's own surface: bound, nothing allocated.
            primary->Bind(lcl);
            desc->ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
            Describe(desc, primary, device, width, height);
        } else {
            // An explicit request for system memory skips the video memory attempt altogether.
            bool trySystem = desc->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY;
            if (!trySystem) {
                ULONG offset = 0;
                // A decode proxy lives in system memory and holds the proxy
                // record; its rows are counted in whole 16-line blocks.
                sc = IsProxy(pixelFormat)
                         ? device->AllocSurface(lcl, ClampToInt(width),
                                                ClampToInt((static_cast<unsigned long long>(height) + 15) & ~15ull),
                                                format, pixelFormat, 0)
                         : device->AllocVideoSurface(lcl, ClampToInt(width), ClampToInt(height), format, pixelFormat,
                                                     &offset);
                if (sc >= 0) {
                    auto* surf = static_cast<TamberSurf*>(DDGPESurf::GetDDGPESurf(lcl));
                    desc->ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
                    if (overlay) TakeChains(surf, chains, pixelFormat);
                    // For these formats the video pitch is the width rounded up to 64, so 720
                    // becomes 768. Other formats use the stride of the allocated surface.
                    const bool wideLines = IsProxy(pixelFormat) || pixelFormat == FORMAT_YV12;
                    surf->SetVideoPitch(wideLines ? (width + 63) & ~63u : static_cast<DWORD>(surf->Stride()));
                    surf->SetVideoWidth(width);
                    // The height is kept as requested, not as allocated: a 1080-line proxy is
                    // allocated with 1088 lines but still reports 1080 here.
                    surf->SetVideoHeight(height);
                    Describe(desc, surf, device, width, height);
                    RETAILMSG(1, (u"Created a surface at: 0x%x (%d)\r\n", surf->OffsetInVideoMemory(),
                                  surf->OffsetInVideoMemory()));
                } else {
                    // Only running out of memory leads to a second try in system memory, and only
                    // if the request's caps allow it. Once one surface has been placed in video
                    // memory, `desc` carries DDSCAPS_VIDEOMEMORY, so a later surface of the same
                    // request that does not fit fails instead of moving to system memory.
                    trySystem = sc == E_OUTOFMEMORY &&
                                !(desc->ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_FRONTBUFFER));
                    // Other errors keep their own code; only the out-of-memory case is renamed for
                    // DirectDraw.
                    if (!trySystem && sc == E_OUTOFMEMORY) {
                        sc = DDERR_OUTOFVIDEOMEMORY;
                        RETAILMSG(1, (u"Not attempting system memory allocation!"));
                    }
                }
            }
            if (trySystem) {
                // With DDSD_LPSURFACE the caller supplies the pixels and their pitch, so the
                // memory is wrapped and none is allocated for it.
                sc = (desc->dwFlags & DDSD_LPSURFACE)
                         ? device->WrapSurface(lcl, ClampToInt(width), ClampToInt(height), format, pixelFormat,
                                               desc->lpSurface, desc->lPitch)
                         : device->AllocSurface(lcl, ClampToInt(width), ClampToInt(height), format, pixelFormat, 0);
                if (sc >= 0) {
                    caps |= DDSCAPS_SYSTEMMEMORY;
                    Describe(desc, DDGPESurf::GetDDGPESurf(lcl), device, width, height);
                }
            }
        }
        // Must come before the colour keys, since a failed allocation leaves no new surface to put
        // them on.
        if (sc < 0) break;
        DDGPESurf* surf = DDGPESurf::GetDDGPESurf(lcl);
        // Each surface of the request gets the same destination key range, the bound primary
        // included.
        surf->SetColorKeyLow(desc->ddckCKDestBlt.dwColorSpaceLowValue);
        surf->SetColorKeyHigh(desc->ddckCKDestBlt.dwColorSpaceHighValue);
    }

    if (sc >= 0) {
        pd->ddRVal = S_OK;
    } else {
        // What earlier records got stays made: the runtime destroys it.
        RETAILMSG(1, (u"Failed to create surface, sc=0x%08x\r\n", static_cast<DWORD>(sc)));
        // The list is empty unless an overlay was requested, so for other surfaces this loop does
        // nothing.
        for (DWORD i = 0; i < chains.count; ++i)
            if (chains.chains[i]->Flags & CHAIN_IN_USE) ReleaseOverlayChain(chains.chains[i]);
        pd->ddRVal = sc;
    }
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"HalCreateSurface"));
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalDestroySurface(DDHAL_DESTROYSURFACEDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalDestroySurface"));
    Tamber* device = FirstDevice;
    DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pd->lpDDSurface);
    if (surf) {
        // The counterpart of Bind in HalCreateSurface: the desktop's surface belongs to the
        // device, so it is only detached from the record and lives on.
        if (device && surf == device->PrimarySurface()) {
            surf->Unbind();
        } else if (device) {
            // The chains are found through the surface, so they must be released before
            // FreeSurface destroys it.
            if (surf->IsOverlay()) ReleaseSurfaceChains(surf);
            // Through the class library, which also forgets it as a flip target;
            // the surface's destructor gives its memory back.
            device->FreeSurface(pd->lpDDSurface);
        } else {
            // Without a device there is no class library object to go through, so the surface is
            // deleted directly.
            delete surf;
        }
    }
    // Destruction reports success in every case, also for a record that has no driver surface.
    pd->ddRVal = S_OK;
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"HalDestroySurface"));
    return DDHAL_DRIVER_HANDLED;
}
