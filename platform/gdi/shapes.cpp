// Shapes drawn as rows of pixels: what a shape covers is decided here, by
// pixel centres and with integer arithmetic, and each row reaches the driver
// as a one-pixel-high fill, so the result is exact at every size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_internal.h"

using namespace gdi_internal;

namespace {

// [left, right) of one row; empty when right <= left.
struct Span {
    int left = 0;
    int right = 0;
};

// The pixels of row y a rectangle [l, r) x [t, b) with w x h elliptic corners
// covers. A centre lies inside a corner when it is within the quarter
// ellipse whose bounding box is that corner's w x h (doubled coordinates
// keep the test in integers).
Span RoundedRow(int l, int t, int r, int b, int w, int h, int y) {
    if (y < t || y >= b) return {};
    w = std::min(w, r - l), h = std::min(h, b - t);
    if (w <= 0 || h <= 0) return {l, r};
    const int64_t py = 2 * static_cast<int64_t>(y) + 1;
    int64_t cy = 0;
    if (py < 2 * static_cast<int64_t>(t) + h) cy = 2 * static_cast<int64_t>(t) + h;
    else if (py > 2 * static_cast<int64_t>(b) - h) cy = 2 * static_cast<int64_t>(b) - h;
    else return {l, r};
    const int64_t W = w, H = h, dy = py - cy;
    // Inside: dx^2 * H^2 + dy^2 * W^2 <= W^2 * H^2 (all doubled).
    const int64_t room = W * W * H * H - dy * dy * W * W;
    if (room < 0) return {};
    // The widest dx (doubled) with dx^2 * H^2 <= room.
    int64_t dx = 0;
    while ((dx + 1) * (dx + 1) * H * H <= room) ++dx;
    // Left corner centre at 2l + w: the first x with 2x + 1 >= 2l + w - dx;
    // right corner centre at 2r - w: the last x with 2x + 1 <= 2r - w + dx.
    const int64_t lo = 2 * static_cast<int64_t>(l) + w - dx - 1, hi = 2 * static_cast<int64_t>(r) - w + dx - 1;
    const int first = static_cast<int>(lo >= 0 ? (lo + 1) / 2 : -((-lo) / 2));
    const int last = static_cast<int>(hi >= 0 ? hi / 2 : -((-hi + 1) / 2));
    return {std::max(first, l), std::min(last + 1, r)};
}

// Fills rows [top, bottom) given by `row`; the outermost ring goes to the pen
// (unless it is the null pen), the rest to the DC's brush (unless hollow).
template <typename RowOf>
BOOL FillShape(HDC hdc, int top, int bottom, RowOf row) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    const bool outline = !(dc->pen && dc->pen->style == PS_NULL);
    const bool fill = !(dc->brush && dc->brush->hollow);
    const COLORREF penColor = dc->pen ? dc->pen->color : 0;
    BOOL ok = TRUE;
    for (int y = top; y < bottom; ++y) {
        const Span here = row(y);
        if (here.right <= here.left) continue;
        if (!outline) {
            if (fill) ok = FillRun(hdc, here.left, here.right, y, nullptr) && ok;
            continue;
        }
        // Inside pixels: covered here and above and below, and not the row's ends.
        const Span above = row(y - 1), below = row(y + 1);
        const int innerLeft = std::max({here.left + 1, above.left, below.left});
        const int innerRight = std::min({here.right - 1, above.right, below.right});
        if (innerLeft >= innerRight) {
            ok = FillRun(hdc, here.left, here.right, y, &penColor) && ok;
            continue;
        }
        ok = FillRun(hdc, here.left, innerLeft, y, &penColor) && ok;
        if (fill) ok = FillRun(hdc, innerLeft, innerRight, y, nullptr) && ok;
        ok = FillRun(hdc, innerRight, here.right, y, &penColor) && ok;
    }
    return ok;
}

}  // namespace

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    if (!AsDc(hdc) || right <= left || bottom <= top) return FALSE;
    return FillShape(hdc, top, bottom,
                     [&](int y) { return RoundedRow(left, top, right, bottom, width, height, y); });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return RoundRect(hdc, left, top, right, bottom, right - left, bottom - top);
}

namespace {

std::function<void(const POINT*, int)> gPolylineObserver;

}  // namespace

void gdi::SetPolylineObserver(std::function<void(const POINT*, int)> observer) {
    gPolylineObserver = std::move(observer);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    Dc* dc = AsDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    if (gPolylineObserver) gPolylineObserver(points, count);
    // The current position is neither used nor moved.
    const POINT saved = dc->pos;
    dc->pos = points[0];
    BOOL ok = TRUE;
    for (int i = 1; i < count; ++i) ok = LineTo(hdc, points[i].x, points[i].y) && ok;
    dc->pos = saved;
    return ok;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    Dc* dc = AsDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    BOOL ok = TRUE;
    if (!(dc->brush && dc->brush->hollow)) {
        int top = points[0].y, bottom = points[0].y;
        for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
        for (int y = top; y < bottom; ++y) {
            // Crossings of the row's centre line: an edge counts when the centre lies in [its top, its bottom).
            std::vector<double> xs;
            const double py = y + 0.5;
            for (int i = 0; i < count; ++i) {
                const POINT a = points[i], b = points[(i + 1) % count];
                if (a.y == b.y) continue;
                const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
                if (py < lo || py >= hi) continue;
                xs.push_back(a.x + (py - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                // Pixels whose centre x + 0.5 lies in [xs[k], xs[k+1]).
                const int first = static_cast<int>(std::ceil(xs[k] - 0.5));
                const int end = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
                ok = FillRun(hdc, first, end, y, nullptr) && ok;
            }
        }
    }
    if (dc->pen && dc->pen->style == PS_NULL) return ok;
    std::vector<POINT> closed(points, points + count);
    closed.push_back(points[0]);
    return Polyline(hdc, closed.data(), static_cast<int>(closed.size())) && ok;
}
