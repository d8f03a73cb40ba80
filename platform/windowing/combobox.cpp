// "combobox" as a drop-down list: items in the order added, one selection.
// The window is as high as its selection field, whatever height it was
// made with (the rest is the list, which opens only while the user chooses).
#include "platform/text.h"
#include "platform/windowing/controls.h"

namespace windowing::internal {

namespace {

// Holds the items and selection of a drop-down list and paints its closed field. ComboProc serves
// the program's messages, which change the list without telling the parent, while ChooseComboItem
// plays the user's choice and does send CBN_SELCHANGE. Both work on the ComboBox kept in the
// window's control, and changes to what the field shows are painted by a later WM_PAINT. The
// remaining functions let callers read the items and the selection directly.
constexpr int kFieldHeight = 20;

struct ComboBox : Control {
    std::vector<std::u16string> items;
    // Either -1 for no selection or a valid index into items. Items are only appended or cleared
    // together, and clearing resets this, so a stored index stays good.
    int selection = -1;
};

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    auto* c = static_cast<ComboBox*>(w->control.get());
    // Taken before the message acts, so CB_ADDSTRING can return it as the index of the new item:
    // the first add returns 0.
    const int count = static_cast<int>(c->items.size());
    // wParam is unsigned, and going through a signed type keeps a caller's -1 negative. It is an
    // index only for the messages below that read it as one.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (msg) {
        case WM_CREATE: {
            // The border takes a pixel at top and bottom, so a bordered window needs 22 to keep a
            // field of 20. The minimum only shrinks: a height of 100 becomes 22, but 15 stays 15.
            const int fieldHeight = kFieldHeight + ((w->style & WS_BORDER) ? 2 : 0);
            w->rect.bottom = std::min(w->rect.bottom, w->rect.top + fieldHeight);
            return 0;
        }
        case CB_RESETCONTENT:
            c->items.clear();
            c->selection = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case CB_ADDSTRING:
            if (!lParam) return CB_ERR;
            // The text is copied, so the caller may reuse its buffer afterwards.
            c->items.emplace_back(reinterpret_cast<LPCWSTR>(lParam));
            return count;
        case CB_SETCURSEL:
            // No notification: only the user's choice tells the parent.
            c->selection = (index >= 0 && index < count) ? index : -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            // Clearing the selection with -1 also returns CB_ERR, even though the clearing worked.
            return c->selection >= 0 ? c->selection : CB_ERR;
        case CB_GETCURSEL: return c->selection >= 0 ? c->selection : CB_ERR;
        case CB_GETLBTEXT: {
            if (index < 0 || index >= count || !lParam) return CB_ERR;
            const std::u16string& item = c->items[static_cast<size_t>(index)];
            auto* out = reinterpret_cast<WCHAR*>(lParam);
            // The message carries no buffer size, so the caller's buffer must have room for the
            // text and its terminator. The returned length leaves the terminator out.
            std::copy(item.begin(), item.end(), out);
            out[item.size()] = 0;
            return static_cast<LRESULT>(item.size());
        }
        case CB_FINDSTRINGEXACT: {
            if (!lParam || count == 0) return CB_ERR;
            const std::u16string_view wanted(reinterpret_cast<LPCWSTR>(lParam));
            // From the item after `start` round to it; -1 searches from the top.
            const int start = (index < -1 || index >= count) ? -1 : index;
            for (int k = 1; k <= count; ++k) {
                // With 4 items and start 2 the order is 3, 0, 1, 2, so the start item itself is
                // tried last. With start -1 it is 0, 1, 2, 3; k begins at 1, so the sum is never
                // negative.
                const int i = (start + k) % count;
                if (SameNoCase(c->items[static_cast<size_t>(i)], wanted)) return i;
            }
            return CB_ERR;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, r, EffectivelyEnabled(w) ? kHighlight : kFace);
            // The rightmost 16 pixels belong to the arrow, and the item text below ends where they
            // begin.
            const RECT arrow{r.right - 16, r.top, r.right, r.bottom};
            FillRect(dc, arrow, kFace);
            FrameRect(dc, arrow, kShadow);
            const int mx = (arrow.left + arrow.right) / 2, my = (arrow.top + arrow.bottom) / 2;
            const POINT tri[3] = {{mx - 4, my - 2}, {mx + 4, my - 2}, {mx, my + 3}};
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // With no pen the triangle is made of its black fill alone.
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, tri, 3);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            if (c->selection >= 0)
                DrawTextIn(dc, c->items[static_cast<size_t>(c->selection)], RECT{r.left + 2, r.top, arrow.left, r.bottom},
                           DT_SINGLELINE | DT_VCENTER, kText);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterComboBoxClass() {
    // The factory gives each window its own ComboBox, which makes the unchecked cast in ComboProc
    // valid.
    RegisterSystemClass(u"combobox", ComboProc, [] { return std::make_unique<ComboBox>(); });
}

bool ChooseComboItem(Window* w, int index) {
    auto* c = dynamic_cast<ComboBox*>(w->control.get());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    // Focus handlers run here and may destroy the window, and the ComboBox with it, so c is used
    // again only after the check.
    SetFocus(w);
    if (!AsWindow(w)) return true;
    // Stored before the parent is told, so a CB_GETCURSEL from its handler returns the new index.
    // The notification is sent even when the same item is chosen again.
    c->selection = index;
    InvalidateRect(w, nullptr, TRUE);
    NotifyParent(w, CBN_SELCHANGE);
    return true;
}

// The pointer leads into the control itself: it shows later changes and must not be kept past the
// window's life. It is null for a window of another kind.
const std::vector<std::u16string>* ComboItemsOf(Window* w) {
    auto* c = dynamic_cast<ComboBox*>(w->control.get());
    return c ? &c->items : nullptr;
}

// A result of -1 means either no selection or a window that is not a combo box.
int ComboSelectionOf(Window* w) {
    auto* c = dynamic_cast<ComboBox*>(w->control.get());
    return c ? c->selection : -1;
}

}  // namespace windowing::internal
