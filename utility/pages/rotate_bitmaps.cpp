#include "utility/pages/rotate_bitmaps.h"

namespace {

constexpr COLORREF kCase = RGB(64, 64, 64);
constexpr COLORREF kGlass = RGB(255, 255, 255);
constexpr COLORREF kWindow = RGB(220, 0, 0);
constexpr COLORREF kTaskbar = RGB(0, 160, 0);
constexpr COLORREF kStartButton = RGB(255, 220, 0);
constexpr COLORREF kArrow = RGB(0, 0, 160);

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// A monitor on its stand: a window in the screen's top-left corner and a
// taskbar along its bottom with its button at the left, so that a picture
// drawn mirrored or turned the wrong way shows it.
windowing::Picture Monitor(WORD id, int width, int height) {
    windowing::Picture p{u"", id, width, height, {}};
    const int caseBottom = height - 9;
    const int neckLeft = width / 2 - 5, baseLeft = width / 2 - 15;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF c = kRotateKeyColour;
            if (Inside(x, y, 0, 0, width, caseBottom)) c = kCase;
            if (Inside(x, y, 3, 3, width - 3, caseBottom - 3)) c = kGlass;
            if (Inside(x, y, 6, 6, 18, 15)) c = kWindow;
            if (Inside(x, y, 3, caseBottom - 8, width - 3, caseBottom - 3)) c = kTaskbar;
            if (Inside(x, y, 4, caseBottom - 7, 12, caseBottom - 4)) c = kStartButton;
            if (Inside(x, y, neckLeft, caseBottom, neckLeft + 10, caseBottom + 4)) c = kCase;
            if (Inside(x, y, baseLeft, caseBottom + 4, baseLeft + 30, height)) c = kCase;
            p.pixels.push_back(c);
        }
    }
    return p;
}

// An arrow whose head points left at the top and whose shaft comes down on
// the right: turning anticlockwise; mirrored it turns clockwise.
windowing::Picture Arrow() {
    windowing::Picture p{u"", IDB_ROTATE_ARROW, 14, 24, {}};
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 14; ++x) {
            const int fromTip = y < 5 ? 5 - y : y - 5;
            const bool head = y <= 10 && x >= fromTip && x <= 6;
            const bool across = Inside(x, y, 7, 3, 12, 8);
            const bool down = Inside(x, y, 9, 3, 13, 24);
            p.pixels.push_back(head || across || down ? kArrow : kRotateKeyColour);
        }
    }
    return p;
}

}  // namespace

std::vector<windowing::Picture> RotatePageBitmaps() {
    return {Monitor(IDB_SAMPLE_LANDSCAPE, 78, 57), Monitor(IDB_SAMPLE_PORTRAIT, 57, 78), Arrow()};
}
