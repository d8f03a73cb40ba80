// The rectangle a line covers, for the refresh of a software-rotated primary
// after the line is drawn (the newer and the older engine's lines and the
// wrapped emulated line use it).
#pragma once

#include "platform/gpe/line_parms.h"
#include "platform/types.h"

// Written by LineBoundingRect; driver-wide and not locked, like the drawing
// thread it serves.
extern RECTL LineRefreshRect;

// The line's extent from its start along its octant, each side held to 0 and
// to the right or bottom of the clip; an octant above 7 gives an empty rectangle.
void LineBoundingRect(const GPELineParms* parms);
