// The overlay chains of an overlay surface: built at its creation, found
// again by the overlay and flip callbacks, and their buffers freed when a
// chain is released.
#pragma once

#include "driver/core/escape_services.h"
#include "driver/overlay/overlay_items.h"
#include "platform/ddraw.h"
#include "platform/gpe/gpe_types.h"

class DDGPESurf;
struct DxvaRequest;

// Builds the chains of an overlay surface of the description into `chains`;
// 0 on failure, with ddRVal already DDERR_UNSUPPORTEDFORMAT and every chain
// released.
DWORD CreateOverlaySurfaceItems(DDHAL_CREATESURFACEDATA* pd, OverlayChainInfo* chains, DWORD width, DWORD height,
                                EDDGPEPixelFormat pixelFormat, EGPEFormat format);
// The HQV output surface of every HQV stage of the chain: three stacked
// buffers; 0 when the surface cannot be had.
DWORD AllocHqvOutputBuffers(OverlayChain* chain, DWORD width, DWORD height, EGPEFormat format, DWORD outputFormat);
// The output buffers of every rotation stage of the chain; 0 when one
// cannot be had.
DWORD AllocRotationStageBuffers(OverlayChain* chain, DWORD width, DWORD height, EGPEFormat format,
                                DWORD outputFormat);
void FreeHqvOutputBuffers(HqvUnit* unit);
void FreeRotationStageBuffers(RotationStageState* stage);

// A decode-proxy surface's chains are bound to the decoder of their AFP code,
// when one exists.
void BindSurfaceChainsToDecoder(OverlayChainInfo* chains);
// The chains of a surface (or, with none, of a decode request, else those
// the calling process owns).
void GetSurfaceOverlayChains(OverlayChainInfo* chains, DDGPESurf* surface, DxvaRequest* request);

// Request modes of ConvertOverlayItemFlags.
constexpr DWORD CONVERT_VIDEO_PORT = 0;
constexpr DWORD CONVERT_FLIP = 1;
constexpr DWORD CONVERT_OVERLAY_UPDATE = 2;
// Puts the request's flags and colour keys into the item's stage: an overlay
// update (DDHAL_UPDATEOVERLAYDATA), a flip (DDHAL_FLIPDATA) or a video-port
// update (DDHAL_UPDATEVPORTDATA).
void ConvertOverlayItemFlags(OverlayChainItem* item, const void* request, DWORD mode);

// 1 while some overlay is shown; the overlay colour escape reads it.
extern DWORD OverlayShown;

// The source and destination descriptions of an overlay update: the
// overlay surface's picture and the primary it is shown on.
void BuildOverlaySurfInfo(const DDHAL_UPDATEOVERLAYDATA* pd, SurfInfo* src, SurfInfo* dst);
