// The Rotate page's pictures: the sample screen, landscape and portrait, and
// the arrow of the two turning buttons. Pixels of kRotateKeyColour are left
// out when the pictures are drawn.
#pragma once

#include <vector>

#include "platform/windowing/windowing.h"

constexpr WORD IDB_SAMPLE_PORTRAIT = 170;   // 57 x 78
constexpr WORD IDB_SAMPLE_LANDSCAPE = 171;  // 78 x 57
constexpr WORD IDB_ROTATE_ARROW = 151;      // 14 x 24, pointing anticlockwise
constexpr COLORREF kRotateKeyColour = RGB(128, 0, 128);

std::vector<windowing::Picture> RotatePageBitmaps();
