/*
 * Shows what is known about a CRT output and offers nothing to set: WM_CREATE puts up one line of
 * text, chosen by whether the device is usable and whether the registry holds a monitor name, and
 * WM_PAINT draws the frame.
 */
#include "platform/text.h"
#include "utility/display/settings_windows.h"
#include "utility/escape/escape_client.h"

CRTWnd::CRTWnd(DWORD bit) : DeviceSettingsWnd(u"CRTWnd", 33) { deviceBit = bit; }

LRESULT CRTWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            window_ = hwnd;
            if (!usable) {
                ShowUnusable(u"CRT can't be used in this mode.");
                return 1;
            }
            ReadMonitorName(deviceBit == DeviceBits[DEV_CRT] ? u"MonitorNameCrt" : u"MonitorNameCrt2", monitorName);
            if (monitorName[0]) {
                // The 15 characters before the name, at most 259 of the name and the terminator
                // make 275, inside these 280.
                WCHAR text[kNameChars + 20];
                StringCchPrintfW(text, kNameChars + 20, u"Monitor Name:  %s", monitorName);
                MakeStatic(text, 50, 60, 200, 20);
            } else {
                MakeStatic(u"No settings for this device.", 50, 80, 150, 20);
            }
            return 1;
        }
        case WM_PAINT:
            PaintFrame(hwnd, u"Device Settings: CRT");
            return 1;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}
