// The property sheet: a caption with OK and close, one tab per page, pages
// made when first shown, and the notifications pages apply and cancel by.
#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Runs a modal property sheet from pages registered beforehand. CreatePropertySheetPageW stores
// each page in gPages and hands out its address as the handle; PropertySheetW looks those handles
// up, builds the sheet window and waits in RunModal. Page dialogs are made on first activation and
// kept in Sheet::windows, which runs parallel to Sheet::pages. OK and cancel only set `ended` and
// `result`; the waiting PropertySheetW sees that, destroys the window and drops the pages.
// Handlers may destroy windows at any notification, so AsWindow is asked again after such calls.
struct Page {
    PROPSHEETPAGEW record{};
    std::u16string title;
    ParsedTemplate dialog;
};

struct Sheet : Control {
    std::vector<Page*> pages;
    std::vector<Window*> windows;  // null until made
    int active = -1;
    bool ended = false;
    INT_PTR result = 0;
};

std::vector<std::unique_ptr<Page>> gPages;

Sheet* SheetOf(const Window* w) { return w ? dynamic_cast<Sheet*>(w->control.get()) : nullptr; }

// A record passes with either the board's own record size or the size this build gives the
// structure.
bool AcceptedSize(DWORD size, size_t ours) { return size == kBoardPropSheetRecordSize || size == ours; }

// The notification lives on the stack, so a page may use the pointer only while it handles the
// message.
LRESULT Notify(Window* sheet, Window* page, UINT code) {
    PSHNOTIFY n{NMHDR{sheet, 0, code}, 0};
    return Deliver(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The pages made so far, in page order.
std::vector<Window*> Made(Sheet* s) {
    std::vector<Window*> made;
    for (Window* w : s->windows)
        if (w && AsWindow(w)) made.push_back(w);
    return made;
}

// Tabs have no stored positions: each is as wide as its title plus 12, so all titles up to `index`
// are measured. With titles 30 and 20 wide, tab 0 spans 0 to 42 and tab 1 spans 42 to 74.
RECT TabRect(Window* sheet, int index) {
    Sheet* s = SheetOf(sheet);
    HDC dc = GetDC(sheet);
    int x = 0;
    RECT r{};
    for (int i = 0; i <= index; ++i) {
        RECT text{0, 0, 0, 0};
        DrawTextW(dc, s->pages[static_cast<size_t>(i)]->title.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
        r = RECT{x, 0, x + (text.right - text.left) + 12, kTabHeight};
        x = r.right;
    }
    ReleaseDC(sheet, dc);
    return r;
}

LRESULT SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    Sheet* s = SheetOf(w);
    switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) SheetOk(w);
            else if (LOWORD(wParam) == IDCANCEL) SheetCancel(w);
            return 0;
        // Closing does not destroy the window here; SheetCancel marks the sheet ended, unless the
        // active page refuses, and PropertySheetW destroys it.
        case WM_CLOSE: SheetCancel(w); return 0;
        case PSM_APPLY: return SheetApply(w) ? TRUE : FALSE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT c;
            GetClientRect(hwnd, &c);
            FillRect(dc, RECT{0, 0, c.right, kTabHeight}, kFace);
            for (size_t i = 0; i < s->pages.size(); ++i) {
                const RECT t = TabRect(w, static_cast<int>(i));
                const bool active = static_cast<int>(i) == s->active;
                FillRect(dc, t, active ? kHighlight : kFace);
                FrameRect(dc, t, kDarkShadow);
                DrawTextIn(dc, s->pages[i]->title, t, DT_SINGLELINE | DT_CENTER | DT_VCENTER, kText);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterSheetClass() {
    RegisterSystemClass(u"#sheet", SheetProc, [] { return std::make_unique<Sheet>(); }, GetStockObject(LTGRAY_BRUSH));
}

bool IsSheet(const Window* w) { return SheetOf(w) != nullptr; }

// The result keeps page order and length: a page not yet made, or whose window is gone, gives a
// null entry.
std::vector<HWND> SheetPageWindows(const Window* sheet) {
    std::vector<HWND> out;
    if (Sheet* s = SheetOf(sheet))
        for (Window* w : s->windows) out.push_back(w && AsWindow(w) ? w : nullptr);
    return out;
}

std::vector<std::u16string> SheetTabTitles(const Window* sheet) {
    std::vector<std::u16string> out;
    if (Sheet* s = SheetOf(sheet))
        for (const Page* p : s->pages) out.push_back(p->title);
    return out;
}

bool SheetActivate(Window* sheet, int index) {
    Sheet* s = SheetOf(sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->pages.size())) return false;
    // Choosing the page already shown succeeds without a second PSN_SETACTIVE.
    if (index == s->active) return true;
    Page* page = s->pages[static_cast<size_t>(index)];
    Window*& made = s->windows[static_cast<size_t>(index)];
    if (!made || !AsWindow(made)) {
        // The page's callback hears of it right before the page dialog is made.
        if ((page->record.dwFlags & PSP_USECALLBACK) && page->record.pfnCallback &&
            !page->record.pfnCallback(nullptr, PSPCB_CREATE, &page->record))
            return false;
        // The callback runs foreign code, which may have destroyed the sheet that is to be the
        // parent.
        if (!AsWindow(sheet)) return false;
        Window* w = CreateDialogWindow(page->dialog, page->record.hInstance, sheet, true, page->record.pfnDlgProc);
        if (!w) return false;
        const RECT r = w->rect;
        // The dialog keeps its size but moves to just under the tab strip: one of 200 by 100 ends
        // at 200, kTabHeight + 100.
        w->rect = RECT{0, kTabHeight, r.right - r.left, kTabHeight + (r.bottom - r.top)};
        // Stored before the init call, so code running inside it already finds this page's window
        // and does not make a second.
        made = w;
        SendInitDialog(w, reinterpret_cast<LPARAM>(&page->record));
        // Initialisation may have destroyed or ended the sheet. The window is tested first because
        // `s` belongs to it.
        if (!AsWindow(sheet) || s->ended) return true;
    }
    // The old page is hidden only now, so a page that could not be made leaves the previous one
    // showing.
    if (s->active >= 0) {
        Window* old = s->windows[static_cast<size_t>(s->active)];
        if (old && AsWindow(old)) ShowWindow(old, SW_HIDE);
    }
    // Set before PSN_SETACTIVE, so a handler that activates this same page again returns early
    // instead of recursing.
    s->active = index;
    if (AsWindow(made)) {
        ShowWindow(made, SW_SHOW);
        Notify(sheet, made, PSN_SETACTIVE);
    }
    if (AsWindow(sheet)) InvalidateRect(sheet, nullptr, TRUE);
    return true;
}

bool SheetApply(Window* sheet) {
    Sheet* s = SheetOf(sheet);
    if (!s) return false;
    // Only pages already made are told; a page whose tab was never shown gets no PSN_APPLY. Made
    // returns a copy, so a handler that makes another page does not disturb this loop.
    for (Window* page : Made(s))
        if (AsWindow(page)) Notify(sheet, page, PSN_APPLY);
    return true;
}

bool SheetOk(Window* sheet) {
    Sheet* s = SheetOf(sheet);
    if (!s || s->ended) return false;
    SheetApply(sheet);
    // Ended only after the pages have applied, and once set it turns away a second OK or cancel.
    s->ended = true;
    s->result = 1;
    return true;
}

bool SheetCancel(Window* sheet) {
    Sheet* s = SheetOf(sheet);
    if (!s || s->ended) return false;
    // Just the active page is asked, and before any PSN_RESET, so a refusal leaves every page
    // untouched.
    if (s->active >= 0) {
        Window* active = s->windows[static_cast<size_t>(s->active)];
        // The active page may keep the sheet open: 0 lets it close.
        if (active && AsWindow(active) && Notify(sheet, active, PSN_QUERYCANCEL) != 0) return false;
    }
    for (Window* page : Made(s))
        if (AsWindow(page)) Notify(sheet, page, PSN_RESET);
    s->ended = true;
    s->result = 0;
    return true;
}

void ResetSheets() { gPages.clear(); }

}  // namespace windowing::internal

using namespace windowing::internal;

// Returns null for a bad record or a template that cannot be found or parsed. Otherwise the handle
// stays valid until a PropertySheetW call that ran with the page ends, or ResetSheets.
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* record) {
    if (!record || !AcceptedSize(record->dwSize, sizeof(PROPSHEETPAGEW)) || !record->pszTemplate) return nullptr;
    auto page = std::make_unique<Page>();
    page->record = *record;
    if ((record->dwFlags & PSP_USETITLE) && record->pszTitle && !IS_INTRESOURCE(record->pszTitle))
        page->title = record->pszTitle;
    // The template is read now, so a missing one fails here and not later.
    HRSRC res = FindResourceW(record->hInstance, record->pszTemplate, RT_DIALOG);
    const auto* t = static_cast<const DLGTEMPLATE*>(LoadResource(record->hInstance, res));
    if (!t || !ParseTemplate(t, &page->dialog)) return nullptr;
    // The copied record must not keep the caller's title pointer. The Page is on the heap, so this
    // string stays put when gPages grows.
    page->record.pszTitle = page->title.c_str();
    gPages.push_back(std::move(page));
    return gPages.back().get();
}

// Returns 1 after OK, 0 after cancel or when the window was destroyed during the wait, and -1 for
// a bad header, an unknown page, a failed window or a wait that was cut short.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header) {
    if (!header || !AcceptedSize(header->dwSize, sizeof(PROPSHEETHEADERW)) || header->nPages == 0 || !header->phpage)
        return -1;
    std::vector<Page*> pages;
    for (UINT i = 0; i < header->nPages; ++i) {
        auto it = std::find_if(gPages.begin(), gPages.end(),
                               [&](const auto& p) { return p.get() == header->phpage[i]; });
        // Handles are compared as addresses before any is used, so an unknown one ends the call
        // before a window exists.
        if (it == gPages.end()) return -1;
        pages.push_back(it->get());
    }
    // The sheet's client holds the tabs and the largest page.
    SIZE page{0, 0};
    for (Page* p : pages) {
        const SIZE s = DialogUnitsToPixels(p->dialog, p->dialog.cx, p->dialog.cy);
        page.cx = std::max(page.cx, s.cx), page.cy = std::max(page.cy, s.cy);
    }
    // A largest page of 300 by 200 gives a window 302 wide and 202 plus the tab and caption
    // heights high.
    const int width = page.cx + 2, height = page.cy + kTabHeight + kCaptionHeight + 2;
    const SIZE screen = windowing::ScreenSize();
    Window* owner = TopLevelOf(AsWindow(header->hwndParent));
    HWND h = CreateWindowWith(WS_EX_CAPTIONOKBTN, u"#sheet", header->pszCaption ? header->pszCaption : u"",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, (screen.cx - width) / 2, (screen.cy - height) / 2,
                              width, height, owner, nullptr, header->hInstance, nullptr, nullptr);
    Window* sheet = AsWindow(h);
    if (!sheet) return -1;
    Sheet* s = SheetOf(sheet);
    s->pages = pages;
    // Both lists must be filled before the sheet is shown or activated: painting reads `pages`,
    // and SheetActivate indexes `windows` by page.
    s->windows.assign(pages.size(), nullptr);
    // Remembers whether this call did the disabling, so an owner that was already disabled stays
    // so afterwards.
    const bool disabled = owner && !(owner->style & WS_DISABLED);
    if (disabled) EnableWindow(owner, FALSE);
    ModalStack().push_back(sheet);
    ShowWindow(h, SW_SHOW);
    // A start page out of range falls back to the first: with 3 pages, 2 is kept and 3 becomes 0.
    const UINT start = header->nStartPage < pages.size() ? header->nStartPage : 0;
    SheetActivate(sheet, static_cast<int>(start));
    const bool finished = RunModal([&] { return !AsWindow(h) || s->ended; });
    // Read before DestroyWindow, since the Sheet goes with its window.
    const INT_PTR result = finished && AsWindow(h) ? s->result : (finished ? 0 : -1);
    auto& modal = ModalStack();
    modal.erase(std::remove(modal.begin(), modal.end(), sheet), modal.end());
    // The window goes before its pages leave gPages, because the page dialogs were given pointers
    // to the records kept there.
    if (AsWindow(h)) DestroyWindow(h);
    if (disabled && AsWindow(owner)) EnableWindow(owner, TRUE);
    // The sheet's pages end with it.
    std::erase_if(gPages, [&](const auto& p) { return std::find(pages.begin(), pages.end(), p.get()) != pages.end(); });
    return result;
}
