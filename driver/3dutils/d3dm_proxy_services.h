// What the Direct3D Mobile proxy's operations run: the DirectDraw-style
// services behind AllocSurface, Blt, Flip and ShowPrimary, and the
// surface-local records the proxy builds to hand them a request.
#pragma once

#include "platform/ddraw.h"
#include "platform/gpe/gpe_types.h"
#include "platform/types.h"

class GPESurf;

// A surface-local record made by the proxy for one call: the DirectDraw
// record, the driver surface it stands for and, in a flip, the other record
// of the pair. The services get &local and find the rest through it.
struct ProxySurfaceRecord {
    DDRAWI_DDRAWSURFACE_LCL local;
    GPESurf* driverSurface;
    DDRAWI_DDRAWSURFACE_LCL* partner;
};

// The driver surface of a record the proxy made; null for a null record.
GPESurf* ProxyRecordSurface(const DDRAWI_DDRAWSURFACE_LCL* record);

// The first device object's allocation; its status.
SCODE ProxyAllocSurface(GPESurf** surface, int width, int height, EGPEFormat format, int surfaceFlags);
// A colour fill (DDBLT_COLORFILL) or a SRCCOPY copy by the 2D engine on the
// first device object; DDHAL_DRIVER_NOTHANDLED for anything else. Results:
// DD_OK, E_NOTIMPL for a destination of other than 8, 16 or 32 bits per
// pixel, E_INVALIDARG for a rectangle the engine cannot be given.
DWORD ProxyBlt(DDHAL_BLTDATA* blt);
// Shows the target surface; DDERR_WASSTILLDRAWING while the display is busy
// (unless the flags ask to wait). Always handled.
DWORD ProxyFlip(DDHAL_FLIPDATA* flip);
// Shows the desktop primary again (under software rotation: the refresh
// copies from it again).
void ProxyShowPrimary();
