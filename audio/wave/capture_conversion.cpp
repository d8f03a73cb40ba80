/*
 * Converts captured stereo 16-bit hardware frames to the client's rate and sample layout and hands
 * them to the client's headers. SetBuffer and SetCodecModel must come first; without a buffer or a
 * routine ConvertTransfer does nothing. ConvertTransfer runs the chosen routine, which walks the
 * region through ForEachKeptFrame, writes to the start of the shared buffer and returns a byte
 * count, and the copy loop then spreads those bytes over the queue.
 */
#include "audio/wave/capture_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

// B / A is the client rate over the hardware rate. Model 0 always captures at
// 48000 Hz; the other models capture the multiples of 11025 at 44100 Hz.
struct Decimation {
    DWORD clientRate;
    DWORD model0A, model0B;
    DWORD otherA, otherB;
};

// Only the ratio B / A matters: for 11025 on model 0, 1470 / 6400 equals 11025 / 48000, while on
// the other models 1500 / 6000 equals 11025 / 44100.
constexpr Decimation kDecimation[] = {
    {8000, 6000, 1000, 6000, 1000},
    {11025, 6400, 1470, 6000, 1500},
    {22050, 5760, 2646, 6000, 3000},
    {44100, 6080, 5586, 6000, 6000},
    {48000, 6000, 6000, 6000, 6000},
};

constexpr DWORD kHardwareFrame = 4;  // stereo, 16-bit

// The high byte of a signed 16-bit sample as unsigned 8-bit PCM.
BYTE ToU8(int sample) { return static_cast<BYTE>(((sample >> 8) & 0xFF) ^ 0x80); }

int Clip16(int sample) { return std::clamp(sample, -32768, 32767); }

}  // namespace

void CCaptureConversion::SetBuffer(BYTE* buffer, DWORD size) {
    buffer_ = buffer;
    bufferSize_ = size;
}

void CCaptureConversion::SetCodecModel(DWORD modelIndex, const WAVEFORMATEX& clientFormat) {
    // A rate the opener would not let through keeps every frame.
    stepA_ = incrementB_ = 0;
    for (const Decimation& row : kDecimation) {
        if (row.clientRate != clientFormat.nSamplesPerSec) continue;
        stepA_ = modelIndex == 0 ? row.model0A : row.otherA;
        incrementB_ = modelIndex == 0 ? row.model0B : row.otherB;
    }
    // The half step sets where the first kept frame falls. For 8000 Hz the accumulator climbs from
    // 500 to 6500 over six dropped frames, the seventh is kept and leaves 1500, and from then on
    // every sixth frame is kept. With A equal to B only the very first frame is dropped.
    accumulator_ = incrementB_ / 2;

    routine_ = nullptr;
    const WORD channels = clientFormat.nChannels;
    const WORD bits = clientFormat.wBitsPerSample;
    if (channels == 1 && bits == 8) routine_ = &CCaptureConversion::CaptureMonoU8;
    if (channels == 2 && bits == 8) routine_ = &CCaptureConversion::CaptureStereoU8;
    if (channels == 1 && bits == 16) routine_ = &CCaptureConversion::CaptureMono16;
    if (channels == 2 && bits == 16) routine_ = &CCaptureConversion::CaptureStereo16;
}

template <typename Emit>
void CCaptureConversion::ForEachKeptFrame(const BYTE* source, DWORD length, Emit emit) {
    // Rounding down ignores a trailing partial frame. A kept frame yields at most 4 bytes, so
    // output from a region bounded this way fits buffer_.
    const DWORD frames = std::min(length, bufferSize_) / kHardwareFrame;
    for (DWORD n = 0; n < frames; ++n, source += kHardwareFrame) {
        if (!KeepFrame()) continue;
        SHORT left, right;
        std::memcpy(&left, source, 2);
        std::memcpy(&right, source + 2, 2);
        emit(left, right, source);
    }
}

// Mono is the clipped sum of both channels, not their average.
DWORD CCaptureConversion::CaptureMonoU8(const BYTE* source, DWORD length) {
    BYTE* out = buffer_;
    ForEachKeptFrame(source, length, [&](int left, int right, const BYTE*) {
        // The samples arrive widened to int, so 20000 + 20000 gives 40000 and saturates to 0xFF
        // instead of wrapping.
        const int s = left + right;
        *out++ = s > 32767 ? 0xFF : s < -32768 ? 0x00 : ToU8(s);
    });
    return static_cast<DWORD>(out - buffer_);
}

DWORD CCaptureConversion::CaptureStereoU8(const BYTE* source, DWORD length) {
    BYTE* out = buffer_;
    ForEachKeptFrame(source, length, [&](int left, int right, const BYTE*) {
        *out++ = ToU8(left);
        *out++ = ToU8(right);
    });
    return static_cast<DWORD>(out - buffer_);
}

DWORD CCaptureConversion::CaptureMono16(const BYTE* source, DWORD length) {
    BYTE* out = buffer_;
    ForEachKeptFrame(source, length, [&](int left, int right, const BYTE*) {
        const SHORT s = static_cast<SHORT>(Clip16(left + right));
        std::memcpy(out, &s, 2);
        out += 2;
    });
    return static_cast<DWORD>(out - buffer_);
}

DWORD CCaptureConversion::CaptureStereo16(const BYTE* source, DWORD length) {
    BYTE* out = buffer_;
    ForEachKeptFrame(source, length, [&](int, int, const BYTE* frame) {
        std::memcpy(out, frame, kHardwareFrame);
        out += kHardwareFrame;
    });
    return static_cast<DWORD>(out - buffer_);
}

void CCaptureConversion::ConvertTransfer(CWaveHdrQueue& queue, const BYTE* source, DWORD length) {
    if (routine_ == nullptr || buffer_ == nullptr) return;
    const DWORD converted = (this->*routine_)(source, length);
    DWORD offset = 0;
    BYTE* data;
    DWORD chunk;
    while (offset < converted && queue.GetNextChunk(converted - offset, &data, &chunk)) {
        std::memcpy(data, buffer_ + offset, chunk);
        offset += chunk;
    }
}
