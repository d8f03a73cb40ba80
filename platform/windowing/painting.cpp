// Painting: invalid regions, WM_PAINT from the pump, the DCs windows draw
// with, the flat non-client look, and the screen made of the top-level
// windows' surfaces over the desktop.
#include <functional>

#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Tracks what each window must repaint, provides the DCs for doing so, and copies the result to
// the display. A window tree draws into one surface owned by its top-level window. InvalidateRect
// only records an area; PaintPending or UpdateWindow then walks the tree and sends WM_PAINT, whose
// handler draws between BeginPaint and EndPaint. Drawing marks the screen dirty, and
// ComposeIfDirty later lays the surfaces over a saved picture of the desktop. Handlers may destroy
// windows, so the walk looks them up again after each delivery.
bool gScreenDirty = false;
HBITMAP gDesktop = nullptr;  // what the display showed under the windows
SIZE gDesktopSize{};
std::vector<RECT> gComposedRects;  // where windows went on the last composition

// The result is in the coordinates of the top-level surface. A child is cut to the visible part of
// its parent's client, so its frame cannot be drawn over the parent's frame.
RECT WindowRectInSurface(const Window* w) {
    const POINT p = WindowInSurface(w);
    RECT r{p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
    if (w->IsChild()) r = Intersection(r, VisibleClientInSurface(w->parent));
    return r;
}

void PaintOne(Window* w) {
    // Copied first because the handler may invalidate the window again and change the stored area.
    const RECT area = w->invalidRect;
    PaintNonClient(w);
    Deliver(w, WM_PAINT, 0, 0);
    if (!AsWindow(w)) return;
    // A handler that never validates is not asked again and again.
    w->invalid = false;
    w->erase = false;
    // Whatever the parent painted over its children, they paint again on top.
    for (Window* c : w->children) {
        // Child rectangles and the invalid area share the parent's client coordinates. A child
        // touched anywhere is repainted whole.
        if ((c->style & WS_VISIBLE) && !Empty(Intersection(c->rect, area))) InvalidateRect(c, nullptr, TRUE);
    }
    MarkScreenDirty();
}

bool PaintTree(Window* w) {
    // A hidden window keeps its invalid mark, so it is painted once it can be seen.
    if (!EffectivelyVisible(w)) return false;
    bool painted = false;
    if (w->invalid) {
        PaintOne(w);
        painted = true;
        if (!AsWindow(w)) return true;
    }
    // Walks a copy, since paint handlers may add or remove children. Each one is checked before
    // use because an earlier handler may have destroyed it.
    const std::vector<Window*> children = w->children;
    // PaintTree stands left of the || so that it runs for every living child, even after one has
    // painted.
    for (Window* c : children)
        if (AsWindow(c)) painted = PaintTree(c) || painted;
    return painted;
}

void DrawScrollBar(HDC dc, const RECT& strip, const ScrollBarState& bar) {
    FillRect(dc, strip, kFace);
    FrameRect(dc, strip, kShadow);
    // The track is what remains between the two end buttons, each as wide as the bar is high.
    const int length = strip.right - strip.left - 2 * kScrollBarHeight;
    const SCROLLINFO& si = bar.info;
    // nMax is itself a valid position, so 0 to 99 makes a range of 100.
    const int range = si.nMax - si.nMin + 1;
    if (length <= 0 || range <= 0) return;
    const int page = si.nPage ? static_cast<int>(si.nPage) : 1;
    // With a track of 100, a page of 25 and a range of 100, the thumb is 25 long. The floor of 8
    // pixels keeps it visible for very long ranges.
    const int thumb = std::max(8, length * std::min(page, range) / range);
    // The number of steps the position can move, held at 1 or more so that the next line does not
    // divide by zero when a page covers the range. In the same example travel is 75, and position
    // 75 puts the thumb at 75, flush with the end.
    const int travel = std::max(1, range - page);
    const int at = (length - thumb) * std::clamp(si.nPos - si.nMin, 0, travel) / travel;
    const int left = strip.left + kScrollBarHeight + at;
    FrameRect(dc, RECT{strip.left, strip.top, strip.left + kScrollBarHeight, strip.bottom}, kDarkShadow);
    FrameRect(dc, RECT{strip.right - kScrollBarHeight, strip.top, strip.right, strip.bottom}, kDarkShadow);
    FillRect(dc, RECT{left, strip.top + 1, left + thumb, strip.bottom - 1}, kShadow);
}

}  // namespace

void FillRect(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // No pen, so no outline in another colour is drawn round the fill.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void FrameRect(HDC dc, const RECT& r, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The empty brush leaves the inside untouched, which lets callers fill first and frame
    // afterwards.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The rectangle is taken by value because DrawTextW wants one it may write to. Colour and
// background mode are put back, so the caller's DC is left as it was.
void DrawTextIn(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
    const COLORREF oldColor = SetTextColor(dc, color);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
}

void EnsureSurface(Window* top) {
    const int width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
    if (top->surface) {
        BITMAP bm{};
        GetObjectW(top->surface, sizeof bm, &bm);
        // A surface of the right size is kept with its picture. A resize replaces it, and the old
        // picture is lost until the windows paint again.
        if (bm.bmWidth == width && bm.bmHeight == height) return;
        DeleteObject(top->surface);
        top->surface = nullptr;
    }
    top->surface = CreateBitmap(std::max(width, 1), std::max(height, 1), 1, 32, nullptr);
}

// The origin is the window's client corner and drawing is clipped to its visible part, though the
// surface belongs to the top-level window. The caller must delete the DC, as EndPaint and
// ReleaseDC do.
HDC ClientDc(Window* w) {
    Window* top = TopLevelOf(w);
    EnsureSurface(top);
    return gdi::CreateSurfaceDc(top->surface, ClientInSurface(w), VisibleClientInSurface(w));
}

void PaintNonClient(Window* w) {
    const bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
    const bool border = caption || (w->style & (WS_BORDER | WS_DLGFRAME));
    if (!border && !w->hscroll.shown && !w->vscroll.shown) return;
    Window* top = TopLevelOf(w);
    EnsureSurface(top);
    // The origin is the window's outer corner here, not the client's, so the rectangles below
    // start at 0, 0.
    HDC dc = gdi::CreateSurfaceDc(top->surface, WindowInSurface(w), WindowRectInSurface(w));
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    const int inset = border ? 1 : 0;
    if (border) FrameRect(dc, RECT{0, 0, width, height}, kDarkShadow);
    if (caption) {
        const RECT bar{1, 1, width - 1, 1 + kCaptionHeight};
        FillRect(dc, bar, kCaptionColor);
        DrawTextIn(dc, w->text, RECT{bar.left + 4, bar.top, bar.right, bar.bottom}, DT_SINGLELINE | DT_VCENTER,
                   kCaptionText);
        // The close box at the right end, the OK box left of it.
        RECT box{bar.right - 1 - kCaptionButton, bar.top + 1, bar.right - 1, bar.bottom - 1};
        FillRect(dc, box, kFace);
        FrameRect(dc, box, kDarkShadow);
        DrawTextIn(dc, u"X", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER, kText);
        if (w->exStyle & WS_EX_CAPTIONOKBTN) {
            // The OK box is twice as wide as the close box and ends two pixels to its left.
            RECT ok{box.left - 2 - 2 * kCaptionButton, box.top, box.left - 2, box.bottom};
            FillRect(dc, ok, kFace);
            FrameRect(dc, ok, kDarkShadow);
            DrawTextIn(dc, u"OK", ok, DT_SINGLELINE | DT_CENTER | DT_VCENTER, kText);
        }
    }
    const RECT client = ClientInWindow(w);
    // The bars lie just outside the client, below it and to its right, so client painting cannot
    // cover them.
    if (w->hscroll.shown)
        DrawScrollBar(dc, RECT{inset, client.bottom, client.right, client.bottom + kScrollBarHeight}, w->hscroll);
    if (w->vscroll.shown)
        DrawScrollBar(dc, RECT{client.right, inset, client.right + kScrollBarHeight, client.bottom}, w->vscroll);
    DeleteDC(dc);
    MarkScreenDirty();
}

bool PaintPending() {
    bool painted = false;
    const std::vector<Window*> tops = TopLevels();
    // The list was copied, as paint handlers may open or close windows. The result tells the
    // caller whether any window was painted.
    for (Window* w : tops)
        if (AsWindow(w)) painted = PaintTree(w) || painted;
    return painted;
}

void MarkScreenDirty() { gScreenDirty = true; }

void ComposeIfDirty() {
    if (gScreenDirty) windowing::ComposeScreen();
}

// With the saved desktop gone, the next composition takes a new picture of whatever the display
// shows then.
void ForgetSurfaces() {
    if (gDesktop) DeleteObject(gDesktop);
    gDesktop = nullptr;
    gDesktopSize = SIZE{};
    gComposedRects.clear();
    gScreenDirty = false;
}

}  // namespace windowing::internal

using namespace windowing::internal;

namespace windowing {

void ComposeScreen() {
    gScreenDirty = false;
    HDC screen = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) return;
    // The primary's own size: what GetDeviceCaps reports may be a test's.
    const SURFOBJ* primary = gdi::SurfaceOf(screen);
    if (!primary) {
        DeleteDC(screen);
        return;
    }
    const SIZE size = primary->sizlBitmap;
    HDC desktop = CreateCompatibleDC(screen);
    // The picture is taken before any window is drawn by this call, and again when the display
    // changes size. The old rectangles are dropped with it, as they belong to the former picture.
    if (!gDesktop || size.cx != gDesktopSize.cx || size.cy != gDesktopSize.cy) {
        // The desktop is what the display shows when the first window comes.
        if (gDesktop) DeleteObject(gDesktop);
        gDesktop = CreateCompatibleBitmap(screen, size.cx, size.cy);
        gDesktopSize = size;
        gComposedRects.clear();
        SelectObject(desktop, gDesktop);
        BitBlt(desktop, 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
    } else {
        SelectObject(desktop, gDesktop);
    }
    // Puts the desktop back wherever windows were last time, so one that moved, shrank or closed
    // leaves nothing behind. It has to come before the windows are drawn.
    for (const RECT& r : gComposedRects)
        BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, desktop, r.left, r.top, SRCCOPY);
    gComposedRects.clear();
    HDC source = CreateCompatibleDC(screen);
    // Windows are drawn in list order, so a later one covers an earlier one where they overlap.
    // Hidden windows and those that have not drawn yet are skipped.
    for (Window* w : TopLevels()) {
        if (!(w->style & WS_VISIBLE) || !w->surface) continue;
        const RECT& r = w->rect;
        HGDIOBJ old = SelectObject(source, w->surface);
        BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        gComposedRects.push_back(r);
    }
    DeleteDC(source);
    DeleteDC(desktop);
    DeleteDC(screen);
}

}  // namespace windowing

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    RECT client;
    GetClientRect(hwnd, &client);
    // The rectangle is in client coordinates and is cut to the client; null stands for the whole
    // of it.
    const RECT area = rect ? Intersection(*rect, client) : client;
    // Nothing of the client to paint; a window without a client still
    // paints its frame.
    if (Empty(area) && !Empty(client)) return TRUE;
    if (w->invalid) {
        // Just one rectangle is kept, so areas grow into their bounding box: {0, 0, 10, 10} and
        // {20, 20, 30, 30} become {0, 0, 30, 30}.
        w->invalidRect = RECT{std::min(w->invalidRect.left, area.left), std::min(w->invalidRect.top, area.top),
                              std::max(w->invalidRect.right, area.right), std::max(w->invalidRect.bottom, area.bottom)};
    } else {
        w->invalidRect = area;
    }
    w->invalid = true;
    // Once an erase is asked for it holds until the next paint, even if later calls do not ask for
    // it.
    w->erase = w->erase || erase;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    // Paints now instead of waiting for the pump, children included. Nothing is sent to windows
    // that are valid or hidden.
    PaintTree(w);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = AsWindow(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    HDC dc = ClientDc(w);
    // For a window with nothing invalid the area is empty, so the clip below lets no drawing
    // through.
    const RECT area = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    ps->hdc = dc;
    ps->rcPaint = area;
    const bool erase = w->invalid && w->erase;
    // Validated before the erase message goes out, so whatever is invalidated from there on counts
    // towards the next paint.
    w->invalid = false;
    w->erase = false;
    // A handler that returns zero has not erased, and fErase then tells the painter to do it.
    if (erase) ps->fErase = Deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// The DC comes from the paint struct and the window is not looked at, so this also works when the
// window was destroyed during painting.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    DeleteDC(ps->hdc);
    MarkScreenDirty();
    return TRUE;
}

// Covers the whole visible client, not just the invalid area as in BeginPaint. It must be given
// back through ReleaseDC, which deletes it.
HDC GetDC(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    if (!w) return nullptr;
    MarkScreenDirty();
    return ClientDc(w);
}

int ReleaseDC(HWND, HDC hdc) {
    // Marked again although GetDC did so, because a composition in between would have cleared the
    // mark before the last drawing was done.
    MarkScreenDirty();
    return DeleteDC(hdc) ? 1 : 0;
}
