// The settings window of one connected device, below the Display page's
// device list: 280 x 170, created hidden and shown while its device is the
// selected one. Each kind keeps an applied and a pending value of what it
// offers and sends the pending one when the page applies.
#pragma once

#include "utility/window_object.h"

class TvAdjustDialog;

constexpr int kSettingsWidth = 280, kSettingsHeight = 170;
constexpr int kNameChars = 260;  // a monitor name as the driver stores it, read 520 bytes at most

class DeviceSettingsWnd : public WindowObject {
public:
    // The screen's size and the mode's (turned with the screen), the class
    // registered.
    DeviceSettingsWnd(const WCHAR* className, DWORD windowId);

    // The window, hidden; WM_CREATE builds what a usable device offers.
    HWND Create(HWND parent, int x, int y, bool usable);
    // Sends the pending values that differ from the applied ones.
    virtual void Apply() {}
    // A pending value the page has not applied yet.
    virtual bool HasPendingChange() const { return false; }
    // "Advanced..." follows whether the device is in the pending set.
    void EnableAdvanced(bool enable);
    HWND AdvancedButton() const { return advancedButton; }
    DWORD DeviceBit() const { return deviceBit; }

protected:
    HWND MakeControl(const WCHAR* className, const WCHAR* text, DWORD style, int x, int y, int width, int height,
                     int id);
    HWND MakeStatic(const WCHAR* text, int x, int y, int width, int height, int id = 0);
    // Only the "can't be used in this mode" text for a device unusable now.
    void ShowUnusable(const WCHAR* text);
    // "Advanced..." when the driver offers adjustments for the device,
    // disabled while the device is not active.
    void CreateAdvancedButton(int id);
    // The adjustments dialog for the device, modal over this window.
    void RunAdvanced();
    // The rounded frame, the title and the line under it.
    void PaintFrame(HWND hwnd, const WCHAR* title);
    // A picture of the program at the item's corner, its own size.
    static void DrawPicture(const DRAWITEMSTRUCT& item, const WCHAR* name);
    // The driver's name for the device's monitor; empty when it has none.
    void ReadMonitorName(const WCHAR* valueName, WCHAR name[kNameChars]);

    int screenWidth = 0, screenHeight = 0;
    int modeWidth = 0, modeHeight = 0;
    DWORD orientation = 0;
    WCHAR className[260];
    DWORD windowId;
    bool usable = true;
    DWORD deviceBit = 0;
    HWND advancedButton = nullptr;
    // The adjustments dialog while it runs.
    TvAdjustDialog* runningDialog = nullptr;
};

// The panel information's text: "%d x %d" and the type's word when the
// window knows it.
struct PanelTypeWord {
    WORD type;
    const WCHAR* word;
};
void FormatPanelText(WCHAR* out, size_t chars, WORD width, WORD height, const PanelTypeWord* words, size_t count,
                     WORD type);
