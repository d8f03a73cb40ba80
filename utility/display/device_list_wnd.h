// The Display page's device list: a picture button and a checkbox for every
// output the hardware has. The checkboxes hold the pending set of active
// outputs, kept to the legal combinations; a click on a picture selects the
// device whose settings the page shows.
#pragma once

#include "utility/display/device_records.h"
#include "utility/window_object.h"

constexpr int IDC_DEVICE_LIST = 2304;
constexpr const WCHAR* kDeviceListClass = u"DeviceListWnd";

class DeviceListWnd : public WindowObject {
public:
    // The records, the legal combinations (pruned for the chip), the button
    // size and the window class.
    DeviceListWnd();

    // The list's window in the page; WM_CREATE reads the devices.
    HWND Create(HWND page, int x, int y);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Reads the present devices: their count, each record's present flag.
    int CountPresentDevices();
    void ReadUsableDevices();
    void ReadConnectedDevices();
    void ReadActiveDevices();
    // The buttons of the present devices, spread over the list or scrolled;
    // the first connected device is selected.
    void LayoutDeviceButtons();
    void CreateDeviceButtons(DeviceRecord& record, int x, int y);
    void DrawDeviceButton(const DRAWITEMSTRUCT& item);
    void PickLegalCombination(int record);
    // Each checkbox and picture to the pending set.
    void SyncDeviceCheckbox();
    void ScrollDeviceList(WORD code, int trackPosition);
    void ShowDeviceNote();

    // The pending set's return to the active set, for a refused switch.
    void RestoreActiveSet();

    DeviceRecord records[kDeviceRecordCount];
    DWORD connectedMask = 0;
    DWORD activeMask = 0;   // what the driver has
    DWORD pendingMask = 0;  // what the checkboxes show
    int buttonWidth = 60;
    int buttonHeight = 41;
};

// The list's scroll position, kept across scrolls.
extern int DeviceListScrollPosition;
