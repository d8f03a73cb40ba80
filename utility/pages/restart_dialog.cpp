/*
 * Asks whether to restart now, building the dialog's text and buttons in code when it opens.
 * Restart Now first lets the owner window apply pending settings and then asks for the system
 * restart; Restart Later just closes. Run must store the owner before the dialog starts, since the
 * message handler sends to it.
 */
#include "utility/pages/restart_dialog.h"

#include "platform/text.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"
#include "utility/resources.h"
#include "utility/startup.h"

namespace {

// Each part after the first brings its own line break, so plain joining gives the finished text.
constexpr const WCHAR* kRestartText[] = {
    u"You must restart your computer for the new",
    u"\nsettings to take effect. Do you want to",
    u"\nrestart your computer now?",
    u"\n\nWarning: If you choose \"Restart Now\", all the",
    u"\napplications in use will be stopped immediately,",
    u"\nand you may lose all the unsaved data.",
    u"\nPlease be sure to save all the needed data",
    u"\nbefore you click on \"Restart Now\".",
};

constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

HWND MakeControl(HWND dialog, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width,
                 int height, int id) {
    return CreateWindowExW(0, className, title, style, x, y, width, height, dialog,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AppInstance, nullptr);
}

}  // namespace

INT_PTR RestartDialog::Run(HWND owner) {
    owner_ = owner;
    return RunObjectDialog(*this, IDD_RESTART_MESSAGE, owner);
}

LRESULT RestartDialog::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        window_ = hwnd;
        RECT client{};
        GetClientRect(hwnd, &client);
        const int w = client.right, h = client.bottom;
        WCHAR text[512] = {};
        // The buffer holds 511 characters and the terminator; longer text would be cut.
        for (const WCHAR* part : kRestartText) StringCchCatW(text, 512, part);
        MakeControl(hwnd, u"static", text, WS_CHILD | WS_VISIBLE, 15, 15, w - 15, 130, 0);
        MakeControl(hwnd, u"BUTTON", u"Restart Now", kPushButton, 20, h - 40, 110, 25, IDC_RESTART_NOW);
        // Starting at w - 130 with width 110 leaves 20 pixels at the right, matching the other
        // button's left margin.
        HWND later = MakeControl(hwnd, u"BUTTON", u"Restart Later", kPushButton, w - 130, h - 40, 110, 25,
                                 IDC_RESTART_LATER);
        SetFocus(later);
        return 1;
    }
    if (msg != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
        case IDC_RESTART_NOW:
            // SendMessageW returns only after the owner has handled the message, so its work comes
            // before the restart request.
            SendMessageW(owner_, UM_RESTART_NOW, 0, 0);
            DeviceConfigClient.RestartSystem();
            EndDialog(hwnd, 1);
            return 1;
        case IDC_RESTART_LATER:
        // Escape arrives as IDCANCEL and counts as Restart Later.
        case IDCANCEL:
            EndDialog(hwnd, 1);
            return 1;
        default:
            return 0;
    }
}
