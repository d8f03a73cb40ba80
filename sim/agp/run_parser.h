// Decodes the word stream the regulator fetches into register writes, host
// data, port data and fences, the way the engine's command parser does. The
// parser keeps its state across pauses and jumps: a stream that the ring's
// blocks continue at the start of the ring goes on there.
#pragma once

#include "platform/types.h"
#include "sim/agp/run_sink.h"

namespace sim::agp {

struct RunCounts {
    unsigned long long runs = 0;      // headers (newer) or pairs and streams (RK20) decoded
    unsigned long long registerWrites = 0;
    unsigned long long noops = 0;
    unsigned long long hostDataRuns = 0;  // FE01 headers
};

// Newer cores. A header stands on a 16-byte boundary; a run with a count ends
// at the 16-byte boundary after its last word (what lies before it is padding).
// Where a header is expected, a word tagged 0xCC00 is a one-word no-op and a
// zero word before a 16-byte boundary is padding; anything else is a fault.
class RunParser {
public:
    RunParser(RunSink& sink, bool decodeWindow) : sink_(sink), decodeWindow_(decodeWindow) {}
    void Word(DWORD address, DWORD word);
    void Reset();
    const RunCounts& Counts() const { return counts_; }

private:
    enum class State { Header, HeaderWords, Pairs, Data, Stream, Skip };
    enum class Target { Registers, Decode };
    void StartHeader(DWORD address, DWORD word);
    void BeginRun();
    void EndCounted();
    void Fault(const char* what, DWORD address, DWORD word);

    RunSink& sink_;
    bool decodeWindow_;
    State state_ = State::Header;
    DWORD header_[4] = {};
    unsigned headerWords_ = 0;
    DWORD headerAddress_ = 0;
    DWORD remaining_ = 0;  // pairs or words
    DWORD port_ = 0;       // Data: target register, or the host-data window
    bool stepPort_ = false;
    Target target_ = Target::Registers;
    bool haveOffset_ = false;
    DWORD offset_ = 0;
    RunCounts counts_;
};

// RK20: register pairs {0xF0000000 | offset >> 2, value}; a stream word
// 0xF2aaabbb sets register aaa << 2 to the next word and sends the words after
// it to register bbb << 2 until the next pair or stream word; a host-data
// header 0xF6000000 | n << 9 sends the n words after it to the host-data
// window; words tagged 0xCC, 0xDD or the host-data filler 0xC0CCCCCC outside a
// stream are no-ops.
class LegacyRunParser {
public:
    explicit LegacyRunParser(RunSink& sink) : sink_(sink) {}
    void Word(DWORD address, DWORD word);
    void Reset() { state_ = State::Command; }
    const RunCounts& Counts() const { return counts_; }

private:
    enum class State { Command, PairValue, StreamValue, Stream, HostData };
    RunSink& sink_;
    State state_ = State::Command;
    DWORD set_ = 0, port_ = 0;
    DWORD hostWords_ = 0, hostPort_ = 0;
    RunCounts counts_;
};

}  // namespace sim::agp
