/*
 * Turns a cut-off into the allpass coefficient; 12000 Hz at a 48000 Hz rate gives k = 1, so k_ is
 * 0.
 */
#include "audio/wave/first_order_filter.h"

#include <cmath>
#include <numbers>

void CFirstOrderFilter::SetCutoff(LONG cutoff) {
    if (cutoff == cutoff_) return;
    cutoff_ = cutoff;
    MarkForRecompute();
}

void CFirstOrderFilter::Recompute(double fs) {
    const double k = std::tan(std::numbers::pi * cutoff_ / fs);
    k_ = Narrow((k - 1.0) / (k + 1.0));
    x1_ = y1_ = 0;
}
