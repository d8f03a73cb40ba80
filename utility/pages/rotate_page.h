// The Rotate page: the screen's orientation, chosen with four radio buttons
// or two round arrow buttons and shown by a sample picture. The display
// driver takes a new orientation only at its next start, so applying one
// records it and, where the change needs it, offers to restart the machine.
#pragma once

#include "utility/registry_key.h"
#include "utility/window_object.h"

// Orientations are 0-3: 0, 90, 180 and 270 degrees.
constexpr int IDC_ROTATE_RADIO_FIRST = 2048;  // 2048-2051, orientation order
constexpr int IDC_ROTATE_APPLY = 2052;
constexpr int IDC_ROTATE_CAPTION = 2053;
constexpr int IDC_ROTATE_CLOCKWISE = 2054;
constexpr int IDC_ROTATE_ANTICLOCKWISE = 2055;
constexpr int IDC_ROTATE_SAMPLE = 2056;

class RotatePage : public WindowObject {
public:
    RotatePage();
    ~RotatePage() override;

    // The page's record, or null when the page is not offered.
    HPROPSHEETPAGE CreatePropertyPage();
    // Arms this page's object right before the sheet makes the page.
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Whether going from driverCurrent to selected needs a restart: every
    // quarter turn does; a half turn only when the driver says so.
    bool NeedsRestart() const;
    void StartUp(HWND hwnd);
    // Checks the radio of the selection, picks the sample's bitmap and
    // repaints the sample.
    void Show();
    // APPLY is offered while the selection differs from what was applied.
    void UpdateApplyState();
    void Apply();
    void PaintGroupFrame(HWND hwnd);
    void DrawSample(const DRAWITEMSTRUCT& item);
    void DrawArrowButton(const DRAWITEMSTRUCT& item, bool clockwise);

    HWND sampleButton = nullptr, clockwiseButton = nullptr, anticlockwiseButton = nullptr;
    HWND radio[4] = {};
    HWND applyButton = nullptr;
    HWND sheet = nullptr;
    DWORD selected = 0;
    DWORD applied = 0;
    DWORD driverCurrent = 0;
    DWORD restartFlag = 0;
    WORD sampleBitmap;
    RegistryKey* rotateKey;
};
