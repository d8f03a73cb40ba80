/*
 * Shows the gamma controls in a modal dialog and keeps a separate test window in step with them.
 * Run stores the caller's state before the dialog starts, because WM_INITDIALOG hands that same
 * pointer to the controls and the test window. The controls then edit the state and message their
 * parent, which is this dialog. The handler here only decides whether the test window has to be
 * redrawn.
 */
#include "utility/pages/full_screen_gamma_dialog.h"

#include <new>

#include "utility/pages/gamma_adj_ctrl_set.h"
#include "utility/pages/gamma_test_window.h"
#include "utility/private_messages.h"
#include "utility/resources.h"

FullScreenGammaDialog::FullScreenGammaDialog() : controls(new (std::nothrow) GammaAdjCtrlSet) {}

FullScreenGammaDialog::~FullScreenGammaDialog() {
    // The gamma state belongs to the caller and is left alone; only the two objects made here are
    // freed.
    delete testWindow;
    delete controls;
}

INT_PTR FullScreenGammaDialog::Run(HWND owner, GammaState* gammaState) {
    ownerWindow = owner;
    state = gammaState;
    return RunObjectDialog(*this, IDD_FULL_SCREEN, owner);
}

LRESULT FullScreenGammaDialog::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            window_ = hwnd;
            RECT client{};
            GetClientRect(hwnd, &client);
            if (controls) {
                controls->Create(hwnd, client.left, client.top + 5, state);
                controls->ShowObjectWindow(SW_SHOW);
            }
            testWindow = new (std::nothrow) GammaTestWindow(state);
            if (testWindow) testWindow->Create(hwnd);
            break;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) != IDCANCEL) break;
            // Sent, not posted, so the test window has handled the close before EndDialog begins
            // to take this dialog down.
            if (testWindow && testWindow->Window()) SendMessageW(testWindow->Window(), WM_CLOSE, 0, 0);
            EndDialog(hwnd, 1);
            return 1;
        case UM_PICTURE_CHANGED:
            if (testWindow) testWindow->Refresh();
            break;
        case UM_CHANNEL_CHANGED:
        case UM_GAMMA_VALUE_CHANGED:
            // Only the curves show the values.
            RefreshIfCurves();
            break;
        default:
            break;
    }
    return 0;
}

void FullScreenGammaDialog::RefreshIfCurves() {
    if (testWindow && state && state->picture == 0) testWindow->Refresh();
}
