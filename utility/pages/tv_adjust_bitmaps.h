// The adjustments dialog's button faces: the centre buttons and the four
// arrow buttons, each raised (NORMAL) and pushed in (DOWN), at the sizes of
// their buttons. Pixels of kTvButtonKeyColour are left out when drawn.
#pragma once

#include <vector>

#include "platform/windowing/windowing.h"

constexpr COLORREF kTvButtonKeyColour = RGB(128, 0, 128);

std::vector<windowing::Picture> TvAdjustBitmaps();
