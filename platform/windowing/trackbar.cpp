// "msctls_trackbar32": a range, a position, ticks; the user's drags and page
// steps tell the parent through WM_HSCROLL (WM_VSCROLL for TBS_VERT) and
// always end with TB_ENDTRACK.
#include "platform/windowing/controls.h"

namespace windowing::internal {

namespace {

// The state kept for each trackbar window. Code that changes the position or the range passes the
// position through Clamp, so it stays within the limits.
struct Trackbar : Control {
    int min = 0, max = 100, position = 0;
    int ticFrequency = 1;
    int pageSize = -1;  // -1: a fifth of the range

    // The default is at least 1, so that a step still moves on a short range: 0 to 100 gives 20,
    // and 0 to 3 gives 1 instead of 0.
    int Page() const { return pageSize >= 0 ? pageSize : std::max(1, (max - min) / 5); }
    // std::clamp needs its upper limit to be no lower than its lower one. With the limits 10 and
    // 5, every position becomes 10.
    int Clamp(int p) const { return std::clamp(p, min, std::max(min, max)); }
};

// The parent gets the window itself in lParam, so it can tell several bars apart. Its handler may
// destroy the bar, so callers check the window again before going on.
void Tell(Window* w, WORD code, int position) {
    if (!w->parent) return;
    const UINT msg = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    Deliver(w->parent, msg, MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(w));
}

void Paint(Window* w, HDC dc) {
    auto* t = static_cast<Trackbar*>(w->control.get());
    RECT c;
    GetClientRect(w, &c);
    FillRect(dc, c, kFace);
    // The margin of 8 leaves room for the thumb, which reaches 4 pixels to either side of its
    // position, at both ends of the range.
    const int left = c.left + 8, right = c.right - 8, mid = (c.top + c.bottom) / 2 - 2;
    FrameRect(dc, RECT{left, mid - 2, right, mid + 2}, kShadow);
    // At least 1, so that a range with equal ends does not divide by zero.
    const int span = std::max(1, t->max - t->min);
    // With a client width of 180 the track runs from 8 to 172. Position 100 in the range 10 to 200
    // lies at 8 + 163 * 90 / 190 = 85.
    auto xOf = [&](int value) { return left + (right - left - 1) * (value - t->min) / span; };
    if (w->style & TBS_AUTOTICKS) {
        // The ends always; between them every ticFrequency units (0: none).
        std::vector<int> ticks{t->min, t->max};
        if (t->ticFrequency > 0)
            for (int v = t->min + t->ticFrequency; v < t->max; v += t->ticFrequency) ticks.push_back(v);
        for (int v : ticks) FillRect(dc, RECT{xOf(v), mid + 8, xOf(v) + 1, mid + 12}, kText);
    }
    const int x = xOf(t->position);
    FillRect(dc, RECT{x - 4, mid - 7, x + 5, mid + 7}, EffectivelyEnabled(w) ? kFace : kShadow);
    FrameRect(dc, RECT{x - 4, mid - 7, x + 5, mid + 7}, kDarkShadow);
}

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    // The cast relies on the factory given in RegisterTrackbarClass, which makes a Trackbar for
    // windows of this class.
    auto* t = static_cast<Trackbar*>(w->control.get());
    switch (msg) {
        case TBM_GETPOS: return t->position;
        case TBM_SETPOS:
            // A program's change: the parent is not told.
            t->position = t->Clamp(static_cast<int>(lParam));
            if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETRANGE:
            // The cast to SHORT keeps the sign of each half, so a low word of 0xFFF6 is a minimum
            // of -10.
            t->min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            t->max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            // A new range can leave the old position outside it: 100 becomes 50 when the range
            // shrinks to 10 to 50.
            t->position = t->Clamp(t->position);
            if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETTICFREQ:
            t->ticFrequency = static_cast<int>(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETPAGESIZE: {
            // Read before the change, so the caller gets the page size in effect until now, even
            // when that was the default fifth.
            const int old = t->Page();
            t->pageSize = static_cast<int>(lParam);
            return old;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            Paint(w, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterTrackbarClass() {
    RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, [] { return std::make_unique<Trackbar>(); });
}

// Returns false only when the window is not a trackbar. A window destroyed by a handler on the way
// still counts as a handled drag.
bool DragThumb(Window* w, int position) {
    auto* t = dynamic_cast<Trackbar*>(w->control.get());
    if (!t) return false;
    SetFocus(w);
    // Changing the focus can run handlers that destroy the window, and `t` must not be used after
    // that.
    if (!AsWindow(w)) return true;
    const int target = t->Clamp(position);
    // On the way, half-way, then where the thumb is let go.
    const int halfway = (t->position + target) / 2;
    for (int at : {halfway, target}) {
        // Skips a half-way stop that would not move the thumb: from 10 to 11 it is 10 again, so
        // only 11 is reported. From 0 to 75 both 37 and 75 are.
        if (at == t->position && at != target) continue;
        t->position = at;
        InvalidateRect(w, nullptr, TRUE);
        Tell(w, TB_THUMBTRACK, at);
        if (!AsWindow(w)) return true;
    }
    Tell(w, TB_ENDTRACK, 0);
    return true;
}

bool StepThumb(Window* w, int direction) {
    auto* t = dynamic_cast<Trackbar*>(w->control.get());
    if (!t || direction == 0) return false;
    SetFocus(w);
    if (!AsWindow(w)) return true;
    // The position changes before the parent is told, and the message carries 0, so the parent has
    // to ask for the new value with TBM_GETPOS. At 90 of 0 to 100, a step down of 20 stops at 100.
    t->position = t->Clamp(t->position + (direction > 0 ? t->Page() : -t->Page()));
    InvalidateRect(w, nullptr, TRUE);
    Tell(w, direction > 0 ? TB_PAGEDOWN : TB_PAGEUP, 0);
    if (!AsWindow(w)) return true;
    Tell(w, TB_ENDTRACK, 0);
    return true;
}

// Leaves `state` untouched for other controls. The page size reported is the one in effect, not
// the -1 that marks the default.
bool TrackbarOf(Window* w, testing::TrackbarState* state) {
    auto* t = dynamic_cast<Trackbar*>(w->control.get());
    if (!t) return false;
    *state = testing::TrackbarState{t->min, t->max, t->position, t->ticFrequency, t->Page()};
    return true;
}

}  // namespace windowing::internal
