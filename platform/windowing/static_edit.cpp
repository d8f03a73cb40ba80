// "static" text (left, SS_CENTER or SS_RIGHT, lines split at '\n') and the
// bordered "edit" a user types into.
#include "platform/windowing/controls.h"

namespace windowing::internal {

namespace {

// Paints the "static" and "edit" window classes from the window's own text and lets text be typed
// into an edit. Both procedures handle WM_PAINT alone and leave the rest to DefWindowProcW;
// TypeInto changes the text and invalidates, so the new text appears at the next paint.
struct Static : Control {};
// Empty, but a type of its own: IsEdit tells an edit from other controls by it.
struct Edit : Control {};

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(dc, c, kFace);
    // The alignment sits in the low two style bits; a value that is neither centre nor right draws
    // left.
    const DWORD align = w->style & 0x3;
    const UINT format = align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    DrawTextIn(dc, w->text, c, format, EffectivelyEnabled(w) ? kText : kShadow);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    // A disabled edit shows by its background, while a disabled static shows by its text colour.
    FillRect(dc, c, EffectivelyEnabled(w) ? kHighlight : kFace);
    DrawTextIn(dc, w->text, RECT{c.left + 2, c.top, c.right, c.bottom}, DT_SINGLELINE | DT_VCENTER, kText);
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

void RegisterStaticAndEditClasses() {
    RegisterSystemClass(u"static", StaticProc, [] { return std::make_unique<Static>(); });
    RegisterSystemClass(u"edit", EditProc, [] { return std::make_unique<Edit>(); });
}

// `w` must not be null, but a window without a control simply gives false.
bool IsEdit(const Window* w) { return dynamic_cast<const Edit*>(w->control.get()) != nullptr; }

bool TypeInto(Window* edit, std::u16string_view text) {
    if (!IsEdit(edit)) return false;
    SetFocus(edit);
    // Taking the focus can run handlers that destroy the edit, so it is checked before its text is
    // touched.
    if (!AsWindow(edit)) return true;
    // Text goes at the end; there is no caret position or selection here.
    edit->text.append(text);
    InvalidateRect(edit, nullptr, TRUE);
    return true;
}

}  // namespace windowing::internal
