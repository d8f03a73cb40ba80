#include "audio/wave/channel_filter_bank.h"

#include <cmath>
#include <cstring>

void CChannelFilterBank::SetFormat(const WAVEFORMATEX& format) {
    format_ = format;
    for (int i = 0; i < kBandCount; ++i) {
        peak_[i].SetFormat(format);
        highPass2_[i].SetFormat(format);
        lowPass1_[i].SetFormat(format);
        highPass1_[i].SetFormat(format);
    }
}

void CChannelFilterBank::LoadBands(const BandParameterBlock& block) {
    block_ = block;
    for (int i = 0; i < kBandCount; ++i) {
        const BandParameters& band = block_.band[i];
        if (band.enable == 0) continue;
        switch (band.type) {
        case BAND_PEAK: peak_[i].SetParameters(band.frequency, band.bandwidth, band.gain); break;
        case BAND_HIGH_PASS_2: highPass2_[i].SetCutoff(band.frequency); break;
        case BAND_LOW_PASS_1: lowPass1_[i].SetCutoff(band.frequency); break;
        case BAND_HIGH_PASS_1: highPass1_[i].SetCutoff(band.frequency); break;
        default: break;
        }
    }
}

float CChannelFilterBank::ProcessSample(float x) {
    for (int i = 0; i < kBandCount; ++i) {
        const BandParameters& band = block_.band[i];
        if (band.enable == 0) continue;
        switch (band.type) {
        case BAND_PEAK: x = peak_[i].Process(x); break;
        case BAND_HIGH_PASS_2: x = highPass2_[i].Process(x); break;
        case BAND_LOW_PASS_1: x = lowPass1_[i].LowPass(x); break;
        case BAND_HIGH_PASS_1: x = highPass1_[i].HighPass(x); break;
        default: break;
        }
    }
    return x;
}

namespace {

// Band values are not range-checked where they are set, so a cut-off at or
// above half the rate, a bandwidth of 0 or below or a huge gain can drive a
// section to infinity or NaN. Converting such a float to an integer is
// undefined; NaN becomes silence and everything else is clamped first.
SHORT ToSample(float y) {
    if (std::isnan(y)) return 0;
    if (y >= 32767.0f) return 32767;
    if (y <= -32768.0f) return -32768;
    return static_cast<SHORT>(y);  // truncates toward zero
}

}  // namespace

void CChannelFilterBank::ProcessBuffer(BYTE* first, DWORD bytes) {
    if (format_.nBlockAlign == 0) return;
    const DWORD frames = bytes / format_.nBlockAlign;
    const size_t stride = static_cast<size_t>(format_.nChannels) * 2;
    BYTE* p = first;
    for (DWORD n = 0; n < frames; ++n, p += stride) {
        SHORT sample;
        std::memcpy(&sample, p, sizeof sample);
        sample = ToSample(ProcessSample(static_cast<float>(sample)));
        std::memcpy(p, &sample, sizeof sample);
    }
}
