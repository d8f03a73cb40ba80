// The overlay chains of an overlay surface, built at its creation.
#pragma once

#include "platform/ddraw.h"
#include "platform/gpe/gpe_types.h"

// Builds the chains of an overlay surface of the description; 0 on failure,
// with ddRVal already DDERR_UNSUPPORTEDFORMAT and every chain released.
DWORD CreateOverlaySurfaceItems(DDHAL_CREATESURFACEDATA* pd, DWORD width, DWORD height,
                                EDDGPEPixelFormat pixelFormat, EGPEFormat format);
