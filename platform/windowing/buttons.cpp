// "BUTTON": push buttons, check boxes the program checks, auto radio buttons
// that check themselves and clear their group, and owner-drawn buttons that
// their parent paints through WM_DRAWITEM.
#include "platform/windowing/controls.h"

namespace windowing::internal {

namespace {

// Keeps the state of a button and runs its window class, from messages to simulated clicks.
// ButtonProc answers messages out of the Button held in the window's control, and most changes go
// through SetChecked, which asks for a repaint that arrives later as WM_PAINT. Owner-drawn buttons
// are instead handed to the parent, at once when focus or the pressed state changes. ClickButton
// plays a whole click: press, release, focus, check, then the notification. Program code can run
// in several of these steps and destroy the window, so it is looked up again before the state is
// used further.
struct Button : Control {
    bool checked = false;
    bool pressed = false;
};

// The kind is one value held in several bits, not a set of flags, so it is masked and then
// compared as a whole.
DWORD KindOf(const Window* w) { return w->style & BS_TYPEMASK; }

// The window must hold a Button, since the cast is unchecked. Focus is passed in because a focus
// message tells the new state itself, while the other callers ask for the current one.
UINT ItemState(Window* w, bool focused) {
    auto* b = static_cast<Button*>(w->control.get());
    UINT state = 0;
    if (b->pressed) state |= ODS_SELECTED;
    if (focused) state |= ODS_FOCUS;
    if (!EffectivelyEnabled(w)) state |= ODS_DISABLED;
    return state;
}

// The parent draws before this returns, so the caller can release the DC right after. A button
// without a parent is not drawn at all.
void DrawItem(Window* w, HDC dc, UINT action, bool focused) {
    if (!w->parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(w->id);
    dis.itemAction = action;
    dis.itemState = ItemState(w, focused);
    dis.hwndItem = w;
    dis.hDC = dc;
    GetClientRect(w, &dis.rcItem);
    // The struct lives on this stack frame, so the pointer is good only while the parent handles
    // the message.
    Deliver(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
}

// An owner-drawn button's parent draws it now, outside WM_PAINT.
void DrawItemNow(Window* w, UINT action, bool focused) {
    HDC dc = GetDC(w);
    DrawItem(w, dc, action, focused);
    ReleaseDC(w, dc);
}

void PaintButton(Window* w, HDC dc) {
    auto* b = static_cast<Button*>(w->control.get());
    RECT c;
    GetClientRect(w, &c);
    const COLORREF text = EffectivelyEnabled(w) ? kText : kShadow;
    switch (KindOf(w)) {
        case BS_CHECKBOX:
        case BS_AUTORADIOBUTTON: {
            // The box is centred in height: in a client 20 high, top is (20 - 12) / 2 = 4 and the
            // box spans 4 to 16.
            const int box = 12, top = (c.bottom - box) / 2;
            const RECT r{0, top, box, top + box};
            const bool radio = KindOf(w) == BS_AUTORADIOBUTTON;
            // The class has no background brush: without this an unchecked
            // box would keep the dot it had.
            FillRect(dc, c, kFace);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            HPEN pen = CreatePen(PS_SOLID, 1, kDarkShadow);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            if (radio) Ellipse(dc, r.left, r.top, r.right, r.bottom);
            else Rectangle(dc, r.left, r.top, r.right, r.bottom);
            // The old objects go back in before the pen is deleted, because GDI does not free a
            // pen that is still selected into a DC.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(pen);
            // Three pixels are left free on each side, so the mark is 6 by 6 in the 12 pixel box.
            // Radio buttons get the same square mark inside their circle.
            if (b->checked) FillRect(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kText);
            DrawTextIn(dc, w->text, RECT{box + 4, 0, c.right, c.bottom}, DT_SINGLELINE | DT_VCENTER, text);
            break;
        }
        default: {
            FillRect(dc, c, b->pressed ? kShadow : kFace);
            FrameRect(dc, c, kDarkShadow);
            DrawTextIn(dc, w->text, c, DT_SINGLELINE | DT_CENTER | DT_VCENTER, text);
            break;
        }
    }
}

void SetChecked(Window* w, bool checked) {
    auto* b = static_cast<Button*>(w->control.get());
    // An unchanged state causes no repaint, so clearing a group repaints just the buttons that
    // were checked.
    if (b->checked == checked) return;
    b->checked = checked;
    InvalidateRect(w, nullptr, TRUE);
}

// Auto radio buttons from the group's WS_GROUP control up to the next one.
void ClearGroup(Window* w) {
    // The window must be in its parent's child list, as the search below has no other end.
    const auto& siblings = w->parent->children;
    size_t at = 0;
    while (siblings[at] != w) ++at;
    // The walk back stays put when the button itself has WS_GROUP. With siblings A (group), B, C
    // (group), D and a click on B, first becomes 0, A is cleared and the loop ends at C.
    size_t first = at;
    while (first > 0 && !(siblings[first]->style & WS_GROUP)) --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        Window* s = siblings[i];
        // The first control may carry WS_GROUP itself, so only a later one ends the group.
        if (i > first && (s->style & WS_GROUP)) break;
        // The style bits mean something else in other classes, so the control's type is checked
        // before its kind. Labels and the like inside the group are passed over.
        if (s != w && dynamic_cast<Button*>(s->control.get()) && KindOf(s) == BS_AUTORADIOBUTTON) SetChecked(s, false);
    }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    auto* b = static_cast<Button*>(w->control.get());
    switch (msg) {
        case BM_GETCHECK: return b->checked ? BST_CHECKED : BST_UNCHECKED;
        // Values other than BST_CHECKED clear the mark. The parent is not notified, since the
        // program made the change.
        case BM_SETCHECK: SetChecked(w, wParam == BST_CHECKED); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (KindOf(w) == BS_OWNERDRAW) DrawItem(w, dc, ODA_DRAWENTIRE, testing::HasFocus(hwnd));
            else PaintButton(w, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The message decides the focus state here. The other kinds show no focus and need no
            // drawing.
            if (KindOf(w) == BS_OWNERDRAW) DrawItemNow(w, ODA_FOCUS, msg == WM_SETFOCUS);
            return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterButtonClass() {
    // Each window of the class gets its own Button from this factory, which is what the unchecked
    // casts in ButtonProc and the painting code rely on.
    RegisterSystemClass(u"BUTTON", ButtonProc, [] { return std::make_unique<Button>(); });
}

bool ClickButton(Window* w) {
    auto* b = dynamic_cast<Button*>(w->control.get());
    if (!b) return false;
    const bool ownerDraw = KindOf(w) == BS_OWNERDRAW;
    // Pressed, then released, each drawn; the press gives the focus once released.
    for (bool pressed : {true, false}) {
        // The Button belongs to the window, so b must not be touched once the drawing below has
        // destroyed it. That case still returns true, as the click did reach a button.
        b->pressed = pressed;
        if (ownerDraw) {
            DrawItemNow(w, ODA_SELECT, testing::HasFocus(w));
        } else {
            // UpdateWindow paints before the loop goes on. Without it the pressed and released
            // states would merge into one later paint.
            InvalidateRect(w, nullptr, TRUE);
            UpdateWindow(w);
        }
        if (!AsWindow(w)) return true;
    }
    SetFocus(w);
    if (!AsWindow(w)) return true;
    // A check box waits for the program's BM_SETCHECK.
    if (KindOf(w) == BS_AUTORADIOBUTTON) {
        // The whole group is settled before BN_CLICKED goes out, so a handler that reads the
        // checks sees the new choice alone.
        SetChecked(w, true);
        ClearGroup(w);
    }
    NotifyParent(w, BN_CLICKED);
    return true;
}

int ButtonCheck(Window* w) {
    auto* b = dynamic_cast<Button*>(w->control.get());
    return b && b->checked ? BST_CHECKED : BST_UNCHECKED;
}

}  // namespace windowing::internal

using namespace windowing::internal;

// Works by id range and ignores WS_GROUP, unlike ClearGroup. With 10 to 12 and check 11, button 11
// is set and 10 and 12 are cleared; a check outside the range clears them all. Controls that are
// not buttons are skipped, and no notification is sent.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    Window* d = AsWindow(dialog);
    if (!d) return FALSE;
    for (Window* c : d->children) {
        const int id = static_cast<int>(c->id);
        if (id >= first && id <= last && dynamic_cast<Button*>(c->control.get()))
            SetChecked(c, id == check);
    }
    return TRUE;
}
