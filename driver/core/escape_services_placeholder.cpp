// Placeholder until the parts that own these escapes are built. None of them
// does its work yet:
// - HandleDxvaEscape runs no decode sub-function and writes no result into
//   the record;
// - the overlay escapes change no overlay colour, capture buffer, decode
//   picture or sub-picture: the colour and decode escapes refuse with -1.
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
