// What the plane-control escape, the pointer planes and the shrink refresh
// read and set of a chain's video window: its graphics mask, its keying and
// its destination colour key.
#include "driver/overlay/overlay_chain.h"

namespace {

VideoWindowEngine* WindowOf(OverlayChain* chain) {
    return chain ? static_cast<VideoWindowEngine*>(SeekItem(chain, ITEM_VIDEO_WINDOW)) : nullptr;
}

// The overlay flags that key the window on a destination colour.
constexpr DWORD DEST_KEY_FLAGS = 0x40 | 0x80;
constexpr DWORD PIPE_IGA1 = 1;
constexpr DWORD PIPE_IGA2 = 2;

}  // namespace

DWORD OverlayChainKeyControl(OverlayChain* chain) {
    return chain ? chain->Shadow[SHADOW_KEY_CONTROL] : 0;
}

DWORD OverlayChainKeyColor(OverlayChain* chain) {
    return chain ? chain->Shadow[SHADOW_KEY_COLOR] : 0;
}

DWORD OverlayChainDestinationKey(OverlayChain* chain, DWORD pipe, DWORD* key) {
    const VideoWindowEngine* window = WindowOf(chain);
    if (!window || !key || !(window->OverlayFlags & DEST_KEY_FLAGS)) return 0;
    const bool onIGA1 = window->Flags & WINDOW_ON_IGA1;
    if (!(pipe == PIPE_IGA1 && onIGA1) && !(pipe == PIPE_IGA2 && !onIGA1)) return 0;
    *key = window->DestColorKey & 0xFFFFFF;
    return 1;
}

void SetVideoWindowMask(OverlayChain* chain, const VideoWindowMask& mask) {
    VideoWindowEngine* window = WindowOf(chain);
    if (!window) return;
    window->MaskPitchUnits = mask.pitchUnits;
    window->MaskOffset = mask.offset;
    window->MaskPitch = mask.pitch;
    window->MaskTopLeft = mask.topLeft;
    window->MaskBottomRight = mask.bottomRight;
    window->MaskControl = mask.control;
}

void SetVideoWindowKey(OverlayChain* chain, DWORD keyWord) {
    VideoWindowEngine* window = WindowOf(chain);
    if (!window) return;
    window->KeyWord = keyWord;
    window->Flags |= WINDOW_KEYED;
}

void ClearVideoWindowKey(OverlayChain* chain) {
    VideoWindowEngine* window = WindowOf(chain);
    if (!window) return;
    window->KeyWord = 0;
    window->Flags &= ~WINDOW_KEYED;
}
