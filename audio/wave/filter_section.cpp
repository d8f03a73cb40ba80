/*
 * Narrows a coefficient to float; infinities and NaN skip the overflow test and convert unchanged.
 */
#include "audio/wave/filter_section.h"

#include <cfloat>
#include <cmath>

float CFilterSection::Narrow(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(value);
}
