// Stand-in for the platform's windowing: window classes and windows,
// messages, painting, timers, the system controls, dialogs from templates,
// the property sheet, message boxes, resources and the file calls a program
// makes. Everything runs on one thread, deterministically, with no display
// server: time is a virtual clock that only a test (or the board program)
// advances, message boxes are answered from a queue, and what windows draw
// lands in one 32-bpp surface per top-level window, composed onto the
// display's primary through the driver after each pump that painted.
//
// The look and inner working are this stand-in's own; what it fixes:
// - Non-client: a caption of kCaptionHeight pixels (title, a close box at the
//   right, an OK box left of it for WS_EX_CAPTIONOKBTN) and a one-pixel frame
//   for WS_CAPTION or WS_BORDER; a window scroll bar is kScrollBarHeight high.
// - Dialog units: per template font, fixed: "System" (and no font) 2 px per
//   horizontal unit and 1.7 px per vertical unit, "MS Sans Serif" 1.5 and
//   1.625; pixels are rounded down. A 180 x 200 "System" page is 360 x 340.
// - The property sheet: caption with OK and close, a row of tabs
//   kTabHeight high, the pages below; no button row (there is no Apply
//   button: PSM_APPLY and the test's PressApply do what one would).
//   The sheet's icon is not drawn. Pages hear PSN_SETACTIVE, PSN_APPLY,
//   PSN_QUERYCANCEL and PSN_RESET (no PSN_KILLACTIVE); the answer to
//   PSN_QUERYCANCEL is what the page's dialog procedure returns (0 lets the
//   sheet close), as no DWL_MSGRESULT slot is kept.
// - A modal dialog, sheet or message box disables its owner's top-level
//   window while it runs (a child owner's too) and enables it again after.
// - A drop-down combobox is as high as its selection field (20 pixels, 22
//   with a border) whatever height it was made with.
// - Input is pointer and typing only; keyboard navigation is not built, and
//   WS_TABSTOP and WS_GROUP stay style words (WS_GROUP bounds radio groups).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/types.h"

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using HMENU = void*;
using HICON = void*;
using HCURSOR = void*;
using HRSRC = void*;
using HGLOBAL = void*;
using HPROPSHEETPAGE = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LONG MAKELONG(WORD lo, WORD hi) { return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16)); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// A resource number in place of a name.
inline LPCWSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// ---- Messages ----
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_USER = 0x0400;

// ---- Window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- Window calls ----
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWL_USERDATA = -21;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// ---- Classes ----
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// 0 when the class exists already (or the record is unusable); the first
// registration stays as it was. Window bytes may be 0 or 4.
ATOM RegisterClassW(const WNDCLASSW* wc);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
// Children first; the window gets WM_DESTROY and WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A direct call of the window's procedure.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queued; delivered by the next pump.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// GWL_USERDATA is pointer-sized; window bytes are read and written as 32 bits
// at offsets 0 to cbWndExtra - 4.
LONG_PTR GetWindowLongW(HWND hwnd, int index);
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value);

BOOL ShowWindow(HWND hwnd, int cmd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowVisible(HWND hwnd);  // the window and every ancestor shown
HWND GetParent(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
HWND SetFocus(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// A top-level window by class (null: any) and title (null: any).
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
BOOL SetForegroundWindow(HWND hwnd);

// ---- Painting ----
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
// rect null: the whole client. erase: the class brush fills the area first.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Paints the window now when it has something invalid.
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC over the client; what is drawn stays in the window's surface.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// ---- Timers, cursors, colours ----
// A window's timer on the virtual clock (1; 0 without a window): WM_TIMER
// with wParam id, or proc called, each time elapse milliseconds pass.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
// Cursors are names only; each SetCursor is logged (windowing::CursorLog).
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);

constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
COLORREF GetSysColor(int index);

void InitCommonControls();

// ---- Window scroll bars ----
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_ENDSCROLL = 8;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
// The bar shows while its range has room to scroll: nMax > nMin and the page
// (when set) not larger than nMax - nMin. Showing or hiding it changes the
// client. Returns the position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the children by (dx, dy) with SW_SCROLLCHILDREN; SW_INVALIDATE
// invalidates the client (erased first with SW_ERASE).
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, void* updateRegion,
                   RECT* update, UINT flags);

// ---- Controls ----
constexpr UINT BN_CLICKED = 0;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
// Checks `check` and clears the others of first..last among the dialog's children.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_FOCUS = 0x10;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;

constexpr DWORD ES_LEFT = 0x0;

constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1;

#define TRACKBAR_CLASSW u"msctls_trackbar32"
constexpr DWORD TBS_AUTOTICKS = 0x1;
constexpr DWORD TBS_VERT = 0x2;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_ENDTRACK = 8;

// ---- Dialogs ----
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x800;

// The fixed head of a dialog template; after it come the menu, the class
// (a 0 WORD each here), the caption (zero-terminated WCHARs) and, with
// DS_SETFONT, the point size (WORD) and the face name.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);

// Runs the dialog modally and returns what EndDialog gave; -1 when the
// template cannot be read. The owner's top-level window is disabled while it runs.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

// ---- Property sheet ----
constexpr DWORD PSP_DEFAULT = 0x0;
constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSP_USECALLBACK = 0x80;
constexpr DWORD PSH_USEICONID = 0x4;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;
constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
constexpr UINT PSM_APPLY = WM_USER + 110;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);
// dwSize: 40 (the record's size on the board) or this build's sizeof.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    LPCWSTR pszIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
};
struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCWSTR pszIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    HPROPSHEETPAGE* phpage;
    void* pfnCallback;
};
constexpr DWORD kBoardPropSheetRecordSize = 40;

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
// Modal. 1 after OK, 0 after Cancel or the close box, -1 when it cannot start.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);

// ---- Message boxes ----
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
// Answered from windowing::testing's queue (or by a script while it waits);
// each box is logged. 0 when nobody answers.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Resources ----
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_DIALOG MAKEINTRESOURCE(5)
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's bytes (a dialog's DLGTEMPLATE), kept for the module's life.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// A new 32-bpp bitmap of the module's picture; the caller deletes it.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

// ---- Files ----
// Paths are the board's: "\Temp\...", "\Hard Disk\...", "\Windows\..."; see
// windowing::SetFileRoot. FALSE with last error set on failure.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists);
// The module's board path ("\Windows\<name>"); 0 with last error when unknown.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// Writes the whole registry as an image file at a board path.
BOOL RegCopyFile(LPCWSTR file);

// ---- File version blocks ----
// A file's version block is project-made (windowing::SetFileVersion) and
// laid out in this stand-in's own way; read it only through VerQueryValueW.
// 0 when the file has none.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
// Copies at most `size` bytes of the block; a cut block still reads safely.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* data);
// "\VarFileInfo\Translation": the {language, code page} WORD pair (4 bytes);
// "\StringFileInfo\<language><code page in lower-case hex>\<name>": the
// value's zero-terminated text, *length in characters with the terminator.
// Names compare case-blind. FALSE when the block has no such part.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);

// ---- What a program's module brings and what the board sets up ----
namespace windowing {

// A row of a dialog template: no controls, menu or class; `face` empty
// means no font (DS_SETFONT is then cleared, else set).
struct DialogRow {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    WORD pointSize = 0;
    std::u16string face;
};
// The DLGTEMPLATE bytes of a row (2-byte aligned data).
std::vector<BYTE> BuildDialogTemplate(const DialogRow& row);

// A picture: width x height COLORREFs, rows from the top.
struct Picture {
    std::u16string name;  // empty: known by number only
    WORD id = 0;          // 0: known by name only
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};
struct ResourceTable {
    std::vector<std::pair<WORD, std::vector<BYTE>>> dialogs;  // templates by number
    std::vector<Picture> bitmaps;                             // by name (case-blind) or number
    std::vector<Picture> icons;                               // by number
};
// The module's resources, replacing any it had.
void RegisterResources(HMODULE module, ResourceTable table);
// The board path GetModuleFileNameW gives for the module (null: the program).
void SetModuleFileName(HMODULE module, std::u16string boardPath);
void ForgetModuleFileName(HMODULE module);

// The version block of the file at a board path: its translation and
// string values such as u"FileVersion".
struct VersionBlock {
    WORD language = 0x0409;
    WORD codePage = 0x04B0;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};
void SetFileVersion(std::u16string boardPath, VersionBlock block);
void RemoveFileVersion(std::u16string_view boardPath);

// The host folder in which "\Temp", "\Hard Disk" and "\Windows" live. A
// board path with ".." or outside these folders is refused.
void SetFileRoot(const std::string& hostFolder);
// The host file of a board path; empty when the path is refused.
std::string HostPath(std::u16string_view boardPath);

// The screen windows are centred on: the size set here (until the next
// reset), else the display's primary, else 640 x 480.
void SetScreenSize(int width, int height);
SIZE ScreenSize();

// Runs the pump until nothing is waiting (posted messages, due timers,
// paints), then composes the screen when something changed.
void PumpPending();
// Composes the visible top-level windows onto the display now.
void ComposeScreen();

// Every SetCursor, as the cursor's resource number.
std::vector<WORD> CursorLog();

// Back to nothing: every window destroyed, classes, timers, queues, logs,
// scripts and resources forgotten, the clock at 0.
void ResetWindowing();

}  // namespace windowing
