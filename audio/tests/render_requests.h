// What the render-settings tests send and play: the private requests that
// switch the band filters and the delay and load their values, as a control
// panel sends them, and the default playback stream they act on (48 kHz
// 16-bit stereo, a prefill of the whole 4096-byte buffer, then a transfer of
// half of it at each completion).
#pragma once

#include "audio/wave/tests/wave_rig.h"

constexpr DWORD kSetBandSwitch = 0x262050;
constexpr DWORD kSetBands = 0x262058;
constexpr DWORD kSetDelay = 0x26205C;
constexpr DWORD kSetDelaySwitch = 0x262064;

constexpr unsigned kRate = 48000;
constexpr DWORD kFrameBytes = 4;
constexpr DWORD kPrefillBytes = 4096;
constexpr DWORD kTransferBytes = 2048;

inline BOOL Request(WaveRig& rig, DWORD code, const void* data, DWORD size) {
    return rig.Driver().IoControl(code, const_cast<void*>(data), size, nullptr, 0, nullptr);
}
