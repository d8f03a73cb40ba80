// The calibration pictures are not drawn yet: the preview stays as the
// button leaves it. A later change draws the twelve pictures.
#include "utility/pages/calibration_painter.h"

void DrawCalibrationPicture(CalibrationPainter*, HDC, const RECT*, const GammaState*) {}
