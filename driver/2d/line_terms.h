// What the two engines' solid lines share: the class library's Bresenham
// terms scaled to the engines' fields, the clip a line is drawn in, and a
// line's start, clip and octant turned into the frame a rotated primary is
// scanned in. Both engines lay their position and clip words out alike: the
// row (or top, bottom) in the high half, the column in the low half.
#pragma once

#include "platform/gpe/line_parms.h"
#include "platform/types.h"

// K1 = dN, K2 = dN - dM and the starting error E = dN + llGamma, halved
// together until K1, |E| and -K2 are each below 8192; halving them together
// keeps the slope and the error's place between the steps.
struct LineTerms {
    long long k1, k2, e;
};
LineTerms ScaledLineTerms(const GPELineParms* parms);

// The clip rectangle of the record, or the whole destination without one.
RECTL LineClipOf(const GPELineParms* parms);

// The register words of a line turned by `rotation` (1-3) on a W x H screen
// (the desktop's size): start, inclusive clip corners, and the octant the
// turned line runs in.
struct TurnedLine {
    DWORD position;
    DWORD clipTopLeft;
    DWORD clipBottomRight;
    int octant;
};
TurnedLine TurnLine(const GPELineParms* parms, const RECTL& clip, DWORD rotation, LONG W, LONG H);
