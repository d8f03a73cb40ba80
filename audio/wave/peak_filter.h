// A second-order peak equaliser in allpass form: the allpass turns the phase
// by 180 degrees at the centre frequency, so mixing its output back in with
// weight h lifts or cuts a band around fc by G dB and leaves frequencies far
// from it at unity.
#pragma once

#include "audio/wave/filter_section.h"

class CPeakFilter final : public CFilterSection {
public:
    // fc and fb in Hz, G in dB. Unchanged values do nothing.
    void SetParameters(LONG centre, LONG bandwidth, LONG gain);

    float Process(float x) {
        if (gain_ == 0) return x;
        const float a = c_ * (x1_ - y1_) + k_ * (y2_ - x) + x2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = a;
        return x + h_ * (x - a);
    }

private:
    void Recompute(double fs) override;

    LONG gain_ = 0;
    float k_ = 0, c_ = 0, h_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    LONG centre_ = 0;
    LONG bandwidth_ = 0;
};
