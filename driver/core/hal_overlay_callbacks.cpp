// DirectDraw's overlay update and position: every chain of the overlay
// surface is handed a new description of its source and destination.
#include "driver/core/debug_zones.h"
#include "driver/core/decode_proxy.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/tamber_surf.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/debug.h"

// Follows the last update that carried a show or hide flag; an update with neither leaves it
// alone. Show is tested second, so with both flags set the result is 1.
DWORD OverlayShown = 0;

namespace {

constexpr DWORD DDOVER_HIDE = 0x20;
constexpr DWORD DDOVER_SHOW = 0x400;
constexpr DWORD DDOVER_KEYSRC = 0x100;
constexpr DWORD DDOVER_KEYSRCOVERRIDE = 0x200;

// SurfInfo holds unsigned edges, so a negative one wraps: a left edge of -8 is stored as
// 0xFFFFFFF8. Code that reads an edge as a position must cast it back to signed.
void SetRect(SurfInfo* info, const RECTL& rect) {
    info->Left = static_cast<DWORD>(rect.left);
    info->Top = static_cast<DWORD>(rect.top);
    info->Right = static_cast<DWORD>(rect.right);
    info->Bottom = static_cast<DWORD>(rect.bottom);
}

void DescribeSource(SurfInfo* src, TamberSurf* surf, const RECTL& rect) {
    *src = {};
    // The planes are looked up through the surface's first chain, even when the description is
    // meant for another chain.
    const OverlayPlanes planes = OverlaySurfacePlanes(surf, surf->OverlayChainAt(0));
    src->Plane0 = planes.plane[0];
    src->Plane1 = planes.plane[1];
    src->Plane2 = planes.plane[2];
    src->DecodeWord0 = planes.decodeWord0;
    src->DecodeWord1 = planes.decodeWord1;
    src->Format = surf->PixelFormat();
    // The source is measured by its video size and video pitch, where DescribeDestination uses the
    // screen size and stride.
    src->Width = surf->VideoWidth();
    src->Height = surf->VideoHeight();
    src->Pitch = surf->VideoPitch();
    SetRect(src, rect);
    src->BufferCount = SurfInfoBufferCount(src->Format);
}

void DescribeDestination(SurfInfo* dst, const DDGPESurf* surf, const RECTL& rect) {
    *dst = {};
    dst->Plane0 = surf->OffsetInVideoMemory();
    dst->Format = surf->PixelFormat();
    dst->Width = static_cast<DWORD>(surf->ScreenWidth());
    dst->Height = static_cast<DWORD>(surf->ScreenHeight());
    dst->Pitch = static_cast<DWORD>(surf->Stride());
    SetRect(dst, rect);
    dst->BufferCount = SurfInfoBufferCount(dst->Format);
}

}  // namespace

// Either output may be null when the caller needs just the other. A surface that can't be resolved
// gives an all-zero description, so zero sizes can reach the chain code.
void BuildOverlaySurfInfo(const DDHAL_UPDATEOVERLAYDATA* pd, SurfInfo* src, SurfInfo* dst) {
    if (src) {
        auto* surf = static_cast<TamberSurf*>(DDGPESurf::GetDDGPESurf(pd->lpDDSrcSurface));
        if (surf) DescribeSource(src, surf, pd->rSrc);
        else *src = {};
    }
    if (dst) {
        const DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pd->lpDDDestSurface);
        if (surf) DescribeDestination(dst, surf, pd->rDest);
        else *dst = {};
    }
}

// Reports S_OK to DirectDraw even when a chain could not be updated; the failure shows in the
// debug output alone.
DWORD HalUpdateOverlay(DDHAL_UPDATEOVERLAYDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalUpdateOverlay"));
    if (pd->dwFlags & DDOVER_HIDE) OverlayShown = 0;
    if (pd->dwFlags & DDOVER_SHOW) OverlayShown = 1;
    OverlayChainInfo chains{};
    // Without a decoder request, a surface that is not a decode proxy gets the chains owned by the
    // calling process, so this loop can reach more than one surface's chains.
    GetSurfaceOverlayChains(&chains, DDGPESurf::GetDDGPESurf(pd->lpDDSrcSurface), nullptr);
    // Key selection is made once for the whole set, hidden chains included, before any chain is
    // updated.
    if (pd->dwFlags & (DDOVER_KEYSRC | DDOVER_KEYSRCOVERRIDE)) ChromaKeySelection(&chains);
    else ResetChromaKeySelection(&chains);
    for (DWORD i = 0; i < chains.count; ++i) {
        OverlayChain* chain = chains.chains[i];
        if (IsChainHidden(chain)) continue;
        SurfInfo src{};
        SurfInfo dst{};
        // Built anew for each chain because AdjustOverlaySurf gets writable pointers; its changes
        // for one chain must not carry over to the next.
        BuildOverlaySurfInfo(pd, &src, &dst);
        CovertOverlayChainFlags(chain, pd, CONVERT_OVERLAY_UPDATE);
        AdjustOverlaySurf(chain, &src, &dst);
        SetOverlayChain(chain, &src, &dst);
        if (!UpdateOverlayChain(chain)) {
            RETAILMSG(1, (u"UpdateOverlayChain: Update Overlay Chain ERROR!"));
            // The first failure ends the loop, so the chains after it keep their earlier settings.
            break;
        }
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

// Moves the overlay without resizing it: the size comes from the destination rectangle DirectDraw
// keeps on the source surface. A kept rectangle of (100,50)-(420,290) moved to 200,80 becomes
// (200,80)-(520,320).
DWORD HalSetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalSetOverlayPosition"));
    const RECT& kept = pd->lpDDSrcSurface->rcOverlayDest;
    const LONG left = pd->lXPos, top = pd->lYPos;
    const LONG right = left + (kept.right - kept.left), bottom = top + (kept.bottom - kept.top);
    OverlayChainInfo chains{};
    GetSurfaceOverlayChains(&chains, DDGPESurf::GetDDGPESurf(pd->lpDDSrcSurface), nullptr);
    for (DWORD i = 0; i < chains.count; ++i) {
        OverlayChain* chain = chains.chains[i];
        if (IsChainHidden(chain)) continue;
        SurfInfo src{};
        SurfInfo dst{};
        // Starts from the chain's present descriptions and replaces just the destination edges.
        // The overlay flags are not converted again, so visibility and colour keys stay as the
        // last update set them.
        GetExitSurfInfo(chain, &src, &dst);
        dst.Left = static_cast<DWORD>(left);
        dst.Top = static_cast<DWORD>(top);
        dst.Right = static_cast<DWORD>(right);
        dst.Bottom = static_cast<DWORD>(bottom);
        AdjustOverlaySurf(chain, &src, &dst);
        SetOverlayChain(chain, &src, &dst);
        if (!UpdateOverlayChain(chain)) {
            RETAILMSG(1, (u"SetOverlayPosition: Set Overlay Position ERROR!"));
            break;
        }
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
