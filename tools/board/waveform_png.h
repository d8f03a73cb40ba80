// A picture of a WAV's waveform: one strip per channel, stacked, with a grey
// line between strips; each column shows the lowest and highest sample of
// the frames it covers.
#pragma once

#include <string>

#include "tools/board/wav_file.h"

namespace waveform_png {

inline constexpr DWORD kWidth = 1024;
inline constexpr DWORD kStripHeight = 96;
inline constexpr BYTE kSeparator[3] = {0x90, 0x90, 0x90};
inline constexpr BYTE kTrace[3] = {0x40, 0xE0, 0x60};

}  // namespace waveform_png

bool WriteWaveformPng(const std::string& path, const WavAudio& audio, std::string* error);
