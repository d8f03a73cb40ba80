// Placeholder until the parts that own these escapes are built. None of them
// does its work yet:
// - HandleDxvaEscape runs no decode sub-function and writes no result into
//   the record;
// - the overlay escapes change no overlay colour, capture buffer, decode
//   picture or sub-picture: the colour and decode escapes refuse with -1;
// - no overlay chain exists, so GetActiveOverlayChain lists none, no chain is
//   found or updated, no chain has key words or a destination key, and no
//   capture path has a decoder variant.
#include "driver/core/escape_services.h"

int HandleDxvaEscape(ULONG /*cjIn*/, PVOID /*pvIn*/, ULONG /*cjOut*/, PVOID /*pvOut*/) {
    return 1;
}

int HandleOverlayColorEscape(ULONG /*cjIn*/, PVOID /*pvIn*/, ULONG /*cjOut*/, PVOID /*pvOut*/) {
    return -1;
}

int HandleCaptureEscape(ULONG /*cjIn*/, PVOID /*pvIn*/, ULONG /*cjOut*/, PVOID /*pvOut*/) {
    return 1;
}

int HandleVideoDecodeEscape(ULONG /*cjIn*/, PVOID /*pvIn*/, ULONG /*cjOut*/, PVOID /*pvOut*/) {
    return -1;
}

void HandleSubpicGetVideoSize(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicAllocSurface(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicAllocPalette(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicSetSurface(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicLoadPalette(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicSetControl(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicSetPitch(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicFree(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicQueryWindows(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicHide(ULONG /*cjIn*/, PVOID /*request*/) {}
void HandleSubpicShow(ULONG /*cjIn*/, PVOID /*request*/) {}

void GetActiveOverlayChain(OverlayChainInfo* info) {
    if (info) info->count = 0;
}

OverlayChain* FindOverlayChain(OverlayChainInfo* /*info*/, DWORD /*windowIndex*/) {
    return nullptr;
}

DWORD OverlayChainKeyControl(OverlayChain* /*chain*/) {
    return 0;
}

DWORD OverlayChainKeyColor(OverlayChain* /*chain*/) {
    return 0;
}

DWORD UpdateOverlayChain(OverlayChain* /*chain*/) {
    return 0;
}

DWORD OverlayChainDestinationKey(OverlayChain* /*chain*/, DWORD /*pipe*/, DWORD* /*key*/) {
    return 0;
}

void SetVideoWindowMask(OverlayChain* /*chain*/, const VideoWindowMask& /*mask*/) {}
void SetVideoWindowKey(OverlayChain* /*chain*/, DWORD /*keyWord*/) {}
void ClearVideoWindowKey(OverlayChain* /*chain*/) {}

DWORD QueryCaptureDecoderFlag(DWORD /*path*/) {
    return 0;
}
