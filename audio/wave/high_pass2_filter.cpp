/*
 * Turns a cut-off in Hz into the section's coefficients, clearing its state each time.
 */
#include "audio/wave/high_pass2_filter.h"

#include <cmath>
#include <numbers>

void CHighPass2Filter::SetCutoff(LONG cutoff) {
    if (cutoff == cutoff_) return;
    cutoff_ = cutoff;
    MarkForRecompute();
}

void CHighPass2Filter::Recompute(double fs) {
    const double k = std::tan(std::numbers::pi * cutoff_ / fs);
    const double d = 1.0 + std::numbers::sqrt2 * k + k * k;
    // The numerator is b0 * (1, -2, 1), so b0_ also serves as the third coefficient.
    b0_ = Narrow(1.0 / d);
    b1_ = Narrow(-2.0 / d);
    a1_ = Narrow(2.0 * (k * k - 1.0) / d);
    a2_ = Narrow((1.0 - std::numbers::sqrt2 * k + k * k) / d);
    w1_ = w2_ = 0;
}
