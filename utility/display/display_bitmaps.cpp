/*
 * Paints the Display page's small pictures in memory, pixel by pixel. Each builder pushes one
 * colour per position, row by row from the top, so the pixels number exactly width times height.
 * In the builders with several shapes the tests run from back to front and the last one that
 * matches gives the colour. Positions outside the shapes hold a key colour that is left out when
 * drawing, which lets a ring or cross lie over a device picture.
 */
#include "utility/display/display_bitmaps.h"

#include <cstdlib>
#include <string>

namespace {

constexpr COLORREF kCase = RGB(64, 64, 64);
constexpr COLORREF kScreenOff = RGB(40, 40, 40);
constexpr COLORREF kSelectionRing = RGB(0, 0, 255);
constexpr COLORREF kCross = RGB(220, 0, 0);
constexpr COLORREF kFrame = RGB(0, 0, 0);
constexpr COLORREF kGlass = RGB(255, 255, 255);
constexpr COLORREF kImage = RGB(0, 128, 0);

// The right and bottom edges lie outside, as in a RECT: 8 to 52 covers 44 columns.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// How each kind of device looks: its case, its lit screen and a mark that
// tells the kinds apart at a glance.
struct DeviceLook {
    const char16_t* base;
    RECT body;  // the case; the screen lies 3 pixels inside it
    COLORREF lit;
    bool stand, antenna, wide;
};
// HDMI and DP need no row, since the device list draws them with the HDTV pictures. CRT and DVI
// share a case and stand, so the lit colour and the small mark on the DVI case tell them apart.
const DeviceLook kLooks[] = {
    {u"CRT", {8, 2, 52, 32}, RGB(0, 96, 255), true, false, false},
    {u"LCD", {6, 4, 54, 30}, RGB(0, 200, 200), false, false, false},
    {u"TV", {10, 8, 50, 36}, RGB(255, 160, 0), false, true, false},
    {u"DVI", {8, 2, 52, 32}, RGB(0, 192, 0), true, false, true},
    {u"HDTV", {2, 6, 58, 34}, RGB(200, 0, 200), true, false, true},
};

// For the CRT the case spans columns 8 to 51 and rows 2 to 31, and the screen columns 11 to 48 and
// rows 5 to 28. The middle is 30, so the neck takes columns 27 to 32 of rows 32 to 35 and the foot
// columns 20 to 39 of rows 36 and 37.
windowing::Picture Device(const DeviceLook& look, const char16_t* state, bool on) {
    windowing::Picture p{std::u16string(look.base) + state, 0, kDevicePictureWidth, kDevicePictureHeight, {}};
    const RECT& b = look.body;
    const int middle = (b.left + b.right) / 2;
    for (int y = 0; y < kDevicePictureHeight; ++y) {
        for (int x = 0; x < kDevicePictureWidth; ++x) {
            COLORREF c = kDevicePictureKey;
            if (Inside(x, y, b.left, b.top, b.right, b.bottom)) c = kCase;
            if (Inside(x, y, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3)) c = on ? look.lit : kScreenOff;
            if (look.stand && Inside(x, y, middle - 3, b.bottom, middle + 3, b.bottom + 4)) c = kCase;
            if (look.stand && Inside(x, y, middle - 10, b.bottom + 4, middle + 10, b.bottom + 6)) c = kCase;
            // Two slanting lines that meet at the case: the TV, with middle 30 and top 8, gets
            // columns 29 and 31 in row 7 and columns 22 and 38 in row 0.
            if (look.antenna && y < b.top && std::abs(std::abs(x - middle) - (b.top - y)) == 0) c = kCase;
            // A mark of three pixels in the case's lower left border, at columns 9 to 11 of row 30
            // for DVI, green while the device is on.
            if (look.wide && Inside(x, y, b.left + 1, b.bottom - 2, b.left + 4, b.bottom - 1)) c = on ? kImage : kScreenOff;
            p.pixels.push_back(c);
        }
    }
    return p;
}

// A blue ring along the button's edge.
windowing::Picture SelectionRing(const char16_t* base) {
    windowing::Picture p{std::u16string(base) + u"_SEL", 0, kDevicePictureWidth, kDevicePictureHeight, {}};
    // The ring is two pixels wide; all inside it is key colour, so the device picture shows
    // through.
    for (int y = 0; y < kDevicePictureHeight; ++y)
        for (int x = 0; x < kDevicePictureWidth; ++x)
            p.pixels.push_back(Inside(x, y, 2, 2, kDevicePictureWidth - 2, kDevicePictureHeight - 2) ? kMaskKey
                                                                                                      : kSelectionRing);
    return p;
}

// A red cross over the whole button.
windowing::Picture DisconnectMask() {
    windowing::Picture p{u"DISCONNECT_MASK", 0, kDevicePictureWidth, kDevicePictureHeight, {}};
    for (int y = 0; y < kDevicePictureHeight; ++y) {
        for (int x = 0; x < kDevicePictureWidth; ++x) {
            // The two diagonals, scaled to the button's shape.
            const int down = x * (kDevicePictureHeight - 1) - y * (kDevicePictureWidth - 1);
            const int up = x * (kDevicePictureHeight - 1) - (kDevicePictureHeight - 1 - y) * (kDevicePictureWidth - 1);
            // down is 0 on the diagonal from the top left corner, up on the one from the bottom
            // left. One row away from a diagonal changes the value by the width less 1, so this
            // limit colours two rows on either side of it, without any division.
            const int width = 2 * kDevicePictureWidth;
            p.pixels.push_back(std::abs(down) < width || std::abs(up) < width ? kCross : kMaskKey);
        }
    }
    return p;
}

// A screen with its picture in the middle (centred) or over all of it (expanded).
windowing::Picture PanelPicture(const char16_t* name, bool expanded) {
    windowing::Picture p{name, 0, kSettingsPictureSize, kSettingsPictureSize, {}};
    // The image keeps this distance from the left and right edges and two pixels more from the top
    // and bottom. The frame and the glass have fixed coordinates, so a new picture size would move
    // only the image.
    const int inset = expanded ? 4 : 11;
    for (int y = 0; y < kSettingsPictureSize; ++y) {
        for (int x = 0; x < kSettingsPictureSize; ++x) {
            COLORREF c = kMaskKey;
            if (Inside(x, y, 1, 4, 34, 31)) c = kFrame;
            if (Inside(x, y, 3, 6, 32, 29)) c = kGlass;
            if (Inside(x, y, inset, inset + 2, kSettingsPictureSize - inset, kSettingsPictureSize - inset - 2)) c = kImage;
            p.pixels.push_back(c);
        }
    }
    return p;
}

// A globe: a blue disc with a meridian and the equator.
windowing::Picture Globe() {
    windowing::Picture p{u"TV_Stand_GLOBE", 0, kSettingsPictureSize, kSettingsPictureSize, {}};
    const int centre = kSettingsPictureSize / 2, radius = 15;
    for (int y = 0; y < kSettingsPictureSize; ++y) {
        for (int x = 0; x < kSettingsPictureSize; ++x) {
            const int dx = x - centre, dy = y - centre, d2 = dx * dx + dy * dy;
            COLORREF c = kMaskKey;
            if (d2 <= radius * radius) c = RGB(0, 80, 200);
            // The last test adds a ring about 8 pixels from the centre, where d2 is 56 to 72: dx 6
            // and dy 5 give 61 and are white, dx 7 and dy 5 give 74 and stay blue.
            if (d2 <= radius * radius && (dx == 0 || dy == 0 || std::abs(d2 - 64) < 9)) c = kGlass;
            p.pixels.push_back(c);
        }
    }
    return p;
}

}  // namespace

std::vector<windowing::Picture> DisplayPageBitmaps() {
    std::vector<windowing::Picture> out;
    // Three pictures for each of the five looks, 21 in all with those below. DeviceListWnd asks
    // for "_On" and "_sel" where these names have capitals, so the lookup by name has to ignore
    // case.
    for (const DeviceLook& look : kLooks) {
        out.push_back(Device(look, u"_ON", true));
        out.push_back(Device(look, u"_OFF", false));
        out.push_back(SelectionRing(look.base));
    }
    out.push_back(DisconnectMask());
    out.push_back(PanelPicture(u"DVI_center", false));
    out.push_back(PanelPicture(u"DVI_expand", true));
    out.push_back(PanelPicture(u"LCD_center", false));
    out.push_back(PanelPicture(u"LCD_expand", true));
    out.push_back(Globe());
    return out;
}
