// The IGA page's body is not built yet: the page keeps its window and
// shows nothing. A later change gives it its controls and settings.
#include "utility/pages/iga_page.h"

LRESULT IgaPage::HandleMessage(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return 0;
    window_ = hwnd;
    return 1;
}
