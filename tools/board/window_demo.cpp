/*
 * Runs a small dialog through a fixed series of user actions and reports how it ended.
 * RunWindowDemo registers the dialog's resources, queues the steps and then enters the modal call;
 * DemoProc builds the controls and answers their messages while the steps click, drag, take a
 * picture and close the dialog. The trackbar's final position passes from DemoProc to the report
 * through gDemo. Failures are printed and collected in one flag, which becomes the result.
 */
#include "tools/board/window_demo.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace {

namespace wt = windowing::testing;

// A made-up handle, not a loaded module. The resources are registered under it, so the later
// lookups must pass the same value.
HINSTANCE const DemoModule = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0xD0000));
constexpr WORD DemoDialog = 1;
// TransparentImage leaves out pixels of exactly this colour, so the arrow itself must not use it.
constexpr COLORREF Key = RGB(128, 0, 128);
constexpr int ArrowWidth = 14, ArrowHeight = 24;

// The two radio ids must stay next to each other, because CheckRadioButton clears the whole range
// between them.
enum : int { PushId = 1001, CheckId, RadioOneId, RadioTwoId, PictureId, ListId, SliderId, NoteId };

// An arrow pointing right on the transparent key; drawn mirrored it points left.
windowing::Picture Arrow() {
    windowing::Picture p{u"ARROW", 0, ArrowWidth, ArrowHeight, {}};
    for (int y = 0; y < ArrowHeight; ++y) {
        // The reach grows from 0 in row 0 to 11 in rows 11 and 12 and falls back to 0 in row 23,
        // so the last two of the 14 columns are all key colour.
        const int reach = y < ArrowHeight / 2 ? y : ArrowHeight - 1 - y;
        for (int x = 0; x < ArrowWidth; ++x) p.pixels.push_back(x <= reach ? RGB(0, 128, 0) : Key);
    }
    return p;
}

struct DemoState {
    // Stays -1 until a drag of the trackbar has ended.
    int trackbarEnd = -1;
};
DemoState gDemo;

// For a child window the menu argument of CreateWindowExW carries the control's id, which is how
// FindChild and the messages can name it later.
void Make(HWND parent, const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id) {
    CreateWindowExW(0, cls, text, style, x, y, w, h, parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                    DemoModule, nullptr);
}

// Paints the owner-drawn picture button: the background first, then the arrow centred and
// mirrored.
void DrawPicture(const DRAWITEMSTRUCT& dis) {
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dis.hDC, face);
    Rectangle(dis.hDC, dis.rcItem.left, dis.rcItem.top, dis.rcItem.right, dis.rcItem.bottom);
    // The old brush goes back first, since a brush should not be deleted while it is selected into
    // a DC.
    SelectObject(dis.hDC, oldBrush);
    DeleteObject(face);
    // Found although it was registered as "ARROW", since resource names ignore case.
    HBITMAP arrow = LoadBitmapW(DemoModule, u"arrow");
    HDC source = CreateCompatibleDC(dis.hDC);
    SelectObject(source, arrow);
    BITMAP bm{};
    GetObjectW(arrow, sizeof bm, &bm);
    // The right and bottom edges serve as width and height, which holds for an item rectangle that
    // starts at 0, 0.
    const int x = (dis.rcItem.right - bm.bmWidth) / 2, y = (dis.rcItem.bottom - bm.bmHeight) / 2;
    // A negative width mirrors the image, so drawing starts at its right edge. In a 60-pixel item
    // x is 23, and the 14 columns run leftwards from 37.
    TransparentImage(dis.hDC, x + bm.bmWidth, y, -bm.bmWidth, bm.bmHeight, source, 0, 0, bm.bmWidth, bm.bmHeight, Key);
    // The DC goes before the bitmap, which is still selected into it.
    DeleteDC(source);
    DeleteObject(arrow);
}

// Returns 1 for a message it has handled and 0 to leave it to the dialog's default handling.
INT_PTR DemoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            Make(dialog, u"BUTTON", u"Push", 0x50010000, 8, 8, 70, 22, PushId);
            Make(dialog, u"BUTTON", u"Check me", 0x50010002, 8, 36, 100, 18, CheckId);
            Make(dialog, u"BUTTON", u"One", 0x50030009, 8, 60, 60, 18, RadioOneId);
            Make(dialog, u"BUTTON", u"Two", 0x50010009, 72, 60, 60, 18, RadioTwoId);
            // Both radio buttons must exist by now.
            CheckRadioButton(dialog, RadioOneId, RadioTwoId, RadioOneId);
            Make(dialog, u"BUTTON", u"", 0x5001000B, 150, 8, 60, 41, PictureId);
            Make(dialog, u"combobox", u"", 0x50A10003, 8, 86, 130, 80, ListId);
            HWND list = wt::FindChild(dialog, ListId);
            for (const char16_t* item : {u"Landscape", u"Portrait"})
                SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            // Selects "Landscape"; the items have to be added first, as an index into an empty
            // list selects nothing.
            SendMessageW(list, CB_SETCURSEL, 0, 0);
            Make(dialog, TRACKBAR_CLASSW, u"", 0x50010001, 8, 114, 200, 28, SliderId);
            HWND slider = wt::FindChild(dialog, SliderId);
            SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
            SendMessageW(slider, TBM_SETTICFREQ, 10, 0);
            // Set after the range, because a trackbar limits its position to the range in force.
            SendMessageW(slider, TBM_SETPOS, TRUE, 20);
            Make(dialog, u"static", u"Window demo\nfor the board", 0x50000001, 8, 148, 200, 32, NoteId);
            return 1;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == CheckId && HIWORD(wParam) == BN_CLICKED) {
                // A check box waits for its program to check it.
                HWND box = reinterpret_cast<HWND>(lParam);
                SendMessageW(box, BM_SETCHECK, SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
                return 1;
            }
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // This id becomes the return value of the modal call, where anything but IDOK
                // counts as failure.
                EndDialog(dialog, LOWORD(wParam));
                return 1;
            }
            return 0;
        case WM_HSCROLL:
            // Positions during the drag are ignored. The final one is asked of the control, since
            // the end notification does not carry it.
            if (LOWORD(wParam) == TB_ENDTRACK)
                gDemo.trackbarEnd = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
            return 1;
        case WM_DRAWITEM:
            if (wParam == PictureId) DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        default: return 0;
    }
}

}  // namespace

// True if the dialog ended with IDOK and neither a step nor the failure handler reported a
// problem. The summary line is still printed when a step failed.
bool RunWindowDemo(std::FILE* out, const std::string& outDir) {
    bool ok = true;
    wt::SetFailureHandler([&](const std::string& why) {
        std::fprintf(stderr, "board: window demo: %s\n", why.c_str());
        ok = false;
    });
    // Must come before the dialog runs, as both the template and the arrow are looked up from
    // here.
    windowing::RegisterResources(DemoModule,
                                 {{{DemoDialog, windowing::BuildDialogTemplate({0x90C808C0, 0x80000000, 0, 0, 148, 118,
                                                                               u"Window demo", 8, u"MS Sans Serif"})}},
                                  {Arrow()},
                                  {}});
    std::error_code failed;
    std::filesystem::create_directories(outDir, failed);
    const std::string picture = (std::filesystem::path(outDir) / "demo-window.png").string();
    // Looked up afresh in each step, because the dialog does not exist yet when the steps are
    // queued.
    auto demo = [] { return wt::ActiveModal(); };
    // Records a failure without stopping, so the later steps still get their turn, including the
    // one that closes the dialog.
    auto check = [&](bool done, const char* what) {
        if (!done) {
            std::fprintf(stderr, "board: window demo: %s\n", what);
            ok = false;
        }
    };
    bool checked = false;
    // The order matters: the click and the drag come before the picture so that it shows their
    // effect, and the caption's OK comes last because it ends the dialog.
    wt::SetIdleSteps({
        [&] { check(wt::Click(wt::FindChild(demo(), CheckId)), "the checkbox took no click"); },
        [&] { check(wt::DragTrackbar(wt::FindChild(demo(), SliderId), 70), "the trackbar did not move"); },
        [&] {
            // Read while the dialog is still open, since its controls are destroyed with it.
            checked = wt::CheckState(wt::FindChild(demo(), CheckId)) == BST_CHECKED;
            std::string error;
            check(wt::WriteWindowPng(demo(), picture, &error), error.c_str());
        },
        [&] { check(wt::CaptionOK(demo()), "the caption's OK did not close the dialog"); },
    });
    const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(
        LoadResource(DemoModule, FindResourceW(DemoModule, MAKEINTRESOURCE(DemoDialog), RT_DIALOG)));
    // Does not return until EndDialog is called, so the steps have to be queued beforehand.
    const INT_PTR result = DialogBoxIndirectParamW(DemoModule, dialogTemplate, nullptr, DemoProc, 0);
    // The steps and the handler hold references to locals of this function, so both are removed
    // before either return.
    wt::SetIdleScript(nullptr);
    wt::SetFailureHandler(nullptr);
    if (result != IDOK) {
        std::fprintf(stderr, "board: window demo: the dialog ended with %ld\n", static_cast<long>(result));
        return false;
    }
    std::fprintf(out, "window demo: checkbox %s, trackbar at %d, dialog written to %s\n",
                 checked ? "checked" : "unchecked", gDemo.trackbarEnd, picture.c_str());
    return ok;
}
