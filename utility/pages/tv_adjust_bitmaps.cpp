#include "utility/pages/tv_adjust_bitmaps.h"

namespace {

constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(64, 64, 64);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kPushedFace = RGB(168, 168, 168);
constexpr COLORREF kCentreMark = RGB(0, 0, 160);

// A button face with rounded-off corners (left out), a one-pixel bevel lit
// from the top left, or from the bottom right while pushed in.
windowing::Picture Face(const char16_t* name, int width, int height, bool pushed) {
    windowing::Picture p{name, 0, width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool cornerX = x == 0 || x == width - 1, cornerY = y == 0 || y == height - 1;
            COLORREF c = pushed ? kPushedFace : kFace;
            if (x == 0 || y == 0) c = pushed ? kShadow : kLight;
            if (x == width - 1 || y == height - 1) c = pushed ? kLight : kShadow;
            if (cornerX && cornerY) c = kTvButtonKeyColour;
            p.pixels.push_back(c);
        }
    return p;
}

// The centre buttons carry a square mark of their own in the middle, moved
// down and right by one pixel while pushed in.
windowing::Picture Centre(const char16_t* name, bool pushed) {
    constexpr int width = 23, height = 25;
    windowing::Picture p = Face(name, width, height, pushed);
    const int shift = pushed ? 1 : 0;
    for (int y = 9; y < 16; ++y)
        for (int x = 8; x < 15; ++x) p.pixels[static_cast<size_t>((y + shift) * width + x + shift)] = kCentreMark;
    return p;
}

}  // namespace

std::vector<windowing::Picture> TvAdjustBitmaps() {
    return {
        Centre(u"TV_BTN_CENTER_NORMAL", false), Centre(u"TV_BTN_CENTER_DOWN", true),
        Face(u"TV_BTN_UP_NORMAL", 33, 18, false), Face(u"TV_BTN_UP_DOWN", 33, 18, true),
        Face(u"TV_BTN_DOWN_NORMAL", 33, 18, false), Face(u"TV_BTN_DOWN_DOWN", 33, 18, true),
        Face(u"TV_BTN_LEFT_NORMAL", 18, 33, false), Face(u"TV_BTN_LEFT_DOWN", 18, 33, true),
        Face(u"TV_BTN_RIGHT_NORMAL", 18, 33, false), Face(u"TV_BTN_RIGHT_DOWN", 18, 33, true),
    };
}
