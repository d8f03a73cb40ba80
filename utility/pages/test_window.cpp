/*
 * Opens a topmost popup the size of the display and keeps its owner dialog above it. RegisterClass
 * has to run before Create, which looks the class up by className. Forget clears the handle at
 * WM_NCDESTROY, so that Refresh and the destructor do not use a window that is gone.
 */
#include "utility/pages/test_window.h"

#include "platform/gdi/gdi.h"
#include "utility/startup.h"

TestWindow::~TestWindow() {
    // Normally closed with its dialog; a window left behind would call into
    // this object after it is gone.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

void TestWindow::RegisterClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProcTrampoline;
    wc.cbWndExtra = 4;
    wc.hInstance = AppInstance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
}

HWND TestWindow::Create(HWND ownerWindow) {
    owner = ownerWindow;
    int width = 0, height = 0;
    if (HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        width = GetDeviceCaps(display, HORZRES);
        height = GetDeviceCaps(display, VERTRES);
        DeleteDC(display);
    }
    BindNextWindow();
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, nullptr,
                              WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, width, height, nullptr, nullptr,
                              AppInstance, nullptr);
    // Done after the popup exists: the window made topmost last lands above the other.
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return window_;
}

void TestWindow::Refresh() {
    if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void TestWindow::Forget(UINT msg) {
    if (msg == WM_NCDESTROY) window_ = nullptr;
}
