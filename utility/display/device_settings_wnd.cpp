/*
 * Gives the settings windows of the devices their common parts: creation, controls, frame,
 * pictures, the "Advanced..." button and the monitor name. A derived class sets deviceBit, and its
 * WM_CREATE handler must store window_ before it calls the Make helpers, which use it as the
 * parent. Create stores usable first, because WM_CREATE runs inside CreateWindowExW and already
 * reads it.
 */
#include "utility/display/device_settings_wnd.h"

#include <cstring>
#include <new>

#include "platform/text.h"
#include "utility/escape/escape_client.h"
#include "utility/pages/tv_adjust_dialog.h"
#include "utility/registry_key.h"
#include "utility/startup.h"

namespace {

constexpr DWORD kWindowStyle = WS_CHILD | WS_TABSTOP;
constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

}  // namespace

DeviceSettingsWnd::DeviceSettingsWnd(const WCHAR* name, DWORD id) : windowId(id) {
    StringCchCopyW(className, 260, name);
    if (HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        screenWidth = GetDeviceCaps(dc, HORZRES);
        screenHeight = GetDeviceCaps(dc, VERTRES);
        DeleteDC(dc);
    }
    DWORD restartFlag = 0;
    // A failed read counts as an unturned screen.
    if (!TvAdjustClient.GetRotation(&orientation, &restartFlag)) orientation = 0;
    // Orientations 1 and 3 swap the sides: a screen of 768 x 1024 then has a mode of 1024 x 768.
    const bool turned = orientation == 1 || orientation == 3;
    modeWidth = turned ? screenHeight : screenWidth;
    modeHeight = turned ? screenWidth : screenHeight;
    RegisterObjectClass(className);
}

HWND DeviceSettingsWnd::Create(HWND parent, int x, int y, bool isUsable) {
    usable = isUsable;
    BindNextWindow();
    return CreateWindowExW(WS_EX_TOPMOST, className, className, kWindowStyle, x, y, kSettingsWidth, kSettingsHeight,
                           parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(windowId)), AppInstance, nullptr);
}

void DeviceSettingsWnd::EnableAdvanced(bool enable) {
    // The button is null when CreateAdvancedButton found no adjustments to offer.
    if (advancedButton) EnableWindow(advancedButton, enable ? TRUE : FALSE);
}

HWND DeviceSettingsWnd::MakeControl(const WCHAR* cls, const WCHAR* text, DWORD style, int x, int y, int width,
                                    int height, int id) {
    // For a child window the HMENU argument carries the control's id.
    return CreateWindowExW(0, cls, text, style, x, y, width, height, window_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AppInstance, nullptr);
}

HWND DeviceSettingsWnd::MakeStatic(const WCHAR* text, int x, int y, int width, int height, int id) {
    return MakeControl(u"static", text, WS_CHILD | WS_VISIBLE, x, y, width, height, id);
}

void DeviceSettingsWnd::ShowUnusable(const WCHAR* text) { MakeStatic(text, 50, 80, 200, 20); }

void DeviceSettingsWnd::CreateAdvancedButton(int id) {
    DWORD caps = 0;
    if (!TvAdjustClient.GetTvAdjustCaps(deviceBit, &caps) || caps == 0) return;
    RECT c{};
    GetClientRect(window_, &c);
    advancedButton = MakeControl(u"BUTTON", u"Advanced...", kPushButton, (c.right - c.left - 80) / 2, c.top + 133, 90,
                                 25, id);
    DWORD active = 0;
    // If the active devices can't be read, the button stays enabled.
    if (DeviceConfigClient.GetActiveDevices(&active) && !(active & deviceBit)) EnableWindow(advancedButton, FALSE);
}

// runningDialog is set only while the dialog runs. The call returns once the dialog has ended, so
// the object can be deleted right after it; when memory runs out no dialog opens.
void DeviceSettingsWnd::RunAdvanced() {
    runningDialog = new (std::nothrow) TvAdjustDialog(deviceBit);
    if (!runningDialog) return;
    runningDialog->RunTvAdjustDialog(window_);
    delete runningDialog;
    runningDialog = nullptr;
}

// Does the whole paint cycle from BeginPaint to EndPaint, so a WM_PAINT handler calls it once and
// makes no such pair of its own.
void DeviceSettingsWnd::PaintFrame(HWND hwnd, const WCHAR* title) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c{};
    GetClientRect(hwnd, &c);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    RoundRect(dc, c.left, c.top, c.right, c.bottom, 10, 10);
    // Lets the grey fill show behind the title's letters.
    SetBkMode(dc, TRANSPARENT);
    RECT text{c.left + 5, c.top + 5, c.right, c.top + 25};
    DrawTextW(dc, title, -1, &text, DT_SINGLELINE);
    MoveToEx(dc, c.left + 4, c.top + 23, nullptr);
    LineTo(dc, c.right - 10, c.top + 23);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

void DeviceSettingsWnd::DrawPicture(const DRAWITEMSTRUCT& item, const WCHAR* name) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, name);
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, bitmap);
    // Pixels of the key colour RGB(128, 0, 128) are left out, so what the button already shows
    // stays visible there.
    TransparentImage(item.hDC, item.rcItem.left, item.rcItem.top, info.bmWidth, info.bmHeight, source, 0, 0,
                     info.bmWidth, info.bmHeight, RGB(128, 0, 128));
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

void DeviceSettingsWnd::ReadMonitorName(const WCHAR* valueName, WCHAR name[kNameChars]) {
    // Emptied first, so that the early return below still leaves a valid, empty name.
    name[0] = 0;
    auto* key = new (std::nothrow) RegistryKey;
    if (!key) return;
    key->SetKeyPath(kDisplayDriverKey);
    key->QueryValue(valueName, name, kNameChars * sizeof(WCHAR));
    key->CloseKey();
    delete key;
    // The driver's value need not end inside the 520 bytes read.
    name[kNameChars - 1] = 0;
}

// The first row with the type wins. Without a match only the size is written, so 1024 and 768 give
// "1024 x 768"; with a count of 0 the words are never read.
void FormatPanelText(WCHAR* out, size_t chars, WORD width, WORD height, const PanelTypeWord* words, size_t count,
                     WORD type) {
    for (size_t i = 0; i < count; ++i)
        if (words[i].type == type) {
            StringCchPrintfW(out, chars, u"%d x %d %s", width, height, words[i].word);
            return;
        }
    StringCchPrintfW(out, chars, u"%d x %d", width, height);
}
