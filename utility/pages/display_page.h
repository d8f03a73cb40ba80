// The Display page: the active displays, chosen in the device list, and the
// settings of the device selected there, shown below it. APPLY switches the
// outputs, then lets every settings window send its changes, then saves the
// registry image.
#pragma once

#include "utility/display/device_records.h"
#include "utility/registry_key.h"
#include "utility/window_object.h"

class DeviceListWnd;
class DeviceSettingsWnd;

constexpr int IDC_DISPLAY_APPLY = 2457;

class DisplayPage : public WindowObject {
public:
    DisplayPage();
    ~DisplayPage() override;

    // The page's record, or null when the page is not offered.
    HPROPSHEETPAGE CreatePropertyPage();
    // Arms this page's object right before the sheet makes the page.
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    void CreateDisplayControls(HWND hwnd);
    void PaintDisplayPage(HWND hwnd);
    void CreateSettingsWindows(int x, int y);
    void ShowSelectedSettings();
    void UpdateApplyButton();
    void ApplyActiveDevices();
    void ApplyDisplaySettings();

    DeviceListWnd* DeviceList() const { return deviceList; }
    DeviceSettingsWnd* Settings(int record) const { return settings[record]; }

private:
    HWND settingsWindows[kDeviceRecordCount] = {};
    HWND applyButton = nullptr;
    DeviceSettingsWnd* settings[kDeviceRecordCount] = {};
    DeviceListWnd* deviceList = nullptr;
    RegistryKey* registryKey = nullptr;
    // Which windows showed at the last ShowSelectedSettings.
    bool shown[kDeviceRecordCount] = {};
    bool noteOffered = false;
};
