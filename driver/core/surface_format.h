// The pixel format codes of every surface of the display driver and their
// derivation from DirectDraw's pixel format. Codes 2-9 are the class library's
// numbering; from 4096 on they are the driver's own, for the video formats the
// overlay and the decoders use.
#pragma once

#include "platform/ddraw.h"
#include "platform/gpe/gpe_types.h"

using SurfaceFormatCode = EDDGPEPixelFormat;

class GPESurf;

// "YVU9": a decode-proxy picture in system memory whose planes the decoder gives.
constexpr SurfaceFormatCode FORMAT_YVU9_PROXY = ddgpePixelFormat_CustomFormat;
constexpr SurfaceFormatCode FORMAT_YUY2 = static_cast<SurfaceFormatCode>(4100);  // packed 4:2:2, Y0 U Y1 V
constexpr SurfaceFormatCode FORMAT_YUYV = static_cast<SurfaceFormatCode>(4101);
constexpr SurfaceFormatCode FORMAT_YV12 = static_cast<SurfaceFormatCode>(4102);  // planar 4:2:0
// A video decoder's picture shown without a copy ("AFPL", "AFP1", "AFP2").
constexpr SurfaceFormatCode FORMAT_DECODE_PROXY = static_cast<SurfaceFormatCode>(4103);

// Bits per pixel an allocation counts: the surface format's, 12 for YV12.
int SurfaceBits(EGPEFormat format, SurfaceFormatCode pixelFormat);

// The surface format and pixel format code of a DirectDraw pixel format; 0 or
// a DirectDraw error. Writes both outputs on success; an unknown FourCC keeps
// the caller's pixel format code. An RGB format without DDPF_ALPHAPIXELS has
// its alpha mask cleared in the caller's record.
HRESULT DetectFormat(DWORD unused, DDPIXELFORMAT* ddpf, EGPEFormat* format, SurfaceFormatCode* pixelFormat);

// The formats of a surface description: its own pixel format when it names
// one, else the primary surface's (or the current mode's) of device object 0.
// E_INVALIDARG for a null pointer; every unsupported format gives
// DDERR_UNSUPPORTEDFORMAT.
HRESULT TamberGetPixelFormatFromSurfaceDesc(DDSURFACEDESC* desc, SurfaceFormatCode* pixelFormat,
                                            EGPEFormat* format);

// The pixel format code of any surface, as the 3D blitter takes it: a
// DirectDraw surface's own code, else the one its class-library format gives.
DWORD SurfaceFormatValue(const GPESurf* surface);
