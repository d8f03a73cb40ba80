// The line walk both 2D engines share: a Bresenham walk on video memory from
// decoded terms. Each engine decodes its own registers into a LineWalk.
#pragma once

#include "platform/types.h"
#include "sim/engine2d/rect_op.h"

namespace sim::engine2d {

struct LineWalk {
    DWORD base;    // byte offset of the surface
    DWORD pitch;   // bytes a row
    unsigned bytes;  // a pixel
    DWORD pixels;
    long long k1, k2, error;  // the error's growth without and with a minor step, and its start
    long long x, y;
    bool yMajor;
    int stepX, stepY;
    long long clipLeft, clipTop, clipRight, clipBottom;  // inclusive
    DWORD color;   // the pattern of every pixel
    BYTE rop;      // ROP3
};

// `pixels` pixels from the start, one major step after each, and a minor
// step too while the error is 0 or more (the error then grows by K2, else by
// K1); pixels outside the clip are not drawn; each pixel becomes
// ROP3(P = color, D). False when a pixel to draw lay outside video memory
// (that pixel skipped).
bool WalkLine(const LineWalk& line, VideoMemory memory);

}  // namespace sim::engine2d
