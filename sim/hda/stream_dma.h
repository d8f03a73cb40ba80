// The DMA engine of one stream descriptor. While the descriptor runs it walks
// the buffer descriptor list cyclically at the rate and sample container its
// format word names: an output stream reads the bytes from system memory at
// the moment it consumes them and keeps them in its played log, in that
// order, so data overwritten before it was played shows; an input stream
// writes what its input model delivers. The position wraps at the cyclic
// buffer length, and the end of an entry with IOC reports a completion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/regs/controller_regs.h"
#include "platform/types.h"
#include "sim/memory_arena.h"

namespace sim::hda {

// Fills `bytes` bytes of captured data; `offset` counts the bytes the stream
// has captured before them.
using InputModel = std::function<void(uint64_t offset, BYTE* data, size_t bytes)>;

// What SDnFMT says of the samples on the link.
struct StreamFormat {
    DWORD rateNumerator = 0;    // rate = numerator / denominator Hz
    DWORD rateDenominator = 1;
    unsigned containerBytes = 0;  // 1, 2 or 4 per sample
    unsigned channels = 0;
    unsigned FrameBytes() const { return containerBytes * channels; }
};
// Decodes a format word; false (with the reason) for one the link cannot carry.
bool DecodeStreamFormat(WORD word, StreamFormat* format, std::string* why);

class StreamDma {
public:
    using FlagSink = std::function<void(const std::string&)>;

    // RUN took effect: reads LVI + 1 entries at `bdl` and checks them
    // (128-byte aligned buffers in allocated RAM, LVI at least 1, CBL the sum
    // of the lengths). False when nothing can move (the list or a buffer is
    // not in RAM, a length is 0, the format is not one the link carries).
    bool Run(const PhysicalArena& memory, uint64_t bdl, unsigned lvi, DWORD cbl, WORD format, const FlagSink& flag);
    void Stop() { active_ = false; }
    // SRST: back to the start of the list, position 0.
    void Reset();
    bool Active() const { return active_; }
    const StreamFormat& Format() const { return format_; }

    // Microseconds until the current entry has been moved completely, and
    // until `bytes` more bytes have been moved.
    uint64_t MicrosecondsToEntryEnd() const;
    uint64_t MicrosecondsFor(uint64_t bytes) const;

    struct Moved {
        bool completed = false;  // an entry with IOC ended
        bool failed = false;     // memory went away under the transfer
    };
    // Moves what `microseconds` more of running time carry; *lpib follows,
    // wrapping at the cyclic buffer length.
    Moved Move(PhysicalArena& memory, uint64_t microseconds, DWORD* lpib, const FlagSink& flag);

    bool output = true;
    std::vector<BYTE> played;
    InputModel input;
    uint64_t captured = 0;

private:
    bool active_ = false;
    std::vector<::hda::BdlEntry> list_;
    StreamFormat format_;
    DWORD cbl_ = 0;
    size_t entry_ = 0;
    DWORD offset_ = 0;           // bytes of the current entry already moved
    uint64_t runMicroseconds_ = 0;  // running time since RUN took effect
    uint64_t movedBytes_ = 0;       // bytes moved since then
};

}  // namespace sim::hda
