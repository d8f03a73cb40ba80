/*
 * Paints the calibration picture over the window's whole client area from the GammaState it is
 * given, then hands each message on to default handling.
 */
#include "utility/pages/gamma_test_window.h"

#include "platform/text.h"
#include "utility/startup.h"

GammaTestWindow::GammaTestWindow(GammaState* gammaState) : painter(AppInstance), state(gammaState) {
    StringCchCopyW(className, 260, u"GammaTestWindow");
    RegisterClass();
}

LRESULT GammaTestWindow::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        // Client right and bottom lie one past the last pixel: 1024 wide gives 1023.
        const RECT picture{0, 0, client.right - 1, client.bottom - 1};
        DrawCalibrationPicture(&painter, dc, &picture, state);
        EndPaint(hwnd, &ps);
    }
    const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
    Forget(msg);
    return result;
}
