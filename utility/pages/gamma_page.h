// The Gamma page: gamma, brightness and contrast per colour channel, shown
// live on the display, with named schemes, APPLY and cancel.
#pragma once

#include "utility/escape/escape_client.h"
#include "utility/pages/gamma_state.h"
#include "utility/window_object.h"

class CalibrationPainter;
class GammaAdjCtrlSet;
class GammaSchemeCtrl;

constexpr int kFullScreenButtonId = 516;
constexpr int kGammaApplyButtonId = 517;
constexpr int kMonitorPreviewId = 528;

class GammaPage : public WindowObject {
public:
    GammaPage();
    ~GammaPage() override;
    // The page's record, or null when the page is not offered.
    HPROPSHEETPAGE CreatePropertyPage();
    // Arms this page's object right before the sheet makes the page.
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    CalibrationPainter* painter = nullptr;
    GammaAdjCtrlSet* controls = nullptr;
    GammaSchemeCtrl* schemes = nullptr;
    // Null when it could not be allocated; the page is then left out.
    GammaEscapeClient* gamma = nullptr;
    GammaState state{};
    HWND previewButton = nullptr;
    HWND applyButton = nullptr;
    int enabled = 1;

private:
    void StartUp(HWND hwnd);
    void Paint(HWND hwnd);
    void Notify(const NMHDR* header);
    void RepaintPreview();
    void RepaintPreviewIfCurves();
    void UpdateApplyState();
    void ValuesChangedByHand();
    void FullScreen();
    void Apply();
    void Cancel();
};
