// Capture on the maker's codecs runs the hardware in stereo 16-bit at 48000 Hz
// (44100 Hz for the multiples of 11025 where the codec can), whatever the
// client asked for. This turns each captured DMA region into the client's
// format: a fractional decimator drops hardware frames to reach the client
// rate (B kept per A frames, carried in an accumulator across regions), and
// a capture routine turns each kept frame into the client's sample layout.
#pragma once

#include "audio/wave/wave_hdr_queue.h"
#include "platform/mmsystem.h"

class CCaptureConversion {
public:
    // The conversion buffer: a common buffer of the DMA buffer's size, owned
    // by the stream.
    void SetBuffer(BYTE* buffer, DWORD size);

    // Picks the decimation for the client rate on codec model `modelIndex`
    // (model 0 always captures at 48000 Hz) and the routine for the client's
    // channels and bits. A layout other than mono or stereo, 8 or 16 bits,
    // gets no routine and converts nothing.
    void SetCodecModel(DWORD modelIndex, const WAVEFORMATEX& clientFormat);

    // Converts `length` bytes of captured hardware frames and copies the
    // result into the client's headers; what finds no header is dropped.
    void ConvertTransfer(CWaveHdrQueue& queue, const BYTE* source, DWORD length);

    // The capture routines: each converts the kept frames of `length` bytes
    // at `source` to the start of the conversion buffer and returns the bytes
    // written.
    DWORD CaptureMonoU8(const BYTE* source, DWORD length);
    DWORD CaptureStereoU8(const BYTE* source, DWORD length);
    DWORD CaptureMono16(const BYTE* source, DWORD length);
    DWORD CaptureStereo16(const BYTE* source, DWORD length);

private:
    using Routine = DWORD (CCaptureConversion::*)(const BYTE*, DWORD);

    // One step of the decimator per hardware frame: true keeps the frame.
    bool KeepFrame() {
        if (accumulator_ < stepA_) {
            accumulator_ += incrementB_;
            return false;
        }
        accumulator_ += incrementB_ - stepA_;
        return true;
    }

    // Runs `emit` for every kept frame (left, right) of the region; the
    // region is bounded by the conversion buffer, which no output outgrows.
    template <typename Emit>
    void ForEachKeptFrame(const BYTE* source, DWORD length, Emit emit);

    DWORD stepA_ = 0;
    DWORD incrementB_ = 0;
    DWORD accumulator_ = 0;
    Routine routine_ = nullptr;
    BYTE* buffer_ = nullptr;
    DWORD bufferSize_ = 0;
};
