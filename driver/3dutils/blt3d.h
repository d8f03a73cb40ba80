// The textured-quad copy of the 3D blitter, one build per 3D core, and the
// older core's video present. Each copy draws one triangle twice the size of
// the destination rectangle and lets the clip cut it to the rectangle.
#pragma once

#include "driver/3dutils/blitter3d.h"
#include "platform/types.h"

constexpr DWORD FORMAT_3D_UNSUPPORTED = 0xFFFFFFFF;

// Source formats beside the class library's numbers (4 565, 5 1555, 7 0555,
// 8 8880, 9 8888). YVU9, WMV9 and MPG4 pictures are 4:2:0 with the U plane
// first.
constexpr DWORD FOURCC_YUY2 = 0x32595559;
constexpr DWORD FOURCC_YUYV = 0x56595559;
constexpr DWORD FOURCC_YV12 = 0x32315659;
constexpr DWORD FOURCC_YVU9 = 0x39555659;
constexpr DWORD FOURCC_WMV9 = 0x39564D57;
constexpr DWORD FOURCC_MPG4 = 0x3447504D;

// The newer core's format code of a surface format, or FORMAT_3D_UNSUPPORTED.
DWORD Format3DCode(DWORD format);

// The copies (Blt3DRoutine). They return 1 once the stream is submitted, 0
// when a format is unsupported (then nothing was written).
DWORD Blt3DRK20(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch, DWORD srcFormat,
                DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD sampling,
                DWORD rotation, DWORD waitIdle, DWORD flags);
DWORD Blt3DRK50(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch, DWORD srcFormat,
                DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD sampling,
                DWORD rotation, DWORD waitIdle, DWORD flags);
DWORD Blt3DRK80(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch, DWORD srcFormat,
                DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD sampling,
                DWORD rotation, DWORD waitIdle, DWORD flags);

// RK10: converts one YV12 picture (V plane, then U plane, each after the one
// before rounded up to 32 bytes) into a 32-bit destination, unscaled. Written
// directly into the register window under Lock3D; does not wait for the draw.
void Present3DVideo(Blitter3D* blitter, DWORD dstOffset, DWORD srcOffset, DWORD dstPitch, DWORD srcPitch,
                    DWORD height, DWORD width);
// Destination base, the three plane bases and one textured triangle.
void DrawQuad3D(DWORD dstOffset, DWORD lumaBase, DWORD vBase, DWORD uBase, float x0, float y0, float x1, float y1,
                float x2, float y2, float u0, float v0, float u1, float v1);
