// Inside the windowing stand-in: window records, the pump's state and the
// pieces the controls, dialogs and the sheet share.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace windowing::internal {

constexpr int kCaptionHeight = 18;
constexpr int kCaptionButton = 16;
constexpr int kScrollBarHeight = 12;
constexpr int kTabHeight = 20;

constexpr COLORREF kFace = 0xC0C0C0;
constexpr COLORREF kShadow = 0x808080;
constexpr COLORREF kDarkShadow = 0x404040;
constexpr COLORREF kHighlight = 0xFFFFFF;
constexpr COLORREF kText = 0x000000;
constexpr COLORREF kCaptionColor = 0x800000;  // dark blue (0x00BBGGRR)
constexpr COLORREF kCaptionText = 0xFFFFFF;

struct Window;

// State a system control keeps; the kinds live in their own files.
struct Control {
    virtual ~Control() = default;
};

struct ClassInfo {
    std::u16string name;
    WNDPROC proc = nullptr;
    int windowBytes = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    bool system = false;  // a built-in control class
    // A system class's state for a new window of it.
    std::function<std::unique_ptr<Control>()> makeControl;
};

struct ScrollBarState {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    bool shown = false;
};

// A dialog's own part (modal dialogs and the sheet's pages): its procedure
// and, once EndDialog was called, the result.
struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

struct Window {
    ClassInfo* cls = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // in the parent's client coordinates (top-level: the screen's)
    Window* parent = nullptr;
    Window* owner = nullptr;
    std::vector<Window*> children;  // bottom first
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> windowBytes;
    bool destroying = false;
    bool topmost = false;  // top-level only
    // Invalid part of the client (client coordinates), as one rectangle.
    bool invalid = false;
    RECT invalidRect{};
    bool erase = false;
    ScrollBarState hscroll, vscroll;
    std::unique_ptr<Control> control;
    std::shared_ptr<DialogState> dialog;
    // Top-level windows: the surface everything in the window paints on.
    HBITMAP surface = nullptr;
    std::vector<testing::TracedMessage> trace;

    bool IsChild() const { return (style & WS_CHILD) != 0 && parent; }
};

inline RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}
inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

HWND CreateWindowWith(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window*)>& prepare);

// Every live window; null for a handle that is none.
Window* AsWindow(HWND hwnd);
std::vector<Window*>& TopLevels();  // z-order, bottom first
Window* TopLevelOf(Window* w);
// The window's client rectangle inside the window (window coordinates).
RECT ClientInWindow(const Window* w);
// The window's origin in its top-level's surface, and its visible client
// there (clipped by every ancestor's client).
POINT WindowInSurface(const Window* w);
POINT ClientInSurface(const Window* w);
RECT VisibleClientInSurface(const Window* w);
bool EffectivelyVisible(const Window* w);
bool EffectivelyEnabled(const Window* w);

// Window procedures deliver through here so every message is traced.
LRESULT Deliver(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void NotifyParent(Window* w, WORD code);  // WM_COMMAND(id, code) to the parent

// The class a system control registers, once per process run.
void RegisterSystemClass(const std::u16string& name, WNDPROC proc, std::function<std::unique_ptr<Control>()> make,
                         HBRUSH background = nullptr);
void RegisterSystemClasses();
template <typename T>
T* ControlOf(HWND hwnd) {
    Window* w = AsWindow(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

// Painting.
void EnsureSurface(Window* top);
void PaintNonClient(Window* w);
bool PaintPending();  // paints every invalid window; true when one was painted
void MarkScreenDirty();
void ComposeIfDirty();
void ForgetSurfaces();

// A DC over a window's client, clipped to what of it is visible.
HDC ClientDc(Window* w);

// The pump. RunModal returns when `done` says so, or after a stall (false).
bool RunModal(const std::function<bool()>& done);
bool DeliverPosted();
void DropPostedFor(Window* w);
void DropTimersFor(Window* w);
bool FireDueTimer();
DWORD Now();
void Fail(const std::string& why);

// Modal dialogs and sheets, innermost last.
std::vector<Window*>& ModalStack();

// Text of a string or a resource number.
std::u16string NameText(LPCWSTR name);
bool SameNoCase(std::u16string_view a, std::u16string_view b);

// Drawing helpers for the flat look.
void FillRect(HDC dc, const RECT& r, COLORREF color);
void FrameRect(HDC dc, const RECT& r, COLORREF color);
void DrawTextIn(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color);

// Dialog templates and units.
struct ParsedTemplate {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    WORD pointSize = 0;
    std::u16string face;
};
bool ParseTemplate(const DLGTEMPLATE* t, ParsedTemplate* out);
SIZE DialogUnitsToPixels(const ParsedTemplate& t, int cx, int cy);
// Makes a dialog window of the template (not shown, no WM_INITDIALOG yet).
Window* CreateDialogWindow(const ParsedTemplate& t, HINSTANCE instance, Window* parentOrOwner, bool child,
                           DLGPROC proc);
// WM_INITDIALOG through the dialog's procedure.
void SendInitDialog(Window* dialog, LPARAM param);

// Sheet hooks for the test actions.
bool SheetActivate(Window* sheet, int index);
bool SheetOk(Window* sheet);
bool SheetCancel(Window* sheet);
bool SheetApply(Window* sheet);
bool IsSheet(const Window* w);
std::vector<std::u16string> SheetTabTitles(const Window* sheet);
std::vector<HWND> SheetPageWindows(const Window* sheet);

// The message boxes' queue and log.
void ResetMessageBoxes();
void ResetResources();
void ResetFiles();
void ResetPump();
// Set by a machine reset (testing::HaltPumps).
bool Halted();
void ResetClasses();

}  // namespace windowing::internal
