// The record of one line segment as the class library hands it to a device:
// Line chooses the routine and leaves it in pLine, the library calls it.
//
// The walk: cPels pixels from (xStart, yStart); after each pixel one step
// along the major axis; the error term starts at llGamma, grows by dN per
// step and, when it reaches 0 or more, a minor step is taken and dM
// subtracted. dM and dN are the major and minor extents in sixteenths of a
// pixel. iDir is the octant:
//   0 x-major +x+y   1 y-major +x+y   2 y-major -x+y   3 x-major -x+y
//   4 x-major -x-y   5 y-major -x-y   6 y-major +x-y   7 x-major +x-y
#pragma once

#include "platform/gpe/gpe_types.h"

class GPE;
class GPESurf;

struct GPELineParms;
using GPELineFunction = SCODE (GPE::*)(GPELineParms*);

struct GPELineParms {
    GPELineFunction pLine;
    LONG xStart;
    LONG yStart;
    int cPels;
    ULONG dM;
    ULONG dN;
    LONG llGamma;
    int iDir;
    GPESurf* pDst;
    COLOR solidColor;  // in the destination's layout
    USHORT mix;        // low byte: foreground ROP2 1..16 (13 = copy pen); high byte: background
    RECTL* prclClip;   // pixels outside are not drawn (null: the surface)
};

// ROP2 codes of mix.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
