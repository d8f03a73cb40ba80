/*
 * Asks for a scheme name in a modal dialog and passes it by message to the window that opened it.
 * Run stores the owner before the dialog starts, because OK sends to it. WM_INITDIALOG makes the
 * label and the edit box in code, and OK reads the text back into the member buffer.
 */
#include "utility/pages/save_scheme_dialog.h"

#include "utility/private_messages.h"
#include "utility/resources.h"
#include "utility/startup.h"

namespace {

bool IsWhiteSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool HasNonSpace(const WCHAR* text) {
    for (; *text != 0; ++text)
        if (!IsWhiteSpace(*text)) return true;
    return false;
}

}  // namespace

INT_PTR SaveSchemeDialog::Run(HWND ownerWindow) {
    owner = ownerWindow;
    return RunObjectDialog(*this, IDD_SAVE_SCHEME, ownerWindow);
}

LRESULT SaveSchemeDialog::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        window_ = hwnd;
        CreateWindowExW(0, u"static", u"Save this scheme as:", WS_CHILD | WS_VISIBLE, 15, 10, 145, 20, hwnd, nullptr,
                        AppInstance, nullptr);
        edit = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 15, 30, 145, 20, hwnd,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kSchemeNameEditId)), AppInstance, nullptr);
        return 0;
    }
    if (msg != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDOK) {
        // The count of 32 includes the terminator, so at most 31 characters of a longer name
        // arrive.
        SendMessageW(edit, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(name));
        // Leading and trailing spaces stay part of the name.
        if (HasNonSpace(name))
            SendMessageW(owner, UM_SCHEME_NAME, reinterpret_cast<WPARAM>(name), 0);
        else
            name[0] = 0;
        // SendMessageW has returned by now, so the owner is done with the pointer to name.
        EndDialog(hwnd, 1);
        return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, 1);
        return 1;
    }
    return 0;
}
