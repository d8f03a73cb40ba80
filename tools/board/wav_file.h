// The board's own small WAV reader and writer: PCM of 8, 16 or 24 bits, in
// the plain or the extensible form, up to 8 channels. Anything else is
// refused with a message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct WavAudio {
    DWORD rate = 0;
    WORD channels = 0;
    WORD bits = 0;
    bool extensible = false;   // the file used the extensible form
    std::vector<BYTE> data;    // interleaved little-endian samples, 8-bit unsigned
    DWORD FrameBytes() const { return channels * bits / 8u; }
    size_t Frames() const { return FrameBytes() ? data.size() / FrameBytes() : 0; }
};

// The file's audio, or nothing with the reason in *error.
std::optional<WavAudio> ReadWav(const std::string& path, std::string* error);
// Writes the plain form when it can carry the audio (up to 2 channels and
// 16 bits), else the extensible one. False with the reason in *error.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string* error);
