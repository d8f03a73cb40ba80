// DirectDraw's overlay and flip flags and colour keys, as the stages of an
// overlay chain keep them.
#include "driver/core/hal_overlay_surface.h"

namespace {

constexpr DWORD DDOVER_HIDE = 0x20;
constexpr DWORD DDOVER_SHOW = 0x400;
constexpr DWORD DDOVER_KEYDEST = 0x40;
constexpr DWORD DDOVER_KEYDESTOVERRIDE = 0x80;
constexpr DWORD DDOVER_KEYSRC = 0x100;
constexpr DWORD DDOVER_KEYSRCOVERRIDE = 0x200;
// These masks pick out the bits that the stages store; other bits of the request are dropped.
constexpr DWORD VISIBILITY_FLAGS = DDOVER_HIDE | DDOVER_SHOW;
constexpr DWORD KEY_FLAGS = DDOVER_KEYDEST | DDOVER_KEYDESTOVERRIDE | DDOVER_KEYSRC | DDOVER_KEYSRCOVERRIDE;
constexpr DWORD FIELD_FLAGS = DDFLIP_EVEN | DDFLIP_ODD;

// Each pair's later flag wins.
void ConvertWindowKeys(VideoWindowEngine* window, const DDHAL_UPDATEOVERLAYDATA* pd) {
    const DWORD flags = pd->dwFlags;
    // The flags are replaced, not merged, so a key flag missing from this update is cleared. The
    // key values below are written only when their flag is present and otherwise keep their old
    // contents.
    window->OverlayFlags = flags & (VISIBILITY_FLAGS | KEY_FLAGS);
    // The surface's own key is taken first and the override from overlayFX second, so with both
    // flags the override remains. The destination key is one value; the source key is a low and
    // high pair.
    if ((flags & DDOVER_KEYDEST) && pd->lpDDDestSurface)
        window->DestColorKey = pd->lpDDDestSurface->ddckCKDestOverlay.dwColorSpaceLowValue;
    if (flags & DDOVER_KEYDESTOVERRIDE) window->DestColorKey = pd->overlayFX.dckDestColorkey.dwColorSpaceLowValue;
    if ((flags & DDOVER_KEYSRC) && pd->lpDDSrcSurface) {
        window->SrcColorKeyLow = pd->lpDDSrcSurface->ddckCKSrcOverlay.dwColorSpaceLowValue;
        window->SrcColorKeyHigh = pd->lpDDSrcSurface->ddckCKSrcOverlay.dwColorSpaceHighValue;
    }
    if (flags & DDOVER_KEYSRCOVERRIDE) {
        window->SrcColorKeyLow = pd->overlayFX.dckSrcColorkey.dwColorSpaceLowValue;
        window->SrcColorKeyHigh = pd->overlayFX.dckSrcColorkey.dwColorSpaceHighValue;
    }
}

// Visibility is overwritten on each update: a request with neither show nor hide stores 0 in the
// stage. Items of other types, such as the commit items, are left untouched.
void ConvertUpdate(OverlayChainItem* item, const DDHAL_UPDATEOVERLAYDATA* pd) {
    const DWORD visibility = pd->dwFlags & VISIBILITY_FLAGS;
    switch (item->Type) {
        case ITEM_ROTATE_3D: static_cast<RotationStageState*>(item->Engine)->StageFlags = visibility; break;
        case ITEM_HQV: static_cast<HqvUnit*>(item->Engine)->OverlayFlags = visibility; break;
        case ITEM_VIDEO_WINDOW: ConvertWindowKeys(static_cast<VideoWindowEngine*>(item->Engine), pd); break;
        default: break;
    }
}

// A flip that names no field stores 0, which clears the field of the flip before. For proxy
// formats FlipOverlayChains has already rewritten these bits from the decode record.
void ConvertFlip(OverlayChainItem* item, const DDHAL_FLIPDATA* pd) {
    const DWORD fields = pd->dwFlags & FIELD_FLAGS;
    if (item->Type == ITEM_HQV) static_cast<HqvUnit*>(item->Engine)->FieldFlags = fields;
    if (item->Type == ITEM_VIDEO_WINDOW) static_cast<VideoWindowEngine*>(item->Engine)->FieldFlags = fields;
}

void ConvertPortUpdate(OverlayChainItem* item, const DDHAL_UPDATEVPORTDATA* pd) {
    if (item->Type != ITEM_VIDEO_PORT) return;
    const DWORD flags = pd->dwFlags;
    // The request is compared as a whole value, not bit by bit, so a combination of two requests
    // counts as unknown and puts the port in VIDEO_PORT_IDLE.
    const bool known = flags == VIDEO_PORT_START || flags == VIDEO_PORT_STOP || flags == VIDEO_PORT_UPDATE;
    static_cast<VideoPortUnit*>(item->Engine)->State = known ? flags : VIDEO_PORT_IDLE;
}

}  // namespace

// The mode alone decides which structure the untyped request is read as, so the two must match:
// CONVERT_FLIP needs a DDHAL_FLIPDATA. Missing items, engines or requests and unknown modes are
// ignored.
void ConvertOverlayItemFlags(OverlayChainItem* item, const void* request, DWORD mode) {
    if (!item || !item->Engine || !request) return;
    switch (mode) {
        case CONVERT_OVERLAY_UPDATE: ConvertUpdate(item, static_cast<const DDHAL_UPDATEOVERLAYDATA*>(request)); break;
        case CONVERT_FLIP: ConvertFlip(item, static_cast<const DDHAL_FLIPDATA*>(request)); break;
        case CONVERT_VIDEO_PORT: ConvertPortUpdate(item, static_cast<const DDHAL_UPDATEVPORTDATA*>(request)); break;
        default: break;
    }
}
