// Dialogs from templates: the bytes a template row makes, how they read,
// dialog units in pixels, and the modal run.
#include <cstring>

#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Pixels per dialog unit, fixed per template font (see windowing.h).
struct Units {
    // Each scale is a fraction, applied as a multiplication followed by a division. At 3/2 and
    // 13/8, 100 by 80 units become 150 by 130 pixels; at 2/1 and 17/10 they become 200 by 136.
    int xNum, xDen, yNum, yDen;
};
Units UnitsOf(std::u16string_view face) {
    if (SameNoCase(face, u"MS Sans Serif")) return Units{3, 2, 13, 8};
    return Units{2, 1, 17, 10};  // "System", and templates without a font
}

// The low byte goes first, so 0x1234 is stored as 34 12 and reads back as a WORD on a
// little-endian host.
void PutWord(std::vector<BYTE>& out, WORD w) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
}

// Empty text still writes its terminator, so the reader finds a field in that place.
void PutText(std::vector<BYTE>& out, const std::u16string& text) {
    for (char16_t c : text) PutWord(out, c);
    PutWord(out, 0);
}

// A menu or class field: none, a number, or a name.
const WORD* SkipField(const WORD* p) {
    // A zero word is the whole field, and 0xFFFF is followed by one word holding the number. A
    // name runs through its terminating zero, which is skipped too.
    if (*p == 0x0000) return p + 1;
    if (*p == 0xFFFF) return p + 2;
    while (*p) ++p;
    return p + 1;
}

// Returns the position just after the terminator, where the next field starts. The text must be
// terminated, as no length is checked.
const WORD* ReadText(const WORD* p, std::u16string* out) {
    out->clear();
    for (; *p; ++p) out->push_back(static_cast<char16_t>(*p));
    return p + 1;
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    // This copy keeps the state alive if the procedure destroys the window while it is running.
    std::shared_ptr<DialogState> d = w->dialog;
    if (d && d->proc) {
        // A nonzero answer is final. Zero means not handled and leads to the defaults below,
        // unless the window is gone by then.
        if (const INT_PTR handled = d->proc(hwnd, msg, wParam, lParam)) return handled;
        if (!AsWindow(hwnd)) return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            // The close box of a dialog means Cancel.
            Deliver(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_INITDIALOG:
        case WM_COMMAND:
        case WM_NOTIFY: return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterDialogClass() {
    // Dialogs have no control object, hence no factory; their state hangs on the window's dialog
    // member instead.
    RegisterSystemClass(u"#32770", DialogProc, nullptr, GetStockObject(LTGRAY_BRUSH));
}

bool ParseTemplate(const DLGTEMPLATE* t, ParsedTemplate* out) {
    if (!t || !out) return false;
    DLGTEMPLATE head;
    // Copying the header out lets it be read without assuming that the caller's pointer is aligned
    // for the struct.
    std::memcpy(&head, t, sizeof head);
    // Controls live in code here; a template that lists any is not one of ours.
    if (head.cdit != 0) return false;
    out->style = head.style, out->exStyle = head.dwExtendedStyle;
    out->x = head.x, out->y = head.y, out->cx = head.cx, out->cy = head.cy;
    const WORD* p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof head);
    // The fields after the header vary in length, so each one's end is the only way to find the
    // next. The order menu, class, caption, font must match what BuildDialogTemplate writes.
    p = SkipField(p);  // menu
    p = SkipField(p);  // class
    p = ReadText(p, &out->caption);
    // These stay in force when the template has no font, and an empty face makes UnitsOf pick its
    // default scale.
    out->pointSize = 0;
    out->face.clear();
    // The size and face are present only with this bit. Reading them without it would run past the
    // end of the template.
    if (head.style & DS_SETFONT) {
        out->pointSize = *p++;
        ReadText(p, &out->face);
    }
    return true;
}

SIZE DialogUnitsToPixels(const ParsedTemplate& t, int cx, int cy) {
    const Units u = UnitsOf(t.face);
    // The product comes before the division to keep precision, and the fraction is dropped: 15
    // units at 13/8 give 195 / 8 = 24 pixels.
    return SIZE{cx * u.xNum / u.xDen, cy * u.yNum / u.yDen};
}

Window* CreateDialogWindow(const ParsedTemplate& t, HINSTANCE instance, Window* parentOrOwner, bool child,
                           DLGPROC proc) {
    // The window is made hidden, whatever the template says. The modal run looks at the template's
    // own WS_VISIBLE later and shows the dialog once WM_INITDIALOG is done.
    DWORD style = t.style & ~WS_VISIBLE;
    // A dialog placed inside another window loses its popup style, caption and frame, so its size
    // is just the client's.
    if (child) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD;
    const SIZE client = DialogUnitsToPixels(t, t.cx, t.cy);
    // The frame and caption around the client the units give.
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, which is why the caption test above
    // compares all its bits while either bit alone is enough for a border.
    const bool border = caption || (style & (WS_BORDER | WS_DLGFRAME));
    const int width = client.cx + (border ? 2 : 0);
    const int height = client.cy + (border ? 2 : 0) + (caption ? kCaptionHeight : 0);
    const SIZE at = DialogUnitsToPixels(t, t.x, t.y);
    int x = at.cx, y = at.cy;
    // Centring replaces the template's position and uses the outer size, so the frame is counted
    // in. Child dialogs keep their given place.
    if (!child && (t.style & DS_CENTER)) {
        const SIZE screen = windowing::ScreenSize();
        x = (screen.cx - width) / 2, y = (screen.cy - height) / 2;
    }
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    HWND h = CreateWindowWith(t.exStyle, u"#32770", t.caption.c_str(), style, x, y, width, height, parentOrOwner,
                              nullptr, instance, nullptr, [&](Window* w) { w->dialog = state; });
    return AsWindow(h);
}

void SendInitDialog(Window* dialog, LPARAM param) { Deliver(dialog, WM_INITDIALOG, 0, param); }

}  // namespace windowing::internal

using namespace windowing::internal;

namespace windowing {

std::vector<BYTE> BuildDialogTemplate(const DialogRow& row) {
    DLGTEMPLATE head{};
    // ParseTemplate takes the style bit as the sign that font fields follow, so the bit is made to
    // agree with whether a face is written below.
    head.style = row.face.empty() ? (row.style & ~DS_SETFONT) : (row.style | DS_SETFONT);
    head.dwExtendedStyle = row.exStyle;
    head.x = row.x, head.y = row.y, head.cx = row.cx, head.cy = row.cy;
    // The control count in the header is left at zero, which ParseTemplate requires.
    std::vector<BYTE> out(sizeof head);
    std::memcpy(out.data(), &head, sizeof head);
    PutWord(out, 0);  // no menu
    PutWord(out, 0);  // the dialog class
    PutText(out, row.caption);
    if (!row.face.empty()) {
        PutWord(out, row.pointSize);
        PutText(out, row.face);
    }
    return out;
}

}  // namespace windowing

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM initParam) {
    ParsedTemplate t;
    if (!ParseTemplate(dialogTemplate, &t)) return -1;
    Window* top = TopLevelOf(AsWindow(owner));
    Window* d = CreateDialogWindow(t, instance, top, false, proc);
    if (!d) return -1;
    const HWND dh = d;
    // Held separately so that the result can still be read after the window is destroyed.
    std::shared_ptr<DialogState> state = d->dialog;
    // The owner's window takes no input while the dialog runs.
    const bool disabled = top && !(top->style & WS_DISABLED);
    // Done only when the owner was enabled. One that was already disabled, say by an outer dialog,
    // stays so after this one closes.
    if (disabled) EnableWindow(top, FALSE);
    ModalStack().push_back(d);
    // Runs before the dialog is shown, so the procedure can fill it in first. It may also end or
    // destroy the dialog, which the next line checks.
    SendInitDialog(d, initParam);
    if (AsWindow(dh) && !state->ended && (t.style & WS_VISIBLE)) ShowWindow(dh, SW_SHOW);
    // The wait is over when EndDialog was called or the window has gone. A false result means the
    // run stopped for another reason, and the caller gets -1.
    const bool finished = RunModal([&] { return state->ended || !AsWindow(dh); });
    auto& modal = ModalStack();
    modal.erase(std::remove(modal.begin(), modal.end(), d), modal.end());
    if (AsWindow(dh)) DestroyWindow(dh);
    if (disabled && AsWindow(top)) EnableWindow(top, TRUE);
    return finished ? state->result : -1;
}

// Only marks the state and hides the window, so a dialog procedure can call it in the middle of a
// message. The destruction is left to DialogBoxIndirectParamW once its loop sees the mark. A
// second call before that replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* w = AsWindow(dialog);
    if (!w || !w->dialog) return FALSE;
    w->dialog->ended = true;
    w->dialog->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}
