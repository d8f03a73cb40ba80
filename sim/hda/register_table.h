// The HD Audio controller's register window as a table: one row per register
// with its name, offset, width, reset value, writable mask, write-1-to-clear
// mask and optional read and write handlers. Every bus access goes through one
// path: it is logged (with the virtual microsecond it happened at), split over
// the rows it touches, masked, stored, and handed to the row's write handler
// with the value before and after. Accesses that touch no row are logged,
// read as 0 and listed by Undeclared().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim::hda {

struct RegisterRow {
    std::string name{};
    DWORD offset = 0;
    unsigned width = 4;  // bytes: 1, 2 or 4
    DWORD reset = 0;
    DWORD writable = 0;
    DWORD clearOnWrite = 0;  // writing 1 clears these bits
    // What a read returns, given the stored value (live status, pointers).
    std::function<DWORD(DWORD stored)> read{};
    // Called after the store with the value before and after it.
    std::function<void(DWORD old, DWORD now)> write{};
};

// Builds a row from a register type of audio/regs at the offset it declares
// (plus `base`, for the stream descriptor bank).
template <typename R>
RegisterRow Row(DWORD reset, DWORD writable, DWORD clearOnWrite = 0, DWORD base = 0, std::string name = R::kName) {
    return RegisterRow{std::move(name), base + R::kOffset, R::kWidth, reset, writable, clearOnWrite, {}, {}};
}

struct RegisterAccess {
    DWORD offset;
    unsigned width;
    DWORD value;  // written, or returned by the read
    bool write;
    uint64_t microseconds;  // the board's virtual time of the access
    bool operator==(const RegisterAccess&) const = default;
};

class RegisterTable {
public:
    explicit RegisterTable(std::function<uint64_t()> clock) : clock_(std::move(clock)) {}

    // Rows must not overlap; a row added again at its offset replaces it.
    RegisterRow& Add(RegisterRow row);

    DWORD Read(DWORD offset, unsigned width);
    void Write(DWORD offset, unsigned width, DWORD value);

    // Every row back to its reset value (no handlers, no log).
    void Reset();
    // Stored value of the row at `offset`, without handlers or log.
    DWORD Peek(DWORD offset) const;
    // Sets the stored value of the row at `offset` (hardware changing state).
    void Poke(DWORD offset, DWORD value);
    const RegisterRow* Find(DWORD offset) const;

    const std::vector<RegisterAccess>& Log() const { return log_; }
    // Logs an access the hardware ignored.
    void Record(RegisterAccess access) { log_.push_back(access); }
    void ClearLog() { log_.clear(); }
    // Writes (or reads) at one offset, in order.
    std::vector<RegisterAccess> WritesAt(DWORD offset) const;
    std::vector<RegisterAccess> Writes() const;
    const std::set<DWORD>& Undeclared() const { return undeclared_; }

private:
    struct Stored {
        RegisterRow row;
        DWORD value;
    };
    Stored* RowHolding(DWORD offset);

    std::function<uint64_t()> clock_;
    std::map<DWORD, Stored> rows_;  // by offset
    std::set<DWORD> undeclared_;    // byte offsets
    std::vector<RegisterAccess> log_;
};

}  // namespace sim::hda
