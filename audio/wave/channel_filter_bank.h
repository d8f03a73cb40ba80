// The twelve filter bands of one channel. Each band owns one section of every
// kind, so switching a band's type keeps the other kinds' settings and state;
// the band's type picks which one runs.
#pragma once

#include "audio/band_parameters.h"
#include "audio/wave/first_order_filter.h"
#include "audio/wave/high_pass2_filter.h"
#include "audio/wave/peak_filter.h"
#include "platform/mmsystem.h"

class CChannelFilterBank {
public:
    void SetFormat(const WAVEFORMATEX& format);

    // Takes the block's values for every enabled band; a disabled band
    // leaves its sections as they are.
    void LoadBands(const BandParameterBlock& block);

    // Runs x through every enabled band in order.
    float ProcessSample(float x);

    // Filters one channel of 16-bit PCM in place: the samples at frame
    // strides from `first`, for the frames that `bytes` holds.
    void ProcessBuffer(BYTE* first, DWORD bytes);

private:
    BandParameterBlock block_;
    WAVEFORMATEX format_{};
    CPeakFilter peak_[kBandCount];
    CHighPass2Filter highPass2_[kBandCount];
    CFirstOrderFilter lowPass1_[kBandCount];
    CFirstOrderFilter highPass1_[kBandCount];
};
