// The overlay half of a flip: the chains of the target overlay surface are
// flipped to its picture.
#pragma once

#include "platform/ddraw.h"

class TamberSurf;

void FlipOverlayChains(DDHAL_FLIPDATA* pd, TamberSurf* target);
