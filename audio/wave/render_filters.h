// The band filters of one playback stream: one bank for the left channel and
// one for the right. Channels beyond the second pass untouched.
#pragma once

#include "audio/band_parameters.h"
#include "audio/wave/channel_filter_bank.h"
#include "platform/mmsystem.h"

class CRenderFilters {
public:
    void SetFormat(const WAVEFORMATEX& format);
    void LoadBands(const BandParameterBlock& block);

    // Filters 16-bit PCM in place.
    void Process(BYTE* buffer, DWORD bytes);

private:
    BandParameterBlock block_;
    CChannelFilterBank left_;
    CChannelFilterBank right_;
    WAVEFORMATEX format_{};
};
