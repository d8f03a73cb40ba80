// The Gamma page's body is not built yet: the page keeps its window and
// shows nothing. A later change gives it its controls and settings.
#include "utility/pages/gamma_page.h"

LRESULT GammaPage::HandleMessage(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return 0;
    window_ = hwnd;
    return 1;
}
