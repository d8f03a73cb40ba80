// A block of memory-mapped registers: the 8 MB register window behind BAR1,
// or the RK80 decode-engine window.
//
// Accesses are served, in this order, by
//  - a region: a model that takes every access in an offset range (the VGA
//    port image, an I2C controller, an engine's command port);
//  - a register row: a 32-bit register with reset value, writable mask,
//    write-1-to-clear mask, and optional read and write handlers;
//  - otherwise a plain 32-bit latch, created on first touch and listed by
//    UndeclaredOffsets() (and, when written, UndeclaredWrites()) so a test
//    can see what nothing modelled.
// Every bus write is appended to the window's log first, with the width and
// value the bus carried. Byte and word accesses to a register row read or
// merge into its 32-bit value; the masks apply only to the bytes written.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/types.h"
#include "sim/write_log.h"

namespace sim {

// Region handlers see the offset relative to the window and the access width.
using RegionRead = std::function<DWORD(DWORD offset, unsigned width)>;
using RegionWrite = std::function<void(DWORD offset, unsigned width, DWORD value)>;

struct Register {
    std::string name{};
    DWORD offset = 0;  // 4-aligned
    DWORD reset = 0;
    DWORD writable = 0xFFFFFFFF;
    DWORD clearOnWrite = 0;  // writing 1 clears these bits (status bits)
    // What a read returns, given the stored value (e.g. live status bits).
    std::function<DWORD(DWORD stored)> read{};
    // Called after the store with the value before and after it.
    std::function<void(DWORD old, DWORD now)> write{};
};

class RegisterWindow {
public:
    // `lock` is the board's lock; every access and inspection takes it.
    RegisterWindow(std::string name, DWORD size, std::recursive_mutex& lock);

    const std::string& Name() const { return name_; }
    DWORD Size() const { return size_; }

    // Plug-in points for models. Regions must not overlap each other.
    void AddRegion(std::string name, DWORD offset, DWORD size, RegionRead read, RegionWrite write);
    void AddRegister(Register row);
    void AddRegisters(const std::vector<Register>& rows);
    // A register the chip has and a model reads only as stored (its words
    // take effect where the model looks at them): a plain row, unless a row
    // or region already takes the offset.
    void DeclareStorage(const std::string& name, DWORD offset);

    // Bus accesses (width 1, 2 or 4; offsets outside the window read all ones
    // and are reported as faults).
    DWORD Read(DWORD offset, unsigned width);
    void Write(DWORD offset, unsigned width, DWORD value);

    // Stored 32-bit value of a register row or latch at a 4-aligned offset,
    // without handlers or log (0 for an untouched latch).
    DWORD Peek(DWORD offset) const;
    // Sets the stored value without handlers or log (a model or test setting
    // hardware state). Regions are not reachable this way.
    void Poke(DWORD offset, DWORD value);

    // An observer of every 32-bit register row and latch access: the 4-aligned
    // offset, whether it was a write, and the value read or stored after it.
    // Regions are not observed. One observer; a later call replaces it.
    using AccessWatch = std::function<void(DWORD offset, bool write, DWORD value)>;
    void SetAccessWatch(AccessWatch watch);

    WriteLog& Log() { return log_; }
    const WriteLog& Log() const { return log_; }
    // Offsets (4-aligned) that were accessed with no region or row behind them.
    std::vector<DWORD> UndeclaredOffsets() const;
    // The subset of them that a bus write reached: a write nothing models is
    // a write the chip would not have taken the way the driver meant.
    std::vector<DWORD> UndeclaredWrites() const;
    // Forgets the undeclared accesses so far (a test that writes a latch on
    // purpose, once it has looked at it).
    void ForgetUndeclared();

private:
    struct Region {
        std::string name;
        DWORD first;
        DWORD last;
        RegionRead read;
        RegionWrite write;
    };
    struct Row {
        Register declared;
        DWORD value;
    };
    const Region* FindRegion(DWORD offset) const;
    DWORD ReadDword(DWORD aligned);
    void WriteDword(DWORD aligned, DWORD value, DWORD byteMask);

    std::string name_;
    DWORD size_;
    std::recursive_mutex& lock_;
    std::map<DWORD, Region> regions_;  // by first offset
    std::unordered_map<DWORD, Row> rows_;
    std::unordered_map<DWORD, DWORD> latches_;
    std::set<DWORD> undeclared_;
    std::set<DWORD> undeclaredWrites_;
    WriteLog log_;
    AccessWatch watch_;
};

}  // namespace sim
