// The Info page's body is not built yet: the page keeps its window and
// shows nothing. A later change gives it its controls and settings.
#include "utility/pages/info_page.h"

LRESULT InfoPage::HandleMessage(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return 0;
    window_ = hwnd;
    return 1;
}
