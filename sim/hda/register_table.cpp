/*
 * Splits bus accesses of up to four bytes over a map of rows keyed by start offset. Read and Write
 * ask RowHolding for the row under the current byte, handle the part of the access that row
 * covers, then jump past it. Peek, Poke and Find instead need a row's exact start offset and leave
 * the log alone. Add has to put a row in place before an access can reach it.
 */
#include "sim/hda/register_table.h"

#include <algorithm>
#include <cstdio>

#include "platform/hardware.h"

namespace sim::hda {
namespace {

// Width 4 is handled apart because shifting a 32-bit value by 32 bits is undefined; width 2 gives
// 0xFFFF.
DWORD WidthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

}  // namespace

RegisterRow& RegisterTable::Add(RegisterRow row) {
    const DWORD offset = row.offset;
    const DWORD reset = row.reset & WidthMask(row.width);
    auto& stored = rows_[offset] = Stored{std::move(row), reset};
    return stored.row;
}

RegisterTable::Stored* RegisterTable::RowHolding(DWORD offset) {
    // The row before the first one starting past the offset is the only candidate, as rows do not
    // overlap. With a 4-byte row at 0x20, offset 0x22 is 2 bytes in and hits; 0x24 is 4 bytes in
    // and misses.
    auto it = rows_.upper_bound(offset);
    if (it == rows_.begin()) return nullptr;
    --it;
    return offset - it->first < it->second.row.width ? &it->second : nullptr;
}

const RegisterRow* RegisterTable::Find(DWORD offset) const {
    auto it = rows_.find(offset);
    return it == rows_.end() ? nullptr : &it->second.row;
}

// A bus access may cover part of a row or several rows: each byte goes to the
// row holding it, and every touched row is read or written once.
DWORD RegisterTable::Read(DWORD offset, unsigned width) {
    DWORD result = 0;
    for (unsigned byte = 0; byte < width;) {
        Stored* stored = RowHolding(offset + byte);
        if (!stored) {
            undeclared_.insert(offset + byte);
            ++byte;
            continue;
        }
        const RegisterRow& row = stored->row;
        const DWORD value = row.read ? row.read(stored->value) : stored->value;
        const unsigned first = offset + byte - row.offset;
        const unsigned count = std::min(row.width - first, width - byte);
        // A 2-byte read at 0x21 of a row at 0x20 holding 0xAABBCCDD has first 1 and count 2, and
        // yields 0xBBCC.
        result |= ((value >> (8 * first)) & WidthMask(count)) << (8 * byte);
        byte += count;
    }
    log_.push_back({offset, width, result, false, clock_()});
    return result;
}

void RegisterTable::Write(DWORD offset, unsigned width, DWORD value) {
    // Logged before the handlers run, so accesses a handler makes through this table come later in
    // the log.
    log_.push_back({offset, width, value & WidthMask(width), true, clock_()});
    for (unsigned byte = 0; byte < width;) {
        Stored* stored = RowHolding(offset + byte);
        if (!stored) {
            undeclared_.insert(offset + byte);
            ++byte;
            continue;
        }
        RegisterRow& row = stored->row;
        const unsigned first = offset + byte - row.offset;
        const unsigned count = std::min(row.width - first, width - byte);
        const DWORD bytes = WidthMask(count) << (8 * first);
        const DWORD incoming = ((value >> (8 * byte)) << (8 * first)) & bytes;
        const DWORD old = stored->value;
        const DWORD writable = row.writable & bytes;
        DWORD now = (old & ~writable) | (incoming & writable);
        // Incoming holds only the bytes accessed, so flags in the row's other bytes survive. With
        // clearOnWrite 0x1C, nothing writable and 0x1C stored, writing 0x04 leaves 0x18.
        now &= ~(incoming & row.clearOnWrite);
        stored->value = now;
        // Runs even when the value did not change, and before any later row of the same access is
        // stored.
        if (row.write) row.write(old, now);
        byte += count;
    }
}

void RegisterTable::Reset() {
    for (auto& [offset, stored] : rows_) stored.value = stored.row.reset & WidthMask(stored.row.width);
}

DWORD RegisterTable::Peek(DWORD offset) const {
    auto it = rows_.find(offset);
    return it == rows_.end() ? 0 : it->second.value;
}

void RegisterTable::Poke(DWORD offset, DWORD value) {
    auto it = rows_.find(offset);
    if (it == rows_.end()) {
        char text[96];
        std::snprintf(text, sizeof text, "HD Audio registers: no row at 0x%X to set", offset);
        platform::ReportFault(text);
        return;
    }
    // Bypasses the writable and write-1-to-clear masks and calls no handler; only the row's width
    // limits the value.
    it->second.value = value & WidthMask(it->second.row.width);
}

std::vector<RegisterAccess> RegisterTable::WritesAt(DWORD offset) const {
    std::vector<RegisterAccess> found;
    for (const auto& access : log_)
        if (access.write && access.offset == offset) found.push_back(access);
    return found;
}

std::vector<RegisterAccess> RegisterTable::Writes() const {
    std::vector<RegisterAccess> found;
    for (const auto& access : log_)
        if (access.write) found.push_back(access);
    return found;
}

}  // namespace sim::hda
