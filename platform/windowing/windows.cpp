// Window classes and windows: creation and destruction, messages, the
// user-data slot, visibility, enabling, text, focus and the z-order of
// top-level windows.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

constexpr DWORD kErrorClassDoesNotExist = 1411;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorInvalidWindowHandle = 1400;

// Owns each window record, keyed by the record's own address, which is also the HWND handed out. A
// pointer absent from this map is a dead or foreign handle.
std::map<Window*, std::unique_ptr<Window>> gWindows;
// Z-order from back to front: the last entry is the highest on screen, and Restack keeps windows
// flagged topmost in a block at the end. Entries are plain pointers that DestroyWindow removes
// before it frees the record.
std::vector<Window*> gTopLevels;
std::vector<std::unique_ptr<ClassInfo>> gClasses;
Window* gFocus = nullptr;

ClassInfo* FindClass(std::u16string_view name) {
    for (auto& c : gClasses)
        if (SameNoCase(c->name, name)) return c.get();
    return nullptr;
}

// Topmost windows stay above the others; otherwise the order is kept.
void Restack() {
    // Ordinary windows satisfy the predicate and go first, which is the bottom of the z-order.
    // With T topmost, {A, T, B} becomes {A, B, T}.
    std::stable_partition(gTopLevels.begin(), gTopLevels.end(), [](Window* w) { return !w->topmost; });
}

// Raises a window only within its band, because Restack puts the topmost block back on top. With T
// topmost, raising A in {A, B, T} gives {B, T, A} and then {B, A, T}. A child is not in the list,
// so the call does nothing for it.
void BringToTop(Window* w) {
    auto it = std::find(gTopLevels.begin(), gTopLevels.end(), w);
    if (it == gTopLevels.end()) return;
    gTopLevels.erase(it);
    gTopLevels.push_back(w);
    Restack();
    MarkScreenDirty();
}

// The part of the parent a child covers, to be repainted once it moves or hides.
void InvalidateUnder(Window* w) {
    if (w->IsChild()) {
        InvalidateRect(w->parent, &w->rect, TRUE);
    } else {
        MarkScreenDirty();
    }
}

bool InSubtree(const Window* w, const Window* root) {
    for (; w; w = w->parent)
        if (w == root) return true;
    return false;
}

}  // namespace

// Looks the handle up by address without dereferencing it, so a handle whose window has been
// destroyed yields null. Code that has just run a window procedure uses this to learn whether the
// window survived.
Window* AsWindow(HWND hwnd) {
    auto it = gWindows.find(static_cast<Window*>(hwnd));
    return it == gWindows.end() ? nullptr : it->second.get();
}

std::vector<Window*>& TopLevels() { return gTopLevels; }

Window* TopLevelOf(Window* w) {
    while (w && w->IsChild()) w = w->parent;
    return w;
}

// Gives the client area in the window's own coordinates. A 100 by 80 window with a plain border
// and no scroll bars gives {1, 1, 99, 79}; a caption takes a further kCaptionHeight from the top.
RECT ClientInWindow(const Window* w) {
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so both must be present; testing
    // for any overlap would give a merely bordered window a caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        r.left += 1, r.right -= 1, r.bottom -= 1, r.top += 1 + kCaptionHeight;
    } else if (w->style & (WS_BORDER | WS_DLGFRAME)) {
        r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
    }
    if (w->hscroll.shown) r.bottom -= kScrollBarHeight;
    if (w->vscroll.shown) r.right -= kScrollBarHeight;
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Works with ClientInSurface by mutual recursion up to the top-level window, whose surface starts
// at its own corner, so its screen position is left out. A child at (10, 20) in a plain-bordered
// top-level window lands at (11, 21), as the parent's client area starts at (1, 1).
POINT WindowInSurface(const Window* w) {
    if (!w->IsChild()) return POINT{0, 0};
    const POINT p = ClientInSurface(w->parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientInSurface(const Window* w) {
    const POINT p = WindowInSurface(w);
    const RECT c = ClientInWindow(w);
    return POINT{p.x + c.left, p.y + c.top};
}

RECT VisibleClientInSurface(const Window* w) {
    const POINT p = ClientInSurface(w);
    const RECT c = ClientInWindow(w);
    RECT r{p.x, p.y, p.x + (c.right - c.left), p.y + (c.bottom - c.top)};
    for (const Window* a = w->IsChild() ? w->parent : nullptr; a; a = a->IsChild() ? a->parent : nullptr)
        r = Intersection(r, VisibleClientInSurface(a));
    return r;
}

// A window counts as visible only if it and each ancestor carry WS_VISIBLE; owners are not
// consulted. Null falls through the loop and gives true, so a caller must check the handle first.
bool EffectivelyVisible(const Window* w) {
    for (; w; w = w->IsChild() ? w->parent : nullptr)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool EffectivelyEnabled(const Window* w) {
    for (; w; w = w->IsChild() ? w->parent : nullptr)
        if (w->style & WS_DISABLED) return false;
    return true;
}

// Calls the window procedure directly, after recording the message. The handler may destroy w, so
// a caller must look the handle up again with AsWindow before it uses the record.
LRESULT Deliver(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    UINT code = 0;
    if (msg == WM_NOTIFY && lParam) code = reinterpret_cast<const NMHDR*>(lParam)->code;
    w->trace.push_back(testing::TracedMessage{msg, wParam, lParam, code});
    return w->proc(w, msg, wParam, lParam);
}

// The command word carries the control's id in its low half and the notification code in its high
// half: id 5 with code 1 gives 0x00010005. Only the low 16 bits of the id survive.
void NotifyParent(Window* w, WORD code) {
    if (!w->parent) return;
    Deliver(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(w));
}

void RegisterSystemClass(const std::u16string& name, WNDPROC proc, std::function<std::unique_ptr<Control>()> make,
                         HBRUSH background) {
    if (FindClass(name)) return;
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->proc = proc;
    c->background = background;
    c->system = true;
    c->makeControl = std::move(make);
    gClasses.push_back(std::move(c));
}

void ResetClasses() {
    // Works on a copy because DestroyWindow edits gTopLevels, and checks each pointer because
    // destroying an owner also destroys the windows it owns. Windows go before classes, since each
    // record points at its ClassInfo.
    std::vector<Window*> tops = gTopLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (AsWindow(*it)) DestroyWindow(*it);
    gWindows.clear();
    gTopLevels.clear();
    gClasses.clear();
    gFocus = nullptr;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    return _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

std::u16string NameText(LPCWSTR name) {
    if (!name) return {};
    // An integer atom becomes text, for example 32770 becomes "#32770", so one lookup serves both
    // kinds of class name. A value in that low range must not be read as a string pointer.
    if (IS_INTRESOURCE(name)) return u"#" + platform::Widen(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return std::u16string(name);
}

// A window made for the stand-in's own classes and the program's, with
// `prepare` run on the record before its first message.
HWND CreateWindowWith(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window*)>& prepare) {
    RegisterSystemClasses();
    ClassInfo* cls = className ? FindClass(NameText(className)) : nullptr;
    if (!cls) {
        SetLastError(kErrorClassDoesNotExist);
        return nullptr;
    }
    Window* parentWindow = AsWindow(parent);
    // A child must have a live parent; a top-level window accepts a null or dead one and then has
    // no owner.
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->cls = cls;
    w->text = title ? std::u16string(title) : std::u16string();
    w->style = style;
    w->exStyle = exStyle;
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = 320, height = 240;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->instance = instance;
    w->proc = cls->proc;
    w->windowBytes.assign(static_cast<size_t>(cls->windowBytes), 0);
    if (cls->makeControl) w->control = cls->makeControl();
    if (style & WS_CHILD) {
        w->parent = parentWindow;
        w->id = reinterpret_cast<UINT_PTR>(menuOrId);
        parentWindow->children.push_back(w);
    } else {
        // A top-level window's owner is the top-level window of what was
        // named; topmost only means something here.
        w->owner = TopLevelOf(parentWindow);
        w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
        gTopLevels.push_back(w);
        Restack();
    }
    // The record must be in the map before the first message, because handlers reach it through
    // AsWindow. Moving the owning pointer does not move the record, so w stays valid.
    gWindows.emplace(w, std::move(owned));
    if (prepare) prepare(w);
    CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), title,
                     className, exStyle};
    // Either creation message can destroy the window from within its handler, hence the lookup
    // after each. A -1 from WM_CREATE refuses the window, which is then destroyed unless the
    // handler already did so.
    Deliver(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!AsWindow(w)) return nullptr;
    if (Deliver(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (AsWindow(w)) DestroyWindow(w);
        return nullptr;
    }
    if (!AsWindow(w)) return nullptr;
    if (w->style & WS_VISIBLE) {
        InvalidateRect(w, nullptr, TRUE);
        PaintNonClient(w);
        MarkScreenDirty();
    }
    return w;
}

}  // namespace windowing::internal

using namespace windowing::internal;

ATOM RegisterClassW(const WNDCLASSW* wc) {
    RegisterSystemClasses();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbWndExtra > 40) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string name = NameText(wc->lpszClassName);
    if (FindClass(name)) {
        SetLastError(kErrorClassAlreadyExists);
        return 0;
    }
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->proc = wc->lpfnWndProc;
    c->windowBytes = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->background = wc->hbrBackground;
    gClasses.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowWith(exStyle, className, title, style, x, y, width, height, parent, menuOrId, instance,
                            param, nullptr);
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    // The flag makes a second DestroyWindow from a handler of this window return FALSE, where it
    // would otherwise recurse.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned top-level windows go first, then the children, each before its parent.
    std::vector<Window*> owned;
    // Collected first, because each nested DestroyWindow changes gTopLevels and would invalidate a
    // running iterator. A handler may also have destroyed a later entry, so each is looked up
    // again.
    for (Window* t : gTopLevels)
        if (t->owner == w) owned.push_back(t);
    for (Window* o : owned)
        if (AsWindow(o)) DestroyWindow(o);
    std::vector<Window*> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (AsWindow(*it)) DestroyWindow(*it);
    if (gFocus && InSubtree(gFocus, w)) gFocus = nullptr;
    if (w->dialog) w->dialog->ended = true;
    Deliver(w, WM_DESTROY, 0, 0);
    Deliver(w, WM_NCDESTROY, 0, 0);
    // Runs after the last message, so anything the destruction handlers posted or any timer they
    // set for this window goes too.
    DropPostedFor(w);
    DropTimersFor(w);
    if (w->IsChild()) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        if (w->style & WS_VISIBLE) InvalidateRect(w->parent, &w->rect, TRUE);
    } else {
        gTopLevels.erase(std::remove(gTopLevels.begin(), gTopLevels.end(), w), gTopLevels.end());
        // An owned window can remain here if it was created during the messages above; clearing
        // its owner keeps it from pointing at the freed record.
        for (Window* t : gTopLevels)
            if (t->owner == w) t->owner = nullptr;
        MarkScreenDirty();
    }
    if (w->surface) DeleteObject(w->surface);
    auto& modal = ModalStack();
    modal.erase(std::remove(modal.begin(), modal.end(), w), modal.end());
    gWindows.erase(w);
    return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            if (!w->cls->background) return 0;
            RECT c;
            GetClientRect(hwnd, &c);
            auto dc = reinterpret_cast<HDC>(wParam);
            HGDIOBJ oldBrush = SelectObject(dc, w->cls->background);
            // A null pen keeps Rectangle from drawing an outline, and both old objects go back so
            // the caller's device context is left as it came.
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Rectangle(dc, c.left, c.top, c.right, c.bottom);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            return 1;
        }
        case WM_SETTEXT:
            w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
            if (w->style & WS_VISIBLE) {
                PaintNonClient(w);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return TRUE;
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<WCHAR*>(lParam);
            // wParam is the buffer size including the terminator. Zero must be turned away here,
            // or the subtraction below would wrap round. With "Hello" and a size of 4, n is 3 and
            // the buffer receives "Hel" and a null.
            if (!out || wParam == 0) return 0;
            const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            std::copy(w->text.begin(), w->text.begin() + static_cast<ptrdiff_t>(n), out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        default: return 0;
    }
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    return w ? Deliver(w, msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
    Window* w = AsWindow(hwnd);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
        case GWL_USERDATA: return w->userData;
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_ID: return static_cast<LONG_PTR>(w->id);
        default: break;
    }
    // A slot is four bytes and must fit whole: with 8 extra bytes, offset 4 passes and 5 fails.
    // The bytes are copied with memcpy because an offset need not be aligned.
    if (index < 0 || static_cast<size_t>(index) + 4 > w->windowBytes.size()) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    LONG v;
    std::memcpy(&v, w->windowBytes.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = AsWindow(hwnd);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    const LONG_PTR old = GetWindowLongW(hwnd, index);
    switch (index) {
        case GWL_USERDATA: w->userData = value; return old;
        case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
        case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
        case GWL_ID: w->id = static_cast<UINT_PTR>(value); return old;
        default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + 4 > w->windowBytes.size()) return 0;
    const LONG v = static_cast<LONG>(value);
    std::memcpy(w->windowBytes.data() + index, &v, sizeof v);
    return old;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    if (was == show) return was;
    if (show) {
        // The flag is set before WM_SHOWWINDOW but on hiding is cleared after it, so the window
        // carries WS_VISIBLE when either message is sent.
        w->style |= WS_VISIBLE;
        Deliver(w, WM_SHOWWINDOW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        PaintNonClient(w);
        for (Window* c : w->children) InvalidateRect(c, nullptr, TRUE);
        MarkScreenDirty();
    } else {
        Deliver(w, WM_SHOWWINDOW, FALSE, 0);
        w->style &= ~WS_VISIBLE;
        if (gFocus && InSubtree(gFocus, w)) gFocus = nullptr;
        InvalidateUnder(w);
    }
    return was;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (!enable && gFocus && InSubtree(gFocus, w)) gFocus = nullptr;
    Deliver(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w && EffectivelyVisible(w);
}

HWND GetParent(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    if (!w) return nullptr;
    return w->IsChild() ? w->parent : w->owner;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = AsWindow(hwnd);
    if (!w || !rect) return FALSE;
    const RECT c = ClientInWindow(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    return Deliver(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
    Window* w = hwnd ? AsWindow(hwnd) : nullptr;
    if (hwnd && !w) return nullptr;
    Window* old = gFocus;
    if (old == w) return old;
    // Set before either message, so a WM_KILLFOCUS handler can move the focus again. If it does,
    // or if it destroys w, which clears gFocus, the check below skips WM_SETFOCUS.
    gFocus = w;
    if (old) Deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (w && gFocus == w) Deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    const RECT before = w->rect;
    RECT r = w->rect;
    // A move shifts the rectangle and keeps its size, then the sizing step works from the new
    // corner. From {10, 10, 110, 60} with x 20, y 30, cx 50 and cy 40 it goes through {20, 30,
    // 120, 80} to {20, 30, 70, 70}.
    if (!(flags & SWP_NOMOVE)) r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max(cx, 0), r.bottom = r.top + std::max(cy, 0);
    const bool moved = r.left != before.left || r.top != before.top;
    const bool sized = (r.right - r.left) != (before.right - before.left) || (r.bottom - r.top) != (before.bottom - before.top);
    if (moved || sized) {
        if (w->style & WS_VISIBLE) InvalidateUnder(w);
        w->rect = r;
        if (sized) {
            Deliver(w, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
            if (!AsWindow(hwnd)) return FALSE;
        }
        if (moved) Deliver(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
        if (!AsWindow(hwnd)) return FALSE;
        if (w->style & WS_VISIBLE) {
            // A child's pixels live in its top-level's surface: it paints
            // itself again where it now is.
            if (sized || w->IsChild()) {
                InvalidateRect(hwnd, nullptr, TRUE);
                PaintNonClient(w);
                std::function<void(Window*)> all = [&](Window* c) {
                    InvalidateRect(c, nullptr, TRUE);
                    for (Window* g : c->children) all(g);
                };
                for (Window* c : w->children) all(c);
            }
            // A top-level window that only moved keeps its surface contents, so marking the screen
            // for redrawing is enough.
            MarkScreenDirty();
        }
    }
    // Z-order and the topmost band mean something for top-level windows only.
    if (!(flags & SWP_NOZORDER) && !w->IsChild()) {
        // HWND_NOTOPMOST clears the flag and then raises the window to the top of the ordinary
        // band; HWND_TOP raises it within its present band.
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        else if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST || insertAfter == HWND_TOP) BringToTop(w);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
    // Searches from the top of the z-order down. A null argument matches anything, so two nulls
    // give the highest window.
    for (auto it = gTopLevels.rbegin(); it != gTopLevels.rend(); ++it) {
        Window* w = *it;
        if (className && !SameNoCase(w->cls->name, NameText(className))) continue;
        if (title && !SameNoCase(w->text, title)) continue;
        return w;
    }
    return nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    Window* w = TopLevelOf(AsWindow(hwnd));
    if (!w) return FALSE;
    BringToTop(w);
    return TRUE;
}

namespace windowing::testing {

bool HasFocus(HWND hwnd) { return hwnd && static_cast<Window*>(hwnd) == gFocus && AsWindow(hwnd); }

}  // namespace windowing::testing
