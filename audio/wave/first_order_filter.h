// A first-order allpass at fc whose output, added to or subtracted from the
// input, gives the low-pass or the high-pass half (each -3 dB at fc). One
// object serves one of the two, since each keeps its own state.
#pragma once

#include "audio/wave/filter_section.h"

class CFirstOrderFilter final : public CFilterSection {
public:
    // fc in Hz. An unchanged value does nothing.
    void SetCutoff(LONG cutoff);

    float LowPass(float x) { return (x + Allpass(x)) * 0.5f; }
    float HighPass(float x) { return (x - Allpass(x)) * 0.5f; }

private:
    float Allpass(float x) {
        const float a = k_ * (x - y1_) + x1_;
        x1_ = x;
        y1_ = a;
        return a;
    }

    void Recompute(double fs) override;

    float x1_ = 0, y1_ = 0;
    float k_ = 0;
    LONG cutoff_ = 0;
};
