// A byte delay line for playback: what goes in comes out `size` bytes later,
// so a stream starts with that many bytes of silence. The delay is counted in
// bytes of whole frames by the stream, so every channel is delayed alike.
#pragma once

#include "platform/types.h"

class CDelayLine {
public:
    CDelayLine() = default;
    ~CDelayLine();
    CDelayLine(const CDelayLine&) = delete;
    CDelayLine& operator=(const CDelayLine&) = delete;

    // Sets the delay to `bytes`, silencing the line; the same size again does
    // nothing. FALSE when the memory could not be had: the line is then
    // empty and passes data undelayed.
    BOOL Resize(DWORD bytes);

    // Writes `bytes` bytes to out: the input delayed by the line's size.
    void Process(BYTE* out, const BYTE* in, DWORD bytes);

private:
    BYTE* buffer_ = nullptr;
    DWORD size_ = 0;      // bytes of delay
    DWORD capacity_ = 0;  // bytes allocated
};
