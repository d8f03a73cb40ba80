// "Full Screen": the gamma controls in a small dialog above a full-screen
// calibration picture.
#pragma once

#include "utility/pages/gamma_state.h"
#include "utility/window_object.h"

class GammaAdjCtrlSet;
class GammaTestWindow;

class FullScreenGammaDialog : public WindowObject {
public:
    FullScreenGammaDialog();
    ~FullScreenGammaDialog() override;

    // Modal over the Gamma page; the controls change `gammaState` and send
    // every change to the driver themselves.
    INT_PTR Run(HWND owner, GammaState* gammaState);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    GammaState* state = nullptr;
    HWND ownerWindow = nullptr;
    GammaTestWindow* testWindow = nullptr;
    GammaAdjCtrlSet* controls = nullptr;

private:
    void RefreshIfCurves();
};
