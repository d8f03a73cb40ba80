#include "audio/wave/peak_filter.h"

#include <cmath>
#include <numbers>

void CPeakFilter::SetParameters(LONG centre, LONG bandwidth, LONG gain) {
    if (centre == centre_ && bandwidth == bandwidth_ && gain == gain_) return;
    centre_ = centre;
    bandwidth_ = bandwidth;
    gain_ = gain;
    MarkForRecompute();
}

void CPeakFilter::Recompute(double fs) {
    const double v0 = std::pow(10.0, gain_ / 20.0);
    h_ = Narrow((v0 - 1.0) * 0.5);
    const double t = std::tan(std::numbers::pi * bandwidth_ / fs);
    // A cut uses V0 in the allpass so that the band keeps its width; with no
    // gain the section is bypassed and k stays what it was.
    if (gain_ > 0)
        k_ = Narrow((t - 1.0) / (t + 1.0));
    else if (gain_ < 0)
        k_ = Narrow((t - v0) / (t + v0));
    c_ = Narrow((static_cast<double>(k_) - 1.0) * std::cos(2.0 * std::numbers::pi * centre_ / fs));
    x1_ = x2_ = y1_ = y2_ = 0;
}
