// An index/data register file of 256 bytes (sequencer, CRTC, graphics and
// attribute controllers).
//
// Models hook single registers or ranges: a write hook sees the value before
// and the value written and returns what is stored (so it can drop locked
// bits, latch a strobe or start an action); a read hook turns the stored value
// into what a read returns (live status bits, I2C line levels). Hooks run in
// the order they were added, each seeing the previous one's result.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

class IndexedRegisterFile {
public:
    using ReadHook = std::function<BYTE(BYTE index, BYTE stored)>;
    using WriteHook = std::function<BYTE(BYTE index, BYTE old, BYTE written)>;

    explicit IndexedRegisterFile(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    // Bus side: the index latch, and the register it selects (with hooks).
    BYTE Index() const { return index_; }
    void SetIndex(BYTE index) { index_ = index; }
    BYTE ReadData() { return Read(index_); }
    void WriteData(BYTE value) { Write(index_, value); }

    // Register access with hooks, as a bus access would make it.
    BYTE Read(BYTE index);
    void Write(BYTE index, BYTE value);

    // Stored values without hooks (inspection, models setting state).
    BYTE Get(BYTE index) const { return values_[index]; }
    void Set(BYTE index, BYTE value) { values_[index] = value; }

    void OnRead(BYTE first, BYTE last, ReadHook hook);
    void OnWrite(BYTE first, BYTE last, WriteHook hook);
    void OnRead(BYTE index, ReadHook hook) { OnRead(index, index, std::move(hook)); }
    void OnWrite(BYTE index, WriteHook hook) { OnWrite(index, index, std::move(hook)); }

    // Fault switch: the next `reads` 16-bit reads of the index port return a
    // low byte that is not the index (another writer moved it in between).
    void BreakEcho(unsigned reads) { echoBreaks_ = reads; }
    // Used by the port model on each 16-bit read of the index port.
    bool ConsumeEchoBreak();

private:
    std::string name_;
    BYTE index_ = 0;
    std::array<BYTE, 256> values_{};
    std::array<std::vector<ReadHook>, 256> readHooks_;
    std::array<std::vector<WriteHook>, 256> writeHooks_;
    unsigned echoBreaks_ = 0;
};

}  // namespace sim
