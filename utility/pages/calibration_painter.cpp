// The twelve calibration pictures. Every fill is a solid brush made for it
// and drawn under the null pen, so that it has no outline and covers exactly
// [left, right) x [top, bottom) of what it is given.
#include <algorithm>
#include <vector>

#include "utility/pages/calibration_painter.h"

namespace {

// Must match the cases of the switch in DrawCalibrationPicture, which checks the picture number
// against it.
constexpr int kPictureCount = 12;
constexpr int kLevelFull = 100;

// Relies on the null pen that DrawCalibrationPicture selects. The old brush goes back before the
// delete, because GDI does not delete an object that is still selected.
void FillWith(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Scales each channel in whole numbers: 255 at 50 percent gives 127, and 0 stays 0. The level is
// expected to be 0 to 100, as RGB keeps only the low byte of a larger result.
COLORREF AtLevel(COLORREF color, int level) {
    return RGB(GetRValue(color) * level / 100, GetGValue(color) * level / 100, GetBValue(color) * level / 100);
}

// Plots ramp index from left to right and ramp value from the bottom up, both scaled from 0 to
// 255. In a picture 100 high a value of 128 lies 100 * 128 / 255 = 50 above the bottom.
void DrawCurve(HDC dc, const RECT& r, const WORD ramp[256], COLORREF color) {
    const int spanX = r.right - r.left, spanY = r.bottom - r.top;
    const auto x = [&](int a) { return r.left + spanX * a / 255; };
    const auto y = [&](int a) { return r.bottom - spanY * a / 255; };
    // Columns already taken are skipped: a small picture draws few points.
    std::vector<POINT> points;
    // At most 257 points: the fixed start, 255 ramp entries and the fixed end.
    points.reserve(257);
    // The line starts in the bottom left corner and ends in the top right whatever the ramp holds;
    // ramp[255] is not read.
    points.push_back(POINT{x(0), y(0)});
    for (int j = 0; j < 255; ++j) {
        const POINT p{x(j), y(ramp[j])};
        // The first entry to reach a column wins: across 100 pixels, entries 0 to 2 share column 0
        // and entry 3 opens column 1. Entry 0 is exempt, so a ramp that starts above 0 shows as a
        // vertical rise at the left edge.
        if (j == 0 || p.x != points.back().x) points.push_back(p);
    }
    points.push_back(POINT{x(255), y(255)});
    // Width 0 gives a one-pixel line whatever the mapping of the DC.
    HPEN pen = CreatePen(PS_SOLID, 0, color);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points.data(), static_cast<int>(points.size()));
    // A line leaves out its end point; drawing back to the point before puts it in.
    const POINT tail[2] = {points[points.size() - 1], points[points.size() - 2]};
    Polyline(dc, tail, 2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Paints from back to front: white ground, grid, then curves, so that the curves stay visible over
// the grid.
void DrawColorCurves(HDC dc, const RECT& r, const GammaState& state) {
    const COLORREF shadow = GetSysColor(COLOR_3DDKSHADOW);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, white);
    // Right and bottom are inclusive; the row this paints below the picture
    // lies outside the callers' DCs.
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 2);

    HPEN grid = CreatePen(PS_SOLID, 0, shadow);
    HGDIOBJ oldPen = SelectObject(dc, grid);
    if (state.gridOn) {
        // Draws only the lines between cells: 4 columns over 200 pixels give 50, 100 and 150. With
        // a count of 1 or less the loop does not run, so it never divides by 0.
        for (int k = 1; k < state.gridColumns; ++k) {
            const int x = r.left + k * (r.right - r.left) / state.gridColumns;
            MoveToEx(dc, x, r.top, nullptr);
            // LineTo leaves out its end point, so the 1 extends the line through the bottom row.
            LineTo(dc, x, r.bottom + 1);
        }
        for (int k = 1; k < state.gridRows; ++k) {
            const int y = r.top + k * (r.bottom - r.top) / state.gridRows;
            MoveToEx(dc, r.left, y, nullptr);
            LineTo(dc, r.right, y);
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);

    const GammaSettings& edited = state.edited;
    // With the channels linked, one curve from the first ramp stands for all three. Otherwise blue
    // is drawn last and covers the others where they coincide.
    if (edited.channel == kLinkRgbChannel) {
        DrawCurve(dc, r, edited.ramp[0], shadow);
    } else {
        DrawCurve(dc, r, edited.ramp[0], RGB(255, 0, 0));
        DrawCurve(dc, r, edited.ramp[1], RGB(0, 255, 0));
        DrawCurve(dc, r, edited.ramp[2], RGB(0, 0, 255));
    }
    SelectObject(dc, oldBrush);
    DeleteObject(white);
}

// Green grows along the columns and blue down the rows, while red falls with both. Cell (5, 5) is
// 255 - 85 - 80 = 90 red, 80 green, 85 blue; past the point where red would go negative it is held
// at 0.
void DrawColorMap(HDC dc, const RECT& r) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    for (int k = 0; k < 16; ++k) {
        for (int j = 0; j < 16; ++j) {
            const COLORREF c = RGB(std::max(0, 255 - 17 * k - 16 * j), 16 * j, 17 * k);
            // Multiplying before dividing makes each cell end where the next begins. A width of
            // 100 gives edges 0, 6, 12, 18, with no gaps from rounding.
            FillWith(dc, r.left + j * w / 16, r.top + k * h / 16, r.left + (j + 1) * w / 16,
                     r.top + (k + 1) * h / 16, c);
        }
    }
}

// Four bands from the top: red, green, blue and grey, each in 33 steps. The last step would be 8 *
// 32 = 256, which wraps to 0 in a byte, hence the limit of 255.
void DrawColorRamp(HDC dc, const RECT& r) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    for (int band = 0; band < 4; ++band) {
        for (int c = 0; c <= 32; ++c) {
            const int v = std::min(8 * c, 255);
            const COLORREF colors[4] = {RGB(v, 0, 0), RGB(0, v, 0), RGB(0, 0, v), RGB(v, v, v)};
            FillWith(dc, r.left + c * w / 33, r.top + band * h / 4, r.left + (c + 1) * w / 33,
                     r.top + (band + 1) * h / 4, colors[band]);
        }
    }
}

// The bars (bars true) or one solid colour over the picture, at `level` percent.
void FillColorBars(HDC dc, const RECT& r, COLORREF color, int level, bool bars) {
    const int w = r.right - r.left + 1;
    if (bars) {
        static constexpr COLORREF kBars[8] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255),
                                              RGB(0, 255, 0),     RGB(255, 0, 255), RGB(255, 0, 0),
                                              RGB(0, 0, 255),     RGB(0, 0, 0)};
        for (int i = 0; i < 8; ++i)
            FillWith(dc, r.left + i * w / 8, r.top, r.left + (i + 1) * w / 8, r.bottom, AtLevel(kBars[i], level));
        return;
    }
    const COLORREF c = AtLevel(color, level);
    // The two halves meet at left + w / 2; with an odd width the right one is a column wider.
    FillWith(dc, r.left, r.top, r.left + w / 2, r.bottom, c);
    FillWith(dc, r.left + w / 2, r.top, r.left + w, r.bottom, c);
}

}  // namespace

// Selects the null pen for all pictures and puts the caller's pen back at the end. The painter is
// only checked for null here.
void DrawCalibrationPicture(CalibrationPainter* painter, HDC dc, const RECT* rect, const GammaState* state) {
    if (!painter || !rect || !state || state->picture < 0 || state->picture >= kPictureCount) return;
    const RECT& r = *rect;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int level = state->levelPercent;
    switch (state->picture) {
        case 0: DrawColorCurves(dc, r, *state); break;
        case 1: DrawColorMap(dc, r); break;
        case 2: DrawColorRamp(dc, r); break;
        // The colour argument is ignored when bars are drawn.
        case 3: FillColorBars(dc, r, 0, level, true); break;
        // From here on the even pictures follow the user's level and the odd ones show the same
        // colour at full strength, for comparison.
        case 4: FillColorBars(dc, r, RGB(255, 0, 0), level, false); break;
        case 5: FillColorBars(dc, r, RGB(255, 0, 0), kLevelFull, false); break;
        case 6: FillColorBars(dc, r, RGB(0, 255, 0), level, false); break;
        case 7: FillColorBars(dc, r, RGB(0, 255, 0), kLevelFull, false); break;
        case 8: FillColorBars(dc, r, RGB(0, 0, 255), level, false); break;
        case 9: FillColorBars(dc, r, RGB(0, 0, 255), kLevelFull, false); break;
        case 10: FillColorBars(dc, r, RGB(255, 255, 255), level, false); break;
        case 11: FillColorBars(dc, r, RGB(255, 255, 255), kLevelFull, false); break;
    }
    SelectObject(dc, oldPen);
}
