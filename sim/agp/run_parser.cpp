/*
 * Turns the ring's word stream into register and fence writes on a sink, one word per call, with
 * all progress held in the parser's state. RunParser collects a four-word header, lets BeginRun
 * check it and choose the state for the payload, then looks for the next header. LegacyRunParser
 * has no such header and decides from each word's tag. After a fault both wait for a new command.
 */
#include "sim/agp/run_parser.h"

#include <cstdio>

#include "driver/agp/regs/run_format.h"
#include "sim/agp/fence_writeback.h"

namespace sim::agp {

namespace {

// No run of a ring holds more words than the 8 MB ring.
constexpr DWORD kMaxCount = 0x800000 / 4;

bool OnUnitBoundary(DWORD address) { return address % 16 == 0; }
bool IsHeaderWord(DWORD word) { return word >> 24 == runs::HEADER_TAG; }

}  // namespace

// Forgets the run in progress but leaves the counts alone.
void RunParser::Reset() {
    state_ = State::Header;
    headerWords_ = 0;
    haveOffset_ = false;
}

void RunParser::Fault(const char* what, DWORD address, DWORD word) {
    char text[160];
    std::snprintf(text, sizeof text, "command parser: %s: word 0x%08X at engine address 0x%08X", what, word, address);
    // Reset comes before the sink is told, so the parser is already waiting for a header when the
    // sink's handler runs.
    Reset();
    sink_.Fault(text);
}

void RunParser::Word(DWORD address, DWORD word) {
    switch (state_) {
    // Drops the padding after a counted run, whatever its value. With a header at 0x1000 and five
    // data words, the data ends at 0x1020, the words at 0x1024 to 0x102C are dropped, and the one
    // at 0x1030 is read as a header.
    case State::Skip:
        if (!OnUnitBoundary(address)) return;
        state_ = State::Header;
        [[fallthrough]];
    case State::Header:
        return StartHeader(address, word);
    case State::HeaderWords:
        header_[headerWords_++] = word;
        if (headerWords_ == 4) BeginRun();
        return;
    case State::Stream:
        // A stream has no count, so only a header-tagged word on a 16-byte boundary ends it. The
        // same tag at another address is written to the port as data.
        if (IsHeaderWord(word) && OnUnitBoundary(address)) return StartHeader(address, word);
        sink_.WriteRegister(port_, word);
        ++counts_.registerWrites;
        return;
    case State::Data:
        sink_.WriteRegister(port_, word);
        ++counts_.registerWrites;
        // Host data goes to ascending addresses of the host-data window and
        // wraps at its end: every address there feeds the same FIFO.
        if (stepPort_ && (port_ += 4) == runs::HOST_DATA_WINDOW_END) port_ = runs::HOST_DATA_WINDOW;
        if (--remaining_ == 0) EndCounted();
        return;
    case State::Pairs:
        // Each pair arrives as two calls, offset first. The remaining count goes down once per
        // pair, not per word.
        if (!haveOffset_) {
            offset_ = word;
            haveOffset_ = true;
            return;
        }
        haveOffset_ = false;
        if (target_ == Target::Decode)
            sink_.WriteDecodeRegister(offset_, word);
        else
            sink_.WriteRegister(offset_, word);
        ++counts_.registerWrites;
        if (--remaining_ == 0) EndCounted();
        return;
    }
}

void RunParser::StartHeader(DWORD address, DWORD word) {
    // A zero word is accepted as filler only inside a unit; at the start of a unit it falls
    // through to the header fault.
    if ((word & runs::NOOP_TAG_MASK) == runs::NOOP_TAG || (word == 0 && !OnUnitBoundary(address))) {
        ++counts_.noops;
        state_ = State::Header;
        return;
    }
    if (!IsHeaderWord(word)) return Fault("not a run header", address, word);
    if (!OnUnitBoundary(address)) return Fault("run header off a 16-byte boundary", address, word);
    header_[0] = word;
    headerWords_ = 1;
    headerAddress_ = address;
    state_ = State::HeaderWords;
}

void RunParser::EndCounted() { state_ = State::Skip; }

void RunParser::BeginRun() {
    const DWORD word = header_[0];
    const DWORD type = word & runs::TYPE_MASK;
    const DWORD port = word & runs::PORT_MASK;
    const DWORD count = header_[1];
    ++counts_.runs;
    // Shared tail of the counted run types: checks word 2 and the count, then sets up the payload
    // state.
    auto counted = [&](State state, Target target, DWORD expectedWord2) {
        if (header_[2] != expectedWord2) return Fault("run header word 2 is wrong", headerAddress_, word);
        if (count > kMaxCount) return Fault("run count larger than the ring", headerAddress_, word);
        target_ = target;
        remaining_ = count;
        haveOffset_ = false;
        // An empty run must not enter a payload state: the count is decremented before it is
        // tested, so zero would wrap to a huge number.
        state_ = count ? state : State::Skip;
    };
    switch (type) {
    case runs::REGISTERS:
        return counted(State::Pairs, Target::Registers, 0);
    case runs::VIDEO_REGISTERS:
        return counted(State::Pairs, Target::Registers, runs::VIDEO_WORD2);
    case runs::DECODE_REGISTERS:
        if (!decodeWindow_) return Fault("decode-engine run on a chip without the decode window", headerAddress_, word);
        return counted(State::Pairs, Target::Decode, runs::VIDEO_WORD2);
    case runs::HOST_DATA:
        ++counts_.hostDataRuns;
        port_ = runs::HOST_DATA_WINDOW;
        stepPort_ = true;
        return counted(State::Data, Target::Registers, 0);
    case runs::PORT_DATA:
        port_ = port;
        stepPort_ = false;
        return counted(State::Data, Target::Registers, runs::PORT_DATA_WORD2);
    case runs::PORT_COUNTED:
        // Word 2 is the first value and goes to the port itself; the counted words that follow all
        // go to the register after it.
        sink_.WriteRegister(port, header_[2]);
        port_ = port + 4;
        stepPort_ = false;
        header_[2] = 0;  // the value word is not a check word here
        return counted(State::Data, Target::Registers, 0);
    case runs::PORT_STREAM:
        // Word 1 names a register and word 2 its value, written once before the stream to the port
        // begins.
        sink_.WriteRegister(header_[1], header_[2]);
        port_ = port;
        state_ = State::Stream;
        return;
    case runs::TWO_REGISTERS:
        sink_.WriteRegister(port, header_[1]);
        // Word 2 is the second register's offset unless it holds the skip value, in which case
        // word 3 is ignored.
        if (header_[2] != runs::TWO_REGISTERS_SKIP) sink_.WriteRegister(header_[2] & 0xFFFF, header_[3]);
        state_ = State::Header;
        return;
    default:
        break;
    }
    DWORD address, sequence;
    // Fence codes are compared as whole words, so they are looked up only after the type switch
    // has found no match.
    if (decodeWindow_ && IsEngineFenceCode(word)) {
        if (!DecodeEngineFence(header_, &address, &sequence))
            return Fault("fence run whose engine word does not match its code", headerAddress_, word);
        sink_.WriteFence(address, sequence);
        state_ = State::Header;
        return;
    }
    Fault("unknown run type", headerAddress_, word);
}

// The address is ignored, since these runs need no alignment.
void LegacyRunParser::Word(DWORD, DWORD word) {
    const DWORD tag = word >> 24;
    const bool command = tag == (runs::LEGACY_PAIR >> 24) || tag == (runs::LEGACY_STREAM >> 24);
    switch (state_) {
    // Handled before any tag is looked at, so pixel data that resembles a command is still passed
    // on as data.
    case State::HostData:
        sink_.WriteRegister(hostPort_, word);
        if ((hostPort_ += 4) == runs::HOST_DATA_WINDOW_END) hostPort_ = runs::HOST_DATA_WINDOW;
        if (--hostWords_ == 0) state_ = State::Command;
        return;
    case State::Stream:
        // Only a pair or stream tag ends a stream. Host-data headers and fillers are not
        // recognised here and go to the port as values.
        if (!command) {
            sink_.WriteRegister(port_, word);
            ++counts_.registerWrites;
            return;
        }
        [[fallthrough]];
    case State::Command:
        if (tag == (runs::LEGACY_PAIR >> 24)) {
            set_ = (word & 0xFFFFFF) << 2;
            state_ = State::PairValue;
            ++counts_.runs;
        } else if (tag == (runs::LEGACY_STREAM >> 24)) {
            // Both offsets are packed as dword indexes: low bits 0x101100 give the set register
            // 0x404 and the port 0x400.
            set_ = ((word >> 12) & 0xFFF) << 2;
            port_ = (word & 0xFFF) << 2;
            state_ = State::StreamValue;
            ++counts_.runs;
        } else if ((word & runs::LEGACY_HOST_DATA_TAG_MASK) == runs::LEGACY_HOST_DATA) {
            ++counts_.runs;
            ++counts_.hostDataRuns;
            hostWords_ = runs::LegacyHostDataWords(word);
            hostPort_ = runs::HOST_DATA_WINDOW;
            // A zero count stays in Command for the same reason as above: the decrement comes
            // before the test.
            state_ = hostWords_ ? State::HostData : State::Command;
        } else if (tag == 0xCC || tag == 0xDD || word == runs::LEGACY_HOST_FILLER) {
            ++counts_.noops;
            state_ = State::Command;
        } else {
            char text[120];
            std::snprintf(text, sizeof text, "command parser: not a pair or stream word: 0x%08X", word);
            state_ = State::Command;
            sink_.Fault(text);
        }
        return;
    case State::PairValue:
        sink_.WriteRegister(set_, word);
        ++counts_.registerWrites;
        state_ = State::Command;
        return;
    case State::StreamValue:
        // The first value goes to the set register; the words after it go to the port.
        sink_.WriteRegister(set_, word);
        state_ = State::Stream;
        return;
    }
}

}  // namespace sim::agp
