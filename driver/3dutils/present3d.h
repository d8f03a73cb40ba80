// The 3D present of the newer 3D core (RK60, RK70, RK80): one rectangle of a
// video-memory surface blended, stretched to fit, onto a rectangle of another
// and limited to a clip rectangle. One triangle twice the destination's size
// covers the rectangle; the clip words cut it down.
#pragma once

#include "driver/3dutils/blitter3d.h"
#include "platform/types.h"

// One surface as the present reads or writes it.
struct Present3DSurface {
    DWORD useOffset;   // non-zero: the request's offset is the surface's base; 0: base 0
    DWORD layoutFlag;  // 0
    DWORD rectWidth;   // the caller's rectangle on this surface (not read)
    DWORD rectHeight;
    DWORD surfaceWidth;  // allocated size in pixels
    DWORD surfaceHeight;
    DWORD pitch;       // bytes per row
    DWORD formatCode;  // bits 16-23: PRESENT_FORMAT_565 or PRESENT_FORMAT_8888
    DWORD angle;       // 0
};

// One present, read only during the call.
struct Present3DParams {
    const Present3DSurface* source;
    const Present3DSurface* destination;
    DWORD sourceOffset;  // bytes into video memory
    DWORD destinationOffset;
    const Blt3DRect* sourceRect;  // right and bottom exclusive
    const Blt3DRect* destinationRect;
    const Blt3DRect* clipRect;  // within the destination rectangle, not empty
    DWORD flags;         // 0
    DWORD rotation;      // 0
    DWORD samplingMode;  // 1: the unit sampling block
    DWORD operation;     // PRESENT_OPERATION_ALPHA_BLEND
    BYTE constantAlpha;  // applied to every source pixel
    DWORD perPixelAlpha;  // non-zero: the source's own (premultiplied) alpha weights each pixel
};

constexpr DWORD PRESENT_FORMAT_565 = 0x00890000;
constexpr DWORD PRESENT_FORMAT_8888 = 0x00990000;
constexpr DWORD PRESENT_OPERATION_ALPHA_BLEND = 3;
// The size and clip words hold 12-bit fields.
constexpr DWORD PRESENT_MAX_EXTENT = 4095;

// How the stream blends, by the per-pixel flag and the constant alpha.
enum class PresentBlendKind {
    Constant,  // fixed-function blending, blend table row 0, one texture
    PerPixel,  // fixed-function blending, row 1, one texture (constant alpha 255)
    Combined,  // blending off: the destination is texture unit 1 and the pixel program mixes
};
PresentBlendKind PresentBlendKindOf(const Present3DParams& params);

// Present3DRoutine of RK60 and RK70, and of RK80. Build and submit one
// present stream; never wait for the engine.
void Present3DBltRK60(const Present3DParams* params);
void Present3DBltRK80(const Present3DParams* params);

// value x 1024 rounded down: 0 for zero and below, 1024 from 1.0 up.
DWORD FloatToFixed10(float value);
// Number of the highest set bit, -1 for 0.
int HighestBit(DWORD value);
