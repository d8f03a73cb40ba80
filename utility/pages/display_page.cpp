/*
 * Runs the Display property page: a list of devices, one settings window for each connected device
 * and a shared APPLY button. WM_INITDIALOG builds the list first, because its records decide which
 * settings windows are made. Change and selection messages then come back to HandleMessage, which
 * updates the button and shows the windows of the selected devices. Applying, by the button or the
 * property sheet, sends the device set to the driver, lets each settings window apply its own
 * changes and flushes the registry. The list's pendingMask and activeMask are the shared state:
 * they differ while a device change waits to be applied.
 */
#include "utility/pages/display_page.h"

#include <new>

#include "utility/display/device_list_wnd.h"
#include "utility/display/settings_windows.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

namespace {

// The windows' apply order: CRTs have nothing to apply.
constexpr int kApplyOrder[] = {REC_LCD,  REC_TV,  REC_HDTV,  REC_DVI,  REC_HDMI,  REC_DP,
                               REC_LCD2, REC_TV2, REC_HDTV2, REC_DVI2, REC_HDMI2, REC_DP2};

// Must name exactly the records for which MakeSettings creates an LCDWnd, as ShowSelectedSettings
// casts on the strength of it.
bool IsLcd(int record) { return record == REC_LCD || record == REC_LCD2; }
// DisplayPort and CRT windows hold nothing the page waits to apply.
bool Consulted(int record) {
    return record != REC_DP && record != REC_DP2 && record != REC_CRT && record != REC_CRT2;
}

// TV, HDTV and HDMI records all reach the default and get a TVWnd. The result is null when memory
// runs out, and the callers check for that.
DeviceSettingsWnd* MakeSettings(int record, DWORD bit) {
    switch (record) {
        case REC_CRT:
        case REC_CRT2: return new (std::nothrow) CRTWnd(bit);
        case REC_LCD:
        case REC_LCD2: return new (std::nothrow) LCDWnd(bit);
        case REC_DVI:
        case REC_DP:
        case REC_DVI2:
        case REC_DP2: return new (std::nothrow) DVIWnd(bit);
        default: return new (std::nothrow) TVWnd(bit);
    }
}

}  // namespace

DisplayPage::DisplayPage() : registryKey(new (std::nothrow) RegistryKey) {}

// The page owns the settings objects, the list and the key; deleting those never created is
// harmless, as they are null.
DisplayPage::~DisplayPage() {
    for (DeviceSettingsWnd* s : settings) delete s;
    delete deviceList;
    delete registryKey;
}

// Returns null when the driver lacks the escape, so the caller must be ready for there being no
// page.
HPROPSHEETPAGE DisplayPage::CreatePropertyPage() {
    if (!UtilityEscapeSupported) return nullptr;
    return MakePropertyPage(u"Display", PageCallback);
}

// PSPCB_CREATE arrives before the dialog window exists, so this is the moment to bind the page
// object to the window about to be made. The nonzero return lets the page be created.
UINT DisplayPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->displayPage) SheetApp->displayPage->BindNextWindow();
    return 1;
}

LRESULT DisplayPage::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            CreateDisplayControls(hwnd);
            return 0;
        case WM_PAINT:
            PaintDisplayPage(hwnd);
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header) return 0;
            if (header->code == PSN_APPLY) ApplyDisplaySettings();
            // The note on devices this mode cannot drive, once, when the
            // user first sees the page.
            if (header->code == PSN_SETACTIVE && !noteOffered && deviceList && deviceList->Window()) {
                // Set before the send, which runs the list's handler at once, so a further
                // PSN_SETACTIVE during it does not show the note again.
                noteOffered = true;
                SendMessageW(deviceList->Window(), UM_SHOW_DEVICE_NOTE, 0, 0);
            }
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_DISPLAY_APPLY) ApplyDisplaySettings();
            return 0;
        case UM_DVI_CHANGED:
        case UM_LCD_CHANGED:
        case UM_TV_CHANGED:
            UpdateApplyButton();
            return 0;
        case UM_DEVICE_SELECTED:
            UpdateApplyButton();
            ShowSelectedSettings();
            return 0;
        default:
            return 0;
    }
}

// window_ is set first because the settings windows take it as their parent. If the list cannot be
// allocated, only the button is made, and it stays disabled.
void DisplayPage::CreateDisplayControls(HWND hwnd) {
    window_ = hwnd;
    RECT r{};
    GetClientRect(hwnd, &r);
    deviceList = new (std::nothrow) DeviceListWnd;
    if (deviceList) {
        deviceList->Create(hwnd, r.left + 5, r.top + 30);
        deviceList->LayoutDeviceButtons();
        ShowWindow(deviceList->Window(), SW_SHOW);
        CreateSettingsWindows(r.left + 15, r.top + 140);
    }
    // The offsets leave a margin of 10 pixels at the right (65 - 55) and at the bottom (35 - 25).
    // For a child window the menu argument carries the control id that WM_COMMAND reports.
    applyButton = CreateWindowExW(0, u"BUTTON", u"APPLY", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP,
                                  r.right - 65, r.bottom - 35, 55, 25, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_DISPLAY_APPLY)), AppInstance,
                                  nullptr);
}

void DisplayPage::PaintDisplayPage(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // The frame starts one pixel up and left of the list, which CreateDisplayControls places at 5,
    // 30.
    Rectangle(dc, r.left + 4, r.top + 29, r.left + 306, r.top + 131);
    RECT text{r.left + 10, r.top + 10, r.right, r.top + 28};
    DrawTextW(dc, u"Display Devices:", -1, &text, DT_SINGLELINE);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

// Needs deviceList, which its caller has checked. All windows are created at the same spot, so
// ShowSelectedSettings has to follow to sort out which are visible.
void DisplayPage::CreateSettingsWindows(int x, int y) {
    for (int i = 0; i < kDeviceRecordCount; ++i) {
        const DeviceRecord& r = deviceList->records[i];
        if (!r.connected) continue;
        settings[i] = MakeSettings(i, r.deviceBit);
        if (settings[i]) settingsWindows[i] = settings[i]->Create(window_, x, y, r.usable);
    }
    ShowSelectedSettings();
}

// A pending expansion of the LCD stays through repaints of the list: the
// driver's state is read again only when the window comes into view.
void DisplayPage::ShowSelectedSettings() {
    if (!deviceList) return;
    for (int i = 0; i < kDeviceRecordCount; ++i) {
        if (!settingsWindows[i]) continue;
        const bool show = deviceList->records[i].selected;
        ShowWindow(settingsWindows[i], show ? SW_SHOW : SW_HIDE);
        // Runs only on the change from hidden to shown: a second selection message for an LCD
        // already in view leaves its pending choice alone.
        if (show && !shown[i] && IsLcd(i)) static_cast<LCDWnd*>(settings[i])->RefreshExpansion();
        shown[i] = show;
    }
}

// The button is enabled when the device set differs or a connected, consulted window holds a
// change; the loop ends at the first one found.
void DisplayPage::UpdateApplyButton() {
    if (!deviceList) return;
    bool changed = deviceList->pendingMask != deviceList->activeMask;
    for (int i = 0; i < kDeviceRecordCount && !changed; ++i)
        changed = deviceList->records[i].connected && Consulted(i) && settings[i] && settings[i]->HasPendingChange();
    EnableWindow(applyButton, changed ? TRUE : FALSE);
}

void DisplayPage::ApplyActiveDevices() {
    DeviceListWnd& list = *deviceList;
    if (list.pendingMask == list.activeMask) return;
    if (DeviceConfigClient.SetActiveDevices(list.pendingMask)) {
        const DWORD hdtv = DeviceBits[DEV_HDTV];
        // The exclusive or leaves the bits that change. In the new numbering DEV_HDTV is 0, so
        // this holds only under the old protocol.
        if (((list.activeMask ^ list.pendingMask) & hdtv) != 0) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        }
        // Taken over only once the driver has accepted the set, so activeMask keeps matching what
        // is really active.
        list.activeMask = list.pendingMask;
        return;
    }
    // After a refusal the list drops the pending choice; the caller still goes on to apply the
    // settings windows.
    list.RestoreActiveSet();
    MessageBoxW(nullptr, u"Illegal Devices Setting.", u"Failed", MB_OK);
}

// The device set goes first, since EnableAdvanced below depends on the mask that results from it.
// A refused set does not stop the remaining steps.
void DisplayPage::ApplyDisplaySettings() {
    if (!deviceList) return;
    ApplyActiveDevices();
    for (int record : kApplyOrder) {
        if (!settings[record]) continue;
        // Runs for every window there is, including the DisplayPort ones that UpdateApplyButton
        // does not consult.
        settings[record]->Apply();
        if (deviceList->records[record].connected)
            settings[record]->EnableAdvanced((deviceList->pendingMask & deviceList->records[record].deviceBit) != 0);
    }
    // Flushed once, after all windows have applied their settings.
    if (registryKey) registryKey->FlushRegistry();
    EnableWindow(applyButton, FALSE);
}
