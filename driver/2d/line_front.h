// What the solid-line routines of both engines share: the rectangle a line
// covers, for the refresh of a software-rotated primary after the line is
// drawn (the wrapped emulated line uses it too), the direction bits of each
// octant, and the wait for the engine to take the lines before an emulated
// one.
#pragma once

#include "platform/gpe/line_parms.h"
#include "platform/types.h"

class GPESurf;

// Written by LineBoundingRect; driver-wide and not locked, like the drawing
// thread it serves.
extern RECTL LineRefreshRect;

// The line's extent from its start along its octant, each side held to 0 and
// to the right or bottom of the clip; an octant above 7 gives an empty rectangle.
void LineBoundingRect(const GPELineParms* parms);

// The line command's direction bits by octant (0 x-major +x+y, then
// counter-clockwise on the screen), from the engine's Y-major and
// decreasing-direction bits.
template <DWORD YMajor, DWORD XDecreasing, DWORD YDecreasing>
inline constexpr DWORD OctantDirectionBits[8] = {
    0,
    YMajor,
    YMajor | XDecreasing,
    XDecreasing,
    XDecreasing | YDecreasing,
    YMajor | XDecreasing | YDecreasing,
    YMajor | YDecreasing,
    YDecreasing,
};

// 8, 16 and 32 bits a pixel; 24 is no depth of either engine.
bool HasLineEngineDepth(const GPESurf* surface);

// Returns once the engine has taken every earlier write, always through the
// register window: a marker written to its destination base register reads
// back (through `readMask`) only then. The register keeps its value.
void DrainLineEngine(DWORD dstBaseRegister, DWORD readMask);
