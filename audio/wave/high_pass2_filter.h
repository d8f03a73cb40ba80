// A second-order Butterworth high-pass, the bilinear transform of the
// analogue prototype pre-warped to fc, run in direct form II.
#pragma once

#include "audio/wave/filter_section.h"

class CHighPass2Filter final : public CFilterSection {
public:
    // fc in Hz. An unchanged value does nothing.
    void SetCutoff(LONG cutoff);

    float Process(float x) {
        const float w = x - a1_ * w1_ - a2_ * w2_;
        const float y = b0_ * (w + w2_) + b1_ * w1_;
        w2_ = w1_;
        w1_ = w;
        return y;
    }

private:
    void Recompute(double fs) override;

    float b0_ = 0, b1_ = 0, a1_ = 0, a2_ = 0;
    float w1_ = 0, w2_ = 0;
    LONG cutoff_ = 0;
};
