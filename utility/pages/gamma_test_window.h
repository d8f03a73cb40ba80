// The full-screen calibration picture of the "Full Screen" gamma dialog.
#pragma once

#include "utility/pages/calibration_painter.h"
#include "utility/pages/gamma_state.h"
#include "utility/pages/test_window.h"

class GammaTestWindow : public TestWindow {
public:
    explicit GammaTestWindow(GammaState* gammaState);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    CalibrationPainter painter;
    GammaState* state;
};
