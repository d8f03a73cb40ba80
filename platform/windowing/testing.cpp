// The test side: acting as the user and reading what the windows hold.
#include <cstdio>
#include <functional>

#include "platform/text.h"
#include "platform/windowing/controls.h"

namespace windowing::testing {

using namespace windowing::internal;

namespace {

// The user reaches only what is shown and enabled, down from its top level.
Window* Reachable(HWND hwnd) {
    // A handle that AsWindow cannot resolve ends up as the same null as a hidden or disabled
    // window. The action functions below turn that null into false before any control or message
    // is touched.
    Window* w = AsWindow(hwnd);
    return (w && EffectivelyVisible(w) && EffectivelyEnabled(w)) ? w : nullptr;
}

// The digits are zero-padded to eight, so the text has a fixed width. MessageName depends on that
// width when it cuts off the leading four. Eight digits and the terminator take 9 of the 16 bytes.
std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Appends to one shared string in pre-order: a window's line comes first, then its children in
// list order, each level two spaces further in. A window at depth 3 starts after six spaces.
void Dump(Window* w, int depth, std::string* out) {
    out->append(static_cast<size_t>(depth) * 2, ' ');
    const RECT& r = w->rect;
    *out += platform::Narrow(w->cls->name) + " id=" + std::to_string(w->id) + " \"" + platform::Narrow(w->text) +
            "\" style=" + Hex(w->style) + " ex=" + Hex(w->exStyle) + " rect=(" + std::to_string(r.left) + "," +
            std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    *out += EffectivelyVisible(w) ? " visible" : " hidden";
    *out += EffectivelyEnabled(w) ? " enabled" : " disabled";
    if (HasFocus(w)) *out += " focus";
    // Only BST_CHECKED is printed, so another check state looks like unchecked in the dump.
    if (ButtonCheck(w) == BST_CHECKED) *out += " checked";
    // A null item list leaves this part out, while a combo box with no items still prints items=0.
    if (const auto* items = ComboItemsOf(w)) *out += " items=" + std::to_string(items->size()) + " sel=" + std::to_string(ComboSelectionOf(w));
    TrackbarState t;
    // The trackbar fields are printed only when TrackbarOf reports success, so t's default zeros
    // are not shown for other windows.
    if (TrackbarOf(w, &t))
        *out += " range=" + std::to_string(t.min) + ".." + std::to_string(t.max) + " pos=" + std::to_string(t.position);
    *out += "\n";
    for (Window* c : w->children) Dump(c, depth + 1, out);
}

// The window itself is tried before its children, and the text must match in full, including case.
// A hidden match does not end a shown-only search; the walk goes on to its children and then to
// the siblings.
Window* FindText(Window* w, std::u16string_view text, bool shownOnly) {
    if (w->text == text && (!shownOnly || EffectivelyVisible(w))) return w;
    for (Window* c : w->children)
        if (Window* f = FindText(c, text, shownOnly)) return f;
    return nullptr;
}

// Two passes: the first takes a shown direct child, the second searches each child's subtree.
// Hidden windows with the same id are passed over, so if two pages both hold id 5 and only the
// second page is shown, the second page's control is found. The starting window itself is not a
// candidate.
Window* FindId(Window* p, int id) {
    for (Window* c : p->children)
        if (static_cast<int>(c->id) == id && EffectivelyVisible(c)) return c;
    for (Window* c : p->children)
        if (Window* f = FindId(c, id)) return f;
    return nullptr;
}

}  // namespace

bool Click(HWND control) {
    Window* w = Reachable(control);
    // ClickButton runs only for a reachable window, and its own answer decides whether the click
    // counted.
    return w && ClickButton(w);
}

bool TypeText(HWND edit, std::u16string_view text) {
    Window* w = Reachable(edit);
    return w && TypeInto(w, text);
}

bool SelectCombo(HWND combo, int index) {
    Window* w = Reachable(combo);
    return w && ChooseComboItem(w, index);
}

bool DragTrackbar(HWND trackbar, int position) {
    Window* w = Reachable(trackbar);
    return w && DragThumb(w, position);
}

bool StepTrackbar(HWND trackbar, int direction) {
    Window* w = Reachable(trackbar);
    return w && StepThumb(w, direction);
}

bool ScrollBar(HWND window, int bar, WORD code, int position) {
    Window* w = Reachable(window);
    // A bar that is neither SB_HORZ nor SB_VERT falls through to false, as does a bar the window
    // has but does not show.
    if (!w || !(bar == SB_HORZ ? w->hscroll.shown : bar == SB_VERT ? w->vscroll.shown : false)) return false;
    // The position travels in the high word of wParam, so only its low 16 bits survive: 70000
    // arrives as 4464. The zero lParam marks a window's own scroll bar, as opposed to a scroll bar
    // control.
    Deliver(w, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
    return true;
}

bool ActivateTab(HWND sheet, int index) {
    Window* w = Reachable(sheet);
    // IsSheet is asked before SheetActivate, so a plain dialog or control is refused here.
    return w && IsSheet(w) && SheetActivate(w, index);
}

bool PressOK(HWND sheetOrDialog) {
    Window* w = Reachable(sheetOrDialog);
    if (!w) return false;
    if (IsSheet(w)) return SheetOk(w);
    // For anything but a sheet, the command goes straight to the window's procedure. No OK button
    // has to exist, and true means the message was delivered, not that the dialog closed.
    Deliver(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
}

bool PressCancel(HWND sheetOrDialog) {
    Window* w = Reachable(sheetOrDialog);
    if (!w) return false;
    if (IsSheet(w)) return SheetCancel(w);
    Deliver(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
}

bool PressApply(HWND sheet) {
    Window* w = Reachable(sheet);
    return w && IsSheet(w) && SheetApply(w);
}

bool CaptionClose(HWND topLevel) {
    Window* w = Reachable(topLevel);
    // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with only
    // WS_BORDER has no caption to press.
    if (!w || w->IsChild() || (w->style & WS_CAPTION) != WS_CAPTION) return false;
    // The procedure may refuse to close, and the result is still true because the press itself
    // took place.
    Deliver(w, WM_CLOSE, 0, 0);
    return true;
}

bool CaptionOK(HWND topLevel) {
    Window* w = Reachable(topLevel);
    if (!w || w->IsChild() || (w->style & WS_CAPTION) != WS_CAPTION || !(w->exStyle & WS_EX_CAPTIONOKBTN)) return false;
    Deliver(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
}

// Direct children only, in list order and whether shown or not. The first match wins when an id
// occurs twice.
HWND FindChild(HWND parent, int id) {
    Window* p = AsWindow(parent);
    if (!p) return nullptr;
    for (Window* c : p->children)
        if (static_cast<int>(c->id) == id) return c;
    return nullptr;
}

HWND FindDescendant(HWND parent, int id) {
    // Each level repeats this step, so a direct child beats a deeper window with the same id, even
    // one under an earlier sibling.
    if (HWND child = FindChild(parent, id)) return child;
    Window* p = AsWindow(parent);
    if (!p) return nullptr;
    for (Window* c : p->children)
        if (HWND found = FindDescendant(c, id)) return found;
    return nullptr;
}

HWND FindShownDescendant(HWND parent, int id) {
    Window* p = AsWindow(parent);
    return p ? FindId(p, id) : nullptr;
}

HWND FindByText(std::u16string_view text) {
    const auto& tops = TopLevels();
    // The list runs from the bottom window to the top one, so it is walked backwards to let the
    // topmost match win.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Window* f = FindText(*it, text, false)) return f;
    return nullptr;
}

HWND FindShownByText(std::u16string_view text) {
    const auto& tops = TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Window* f = FindText(*it, text, true)) return f;
    return nullptr;
}

std::u16string GetText(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w ? w->text : std::u16string();
}

std::u16string ClassOf(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w ? w->cls->name : std::u16string();
}

bool IsEffectivelyVisible(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w && EffectivelyVisible(w);
}

bool IsEffectivelyEnabled(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w && EffectivelyEnabled(w);
}

int CheckState(HWND button) {
    Window* w = AsWindow(button);
    return w ? ButtonCheck(w) : BST_UNCHECKED;
}

std::vector<std::u16string> ComboItems(HWND combo) {
    Window* w = AsWindow(combo);
    const auto* items = w ? ComboItemsOf(w) : nullptr;
    return items ? *items : std::vector<std::u16string>{};
}

int ComboSelection(HWND combo) {
    Window* w = AsWindow(combo);
    // A dead handle gives the same -1 as a combo box without a selection.
    return w ? ComboSelectionOf(w) : -1;
}

TrackbarState Trackbar(HWND trackbar) {
    // The defaults are all zero, and that is what a dead handle returns.
    TrackbarState t;
    if (Window* w = AsWindow(trackbar)) TrackbarOf(w, &t);
    return t;
}

SCROLLINFO ScrollState(HWND hwnd, int bar, bool* shown) {
    Window* w = AsWindow(hwnd);
    // Written before the checks, so the caller's flag has a value on the early return too.
    if (shown) *shown = false;
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return SCROLLINFO{};
    const ScrollBarState& b = bar == SB_HORZ ? w->hscroll : w->vscroll;
    if (shown) *shown = b.shown;
    return b.info;
}

RECT WindowRect(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w ? w->rect : RECT{};
}

// The result is a separate vector, so a caller can create or destroy windows while walking it.
std::vector<HWND> TopLevelWindows() { return std::vector<HWND>(TopLevels().begin(), TopLevels().end()); }

std::vector<HWND> SheetPages(HWND sheet) { return SheetPageWindows(AsWindow(sheet)); }

std::vector<std::u16string> SheetTabs(HWND sheet) { return SheetTabTitles(AsWindow(sheet)); }

// The newest modal window is at the back of the stack. The empty test must come first, because
// back() on an empty container is undefined.
HWND ActiveModal() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

std::vector<TracedMessage> MessageTrace(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    // The caller gets a copy that later messages do not extend. To see new ones, ask again and
    // compare sizes.
    return w ? w->trace : std::vector<TracedMessage>{};
}

std::string MessageName(UINT msg) {
    switch (msg) {
        case WM_CREATE: return "WM_CREATE";
        case WM_DESTROY: return "WM_DESTROY";
        case WM_SIZE: return "WM_SIZE";
        case WM_MOVE: return "WM_MOVE";
        case WM_SETFOCUS: return "WM_SETFOCUS";
        case WM_KILLFOCUS: return "WM_KILLFOCUS";
        case WM_ENABLE: return "WM_ENABLE";
        case WM_SETTEXT: return "WM_SETTEXT";
        case WM_GETTEXT: return "WM_GETTEXT";
        case WM_PAINT: return "WM_PAINT";
        case WM_CLOSE: return "WM_CLOSE";
        case WM_ERASEBKGND: return "WM_ERASEBKGND";
        case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
        case WM_DRAWITEM: return "WM_DRAWITEM";
        case WM_NOTIFY: return "WM_NOTIFY";
        case WM_NCCREATE: return "WM_NCCREATE";
        case WM_NCDESTROY: return "WM_NCDESTROY";
        case WM_INITDIALOG: return "WM_INITDIALOG";
        case WM_COMMAND: return "WM_COMMAND";
        case WM_TIMER: return "WM_TIMER";
        case WM_HSCROLL: return "WM_HSCROLL";
        case WM_VSCROLL: return "WM_VSCROLL";
        case PSM_APPLY: return "PSM_APPLY";
        // Keeps the low four of Hex's eight digits: WM_USER + 1 gives 00000401 and so "0x0401".
        // Higher digits are dropped, so two messages that differ only there share a name.
        default: return "0x" + Hex(msg).substr(4);
    }
}

std::string DumpTree() {
    std::string out;
    for (Window* w : TopLevels()) Dump(w, 0, &out);
    return out;
}

std::vector<COLORREF> ClientPixels(HWND hwnd, int* width, int* height) {
    Window* w = AsWindow(hwnd);
    std::vector<COLORREF> pixels;
    // On a dead handle the result is empty and width and height are left as the caller set them.
    // Otherwise both pointers are written without a check and must not be null.
    if (!w) return pixels;
    RECT c;
    GetClientRect(hwnd, &c);
    *width = c.right, *height = c.bottom;
    HDC dc = ClientDc(w);
    // Rows from the top, each from left to right, so pixel (x, y) is at y * width + x. With a
    // width of 50, (3, 2) is element 103.
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    DeleteDC(dc);
    return pixels;
}

bool WriteWindowPng(HWND topLevel, const std::string& path, std::string* error) {
    Window* w = AsWindow(topLevel);
    // A child is turned away because the picture is taken from a top-level surface, and so is a
    // top-level window that has no surface yet.
    if (!w || w->IsChild() || !w->surface) {
        if (error) *error = "not a painted top-level window";
        return false;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // Selecting the surface itself gives the whole window with its frame, where ClientPixels reads
    // only the client. Deleting the DC afterwards does not delete the bitmap, which stays with the
    // window.
    SelectObject(dc, w->surface);
    const bool ok = gdi::WritePng(path, dc, error);
    DeleteDC(dc);
    return ok;
}

}  // namespace windowing::testing
