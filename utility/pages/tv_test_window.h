// The TV adjustments' test pictures: six patterns drawn full screen behind
// the dialog, for judging size, position, colour and flicker on the TV.
#pragma once

#include "platform/gdi/gdi.h"
#include "utility/pages/test_window.h"

// A colour-bar rectangle in a 640 x 480 picture.
struct ColorBarRect {
    int left, top, right, bottom;
    COLORREF color;
};
// In drawing order; the row whose left is -1 ends it.
extern const ColorBarRect ColorBarTable[];

class TVTestWindow : public TestWindow {
public:
    TVTestWindow();

    // Shows pattern `index` (0 to patternCount - 1) at the next paint.
    void SetPattern(int index);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    int patternCount = 6;
    int currentPattern = 0;

private:
    void PaintTestPattern(HWND hwnd);
};
