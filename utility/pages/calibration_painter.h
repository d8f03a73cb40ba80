// The calibration pictures that show the effect of the gamma settings, in
// the Gamma page's "Monitor" preview and full screen.
#pragma once

#include "platform/windowing/windowing.h"
#include "utility/pages/gamma_state.h"

class CalibrationPainter {
public:
    explicit CalibrationPainter(HINSTANCE instance) : instance_(instance) {}
    HINSTANCE Instance() const { return instance_; }

private:
    HINSTANCE instance_;
};

// Draws picture state->picture into the rectangle, whose right and bottom
// are inclusive; nothing for a number outside 0 to 11, a null rectangle or
// a null state.
void DrawCalibrationPicture(CalibrationPainter* painter, HDC dc, const RECT* rect, const GammaState* state);
