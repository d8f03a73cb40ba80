// The calibration pictures and the TV test patterns as pixel arrays worked
// out here, pixel by pixel, from the pictures' own geometry and colours and
// the stand-in's drawing rules (lines step by the nearest minor coordinate,
// halves rounding up, and leave out their end; a pen of width n stamps an
// n x n square from each pixel; shapes cover pixels by their centres, their
// outline being the covered pixels with an uncovered neighbour; fills and
// rectangles leave out right and bottom). Nothing here calls the utility or
// the graphics stand-in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/gdi.h"

namespace utility_test {

struct Image {
    Image(int w, int h, COLORREF fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    int width, height;
    std::vector<COLORREF> pixels;  // 0x00BBGGRR, row by row
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Set(int x, int y, COLORREF c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    void Fill(int left, int top, int right, int bottom, COLORREF c) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Set(x, y, c);
    }
};

// The pixels of a one-pixel line from a to b, b left out.
inline std::vector<POINT> LineOf(POINT a, POINT b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    std::vector<POINT> out;
    for (int i = 0; i < major; ++i) {
        const int m = (2 * minor * i + major) / (2 * major);
        out.push_back(alongX ? POINT{a.x + sx * i, a.y + sy * m} : POINT{a.x + sx * m, a.y + sy * i});
    }
    return out;
}

inline void Line(Image& img, POINT a, POINT b, COLORREF c, int width = 1) {
    for (const POINT& p : LineOf(a, b))
        for (int v = 0; v < width; ++v)
            for (int u = 0; u < width; ++u) img.Set(p.x + u, p.y + v, c);
}

// A rectangle's outline with a pen of `width`: the four edges clockwise from
// the top-left corner, each without its end.
inline void Outline(Image& img, int l, int t, int r, int b, COLORREF c, int width) {
    const POINT corners[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
    for (int i = 0; i < 4; ++i) Line(img, corners[i], corners[i + 1], c, width);
}

// The outline of the ellipse inscribed in [l, r) x [t, b).
inline void EllipseRing(Image& img, int l, int t, int r, int b, COLORREF c) {
    const int64_t w = r - l, h = b - t;
    const auto covered = [&](int x, int y) {
        if (x < l || x >= r || y < t || y >= b) return false;
        const int64_t px = 2 * x + 1 - (l + r), py = 2 * y + 1 - (t + b);
        return px * px * h * h + py * py * w * w <= w * w * h * h;
    };
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (covered(x, y) &&
                !(covered(x - 1, y) && covered(x + 1, y) && covered(x, y - 1) && covered(x, y + 1)))
                img.Set(x, y, c);
}

// The largest k in [0, n) with k * span / n <= offset: the cell a pixel
// `offset` from the start falls in, when n cells share `span` pixels.
inline int CellOf(int offset, int span, int n) {
    int k = 0;
    while (k + 1 < n && (k + 1) * span / n <= offset) ++k;
    return k;
}

using RampRow = std::array<int, 256>;

struct CurveSettings {
    int channel = 3;  // 3: Link RGB
    RampRow red{}, green{}, blue{};
    bool gridOn = true;
    int columns = 8, rows = 8;
};

// What the curves picture draws for one ramp: its points and its pixels.
inline std::vector<POINT> CurvePoints(const RECT& r, const RampRow& ramp) {
    const auto x = [&](int a) { return static_cast<int>(r.left + (r.right - r.left) * a / 255); };
    const auto y = [&](int a) { return static_cast<int>(r.bottom - (r.bottom - r.top) * a / 255); };
    std::vector<POINT> pts = {{x(0), y(0)}};
    int lastX = 0;
    for (int j = 0; j < 255; ++j) {
        if (j > 0 && x(j) == lastX) continue;
        pts.push_back({x(j), y(ramp[j])});
        lastX = x(j);
    }
    pts.push_back({x(255), y(255)});
    return pts;
}

inline void Curve(Image& img, const RECT& r, const RampRow& ramp, COLORREF c) {
    const std::vector<POINT> pts = CurvePoints(r, ramp);
    for (size_t i = 1; i < pts.size(); ++i) Line(img, pts[i - 1], pts[i], c);
    Line(img, pts.back(), pts[pts.size() - 2], c);
}

inline COLORREF Scaled(COLORREF c, int level) {
    return RGB(GetRValue(c) * level / 100, GetGValue(c) * level / 100, GetBValue(c) * level / 100);
}

// Picture `n` drawn into `img` over the rectangle r (right and bottom
// inclusive); `shadow` is the system's dark shadow colour.
inline void CalibrationPicture(Image& img, int n, const RECT& r, const CurveSettings& s, COLORREF shadow) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    const int level = 75;
    switch (n) {
        case 0: {
            // The white ground reaches one row below the picture.
            img.Fill(r.left, r.top, r.right + 1, r.bottom + 2, RGB(255, 255, 255));
            if (s.gridOn) {
                for (int k = 1; k < s.columns; ++k) {
                    const int x = r.left + k * (r.right - r.left) / s.columns;
                    for (int y = r.top; y <= r.bottom; ++y) img.Set(x, y, shadow);
                }
                for (int k = 1; k < s.rows; ++k) {
                    const int y = r.top + k * (r.bottom - r.top) / s.rows;
                    for (int x = r.left; x < r.right; ++x) img.Set(x, y, shadow);
                }
            }
            if (s.channel == 3) {
                Curve(img, r, s.red, shadow);
            } else {
                Curve(img, r, s.red, RGB(255, 0, 0));
                Curve(img, r, s.green, RGB(0, 255, 0));
                Curve(img, r, s.blue, RGB(0, 0, 255));
            }
            return;
        }
        case 1:
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    const int k = CellOf(y - r.top, h, 16), j = CellOf(x - r.left, w, 16);
                    img.Set(x, y, RGB(std::max(0, 255 - 17 * k - 16 * j), 16 * j, 17 * k));
                }
            return;
        case 2:
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    const int band = CellOf(y - r.top, h, 4), c = CellOf(x - r.left, w, 33);
                    const int v = c == 32 ? 255 : 8 * c;
                    const COLORREF colours[4] = {RGB(v, 0, 0), RGB(0, v, 0), RGB(0, 0, v), RGB(v, v, v)};
                    img.Set(x, y, colours[band]);
                }
            return;
        case 3: {
            const COLORREF bars[8] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                                      RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};
            // The bottom row is left as it was.
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) img.Set(x, y, Scaled(bars[CellOf(x - r.left, w, 8)], level));
            return;
        }
        default: {
            const COLORREF solids[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
            const COLORREF c = Scaled(solids[(n - 4) / 2], n % 2 == 0 ? level : 100);
            img.Fill(r.left, r.top, r.right + 1, r.bottom, c);
            return;
        }
    }
}

// The TV colour bars in 640 x 480 units, in drawing order.
struct Bar {
    int l, t, r, b;
    COLORREF c;
};
inline const std::vector<Bar>& TvBars() {
    static const std::vector<Bar> bars = {
        {0, 0, 92, 320, 0xCCCCCC},      {92, 0, 184, 320, 0x00FFFF},    {184, 0, 276, 320, 0xFFFF00},
        {276, 0, 368, 320, 0x00FF00},   {368, 0, 460, 320, 0xFF00FF},   {460, 0, 552, 320, 0x0000FF},
        {552, 0, 640, 320, 0xFF0000},   {0, 320, 92, 360, 0xFF0000},    {92, 320, 184, 360, 0x131313},
        {184, 320, 276, 360, 0xFF00FF}, {276, 320, 368, 360, 0x131313}, {368, 320, 460, 360, 0xFFFF00},
        {460, 320, 552, 360, 0x131313}, {552, 320, 640, 360, 0xCCCCCC}, {0, 360, 112, 480, 0x593E08},
        {112, 360, 224, 480, 0xFFFFFF}, {224, 360, 336, 480, 0x7E003A}, {336, 360, 460, 480, 0x131313},
        {460, 360, 488, 480, 0x000000}, {488, 360, 520, 480, 0x131313}, {520, 360, 552, 480, 0x262626},
        {552, 360, 640, 480, 0x131312},
    };
    return bars;
}

// TV pattern n drawn over what the window held before.
inline Image TvPattern(int n, const Image& before) {
    Image img = before;
    const int W = img.width, H = img.height;
    const COLORREF white = 0xFFFFFF;
    switch (n) {
        case 0:
            for (const Bar& bar : TvBars()) img.Fill(bar.l * W / 640, bar.t * H / 480, bar.r * W / 640, bar.b * H / 480, bar.c);
            break;
        case 1: {
            // Black inside a white frame of width 2, the first column left alone.
            img.Fill(2, 1, W - 1, H - 1, 0x000000);
            Outline(img, 1, 0, W, H, white, 2);
            for (int k = 1; k <= 7; ++k) Line(img, {k * W / 8, 0}, {k * W / 8, H}, 0x808080, 2);
            for (int k = 1; k <= 5; ++k) Line(img, {0, k * H / 6}, {W - 1, k * H / 6}, 0x808080, 2);
            const int d = W / 20, e = W * 200 / 640;
            Outline(img, d, d, W - d, H - d, white, 2);
            EllipseRing(img, 0, 0, e, e, white);
            EllipseRing(img, W - e - 1, 0, W, e, white);
            EllipseRing(img, 0, H - e - 1, e, H, white);
            EllipseRing(img, W - e - 1, H - e - 1, W, H, white);
            break;
        }
        case 2: img.Fill(0, 0, W, H, 0x0000FF); break;
        case 3: img.Fill(0, 0, W, H, 0x00FF00); break;
        case 4: img.Fill(0, 0, W, H, 0xFF0000); break;
        case 5: {
            const int rows[8] = {0x0F, 0, 0, 0, 0xF0, 0, 0, 0};
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) img.Set(x, y, (rows[y % 8] >> (7 - x % 8)) & 1 ? white : 0x000000);
            Outline(img, 0, 0, W, H, white, 1);
            break;
        }
        default: break;
    }
    return img;
}

// A colour as a 5-6-5 pixel keeps it and the scan-out widens it again.
inline COLORREF Through565(COLORREF c) {
    const auto widen = [](int v, int bits) {
        const int top = v << (8 - bits);
        return top | (top >> bits);
    };
    return RGB(widen(GetRValue(c) >> 3, 5), widen(GetGValue(c) >> 2, 6), widen(GetBValue(c) >> 3, 5));
}

}  // namespace utility_test
