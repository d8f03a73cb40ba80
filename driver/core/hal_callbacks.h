// The DirectDraw HAL callbacks the driver hands out at HALInit and through
// GetDriverInfo. Each takes the runtime's request record, leaves its answer
// in ddRVal and returns DDHAL_DRIVER_HANDLED, except a vertical-blank wait
// with a flag it does not handle (DDHAL_DRIVER_NOTHANDLED).
#pragma once

#include "platform/ddraw.h"

// Surfaces (hal_surface.cpp).
DWORD HalCanCreateSurface(DDHAL_CANCREATESURFACEDATA* pd);
DWORD HalCreateSurface(DDHAL_CREATESURFACEDATA* pd);
DWORD HalDestroySurface(DDHAL_DESTROYSURFACEDATA* pd);

// Locks and flips (hal_lock_flip.cpp), scan-out status (hal_scanout.cpp).
DWORD HalLock(DDHAL_LOCKDATA* pd);
DWORD HalUnlock(DDHAL_UNLOCKDATA* pd);
DWORD HalFlip(DDHAL_FLIPDATA* pd);
DWORD HalGetFlipStatus(DDHAL_GETFLIPSTATUSDATA* pd);
DWORD HalWaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* pd);
DWORD HalGetScanLine(DDHAL_GETSCANLINEDATA* pd);

// Overlays.
DWORD HalUpdateOverlay(DDHAL_UPDATEOVERLAYDATA* pd);
DWORD HalSetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* pd);

// Video ports and their colour control.
DWORD HalCanCreateVideoPort(DDHAL_CANCREATEVPORTDATA* pd);
DWORD HalCreateVideoPort(DDHAL_CREATEVPORTDATA* pd);
DWORD HalGetVideoPortBandwidth(DDHAL_GETVPORTBANDWIDTHDATA* pd);
DWORD TamberGetVideoPortInputFormats(DDHAL_GETVPORTINPUTFORMATDATA* pd);
DWORD HalGetVideoPortOutputFormats(DDHAL_GETVPORTOUTPUTFORMATDATA* pd);
DWORD HalGetVideoPortConnectInfo(DDHAL_GETVPORTCONNECTDATA* pd);
DWORD HalDestroyVideoPort(DDHAL_DESTROYVPORTDATA* pd);
DWORD HalUpdateVideoPort(DDHAL_UPDATEVPORTDATA* pd);
DWORD HalGetVideoSignalStatus(DDHAL_GETVPORTSIGNALDATA* pd);
DWORD HalColorControl(DDHAL_VPORTCOLORDATA* pd);

// 1 while the engine status says busy (MMIO 0x400 bit 0).
DWORD IsEngineBusy();
// 4 for the video formats (codes 4096 to 4103), 64 for every other: bit 0x40
// marks an RGB surface that a lock under hardware rotation reaches through a
// direct-access window.
DWORD LockGranularity(DWORD pixelFormat);
