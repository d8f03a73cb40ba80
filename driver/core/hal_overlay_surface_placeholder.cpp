// Placeholder: no overlay chain can be built yet, so every overlay surface
// is refused as a format without chains would be. It builds no stage list,
// allocates no HQV or rotation-stage buffer and binds nothing to a decoder.
#include "driver/core/hal_overlay_surface.h"

DWORD CreateOverlaySurfaceItems(DDHAL_CREATESURFACEDATA* pd, OverlayChainInfo* /*chains*/, DWORD /*width*/, DWORD /*height*/,
                                EDDGPEPixelFormat /*pixelFormat*/, EGPEFormat /*format*/) {
    pd->ddRVal = DDERR_UNSUPPORTEDFORMAT;
    return 0;
}
