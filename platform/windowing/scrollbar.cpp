// A window's own scroll bars and the scrolling of its children.
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Keeps the range, page and position of a window's two scroll bars and shifts its children when it
// scrolls. SetScrollInfo merges the masked fields, clamps the position and decides whether the bar
// shows; GetScrollInfo reads the same state back. ScrollWindowEx does not touch that state, so a
// caller sets the position and scrolls separately.
ScrollBarState* BarOf(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hscroll;
    if (bar == SB_VERT) return &w->vscroll;
    return nullptr;
}

// A bar shows while there is something to scroll to.
bool HasRoom(const SCROLLINFO& si) {
    // For a range of 0 to 99, a page of 99 still shows the bar and a page of 100 hides it.
    return si.nMax > si.nMin && (si.nPage == 0 || static_cast<int>(si.nPage) <= si.nMax - si.nMin);
}

int ClampPosition(const SCROLLINFO& si, int pos) {
    // The last position leaves a full page in view: range 0 to 99 with page 10 gives 99 - 9 = 90.
    // Without a page it is nMax.
    const int last = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    // The inner max keeps the upper bound from falling below nMin when the page exceeds the range,
    // which std::clamp does not allow.
    return std::clamp(pos, si.nMin, std::max(si.nMin, last));
}

}  // namespace

}  // namespace windowing::internal

using namespace windowing::internal;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    Window* w = AsWindow(hwnd);
    ScrollBarState* b = w ? BarOf(w, bar) : nullptr;
    if (!b || !info) return 0;
    SCROLLINFO& si = b->info;
    if (info->fMask & SIF_RANGE) si.nMin = info->nMin, si.nMax = info->nMax;
    if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
    if (info->fMask & SIF_POS) si.nPos = info->nPos;
    // Done even when no position was passed, because a smaller range or larger page can leave the
    // old one outside.
    si.nPos = ClampPosition(si, si.nPos);
    const bool shown = HasRoom(si) || (info->fMask & SIF_DISABLENOSCROLL);
    if (shown != b->shown) {
        // The client grows or shrinks by the bar: everything is painted anew.
        b->shown = shown;
        InvalidateRect(hwnd, nullptr, TRUE);
        for (Window* c : w->children) InvalidateRect(c, nullptr, TRUE);
        MarkScreenDirty();
    }
    if (redraw && (w->style & WS_VISIBLE)) PaintNonClient(w);
    return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    Window* w = AsWindow(hwnd);
    ScrollBarState* b = w ? BarOf(w, bar) : nullptr;
    if (!b || !info) return FALSE;
    const SCROLLINFO& si = b->info;
    if (info->fMask & SIF_RANGE) info->nMin = si.nMin, info->nMax = si.nMax;
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    // No separate drag position is kept, so the current one is reported.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nPos;
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, void*, RECT* update, UINT flags) {
    Window* w = AsWindow(hwnd);
    if (!w) return 0;
    if (flags & SW_SCROLLCHILDREN) {
        for (Window* c : w->children) {
            // Child rectangles are moved directly, with size unchanged; both edges must shift
            // together.
            c->rect.left += dx, c->rect.right += dx, c->rect.top += dy, c->rect.bottom += dy;
            InvalidateRect(c, nullptr, TRUE);
        }
    }
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole client is reported as needing paint, whatever the distance scrolled.
    if (update) *update = client;
    if (flags & SW_INVALIDATE) InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) ? TRUE : FALSE);
    return 2;  // a simple region
}
