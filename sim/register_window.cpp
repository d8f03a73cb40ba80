/*
 * Routes each access to one of three stores: callbacks in regions_, declared registers in rows_,
 * or latches_ for the rest. Read and Write check the range, try FindRegion, then hand aligned
 * 32-bit pieces to ReadDword and WriteDword, which rely on the caller holding lock_. A row added
 * after accesses have begun starts from its reset value and hides a latch at the same offset.
 * Callbacks run under the lock; it is recursive, so they may enter the window again on the same
 * thread.
 */
#include "sim/register_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/hardware.h"

namespace sim {
namespace {

// Width 4 has its own branch because shifting a 32-bit value by 32 is undefined; width 2 gives
// 0xFFFF.
DWORD WidthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1); }

}  // namespace

RegisterWindow::RegisterWindow(std::string name, DWORD size, std::recursive_mutex& lock)
    : name_(std::move(name)), size_(size), lock_(lock) {}

void RegisterWindow::AddRegion(std::string name, DWORD offset, DWORD size, RegionRead read, RegionWrite write) {
    std::lock_guard guard(lock_);
    const DWORD last = offset + size - 1;
    for (const auto& [first, region] : regions_) {
        // Both ends are inclusive: size 0x100 at 0x300 ends at 0x3FF, so a region at 0x400 does
        // not clash. On a clash the earlier region stays and the new one is dropped.
        if (offset <= region.last && first <= last) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: region %s overlaps region %s", name_.c_str(), name.c_str(),
                          region.name.c_str());
            platform::ReportFault(text);
            return;
        }
    }
    regions_[offset] = Region{std::move(name), offset, last, std::move(read), std::move(write)};
}

void RegisterWindow::AddRegister(Register row) {
    std::lock_guard guard(lock_);
    const DWORD offset = row.offset & ~3u;
    const DWORD reset = row.reset;
    rows_[offset] = Row{std::move(row), reset};
}

void RegisterWindow::AddRegisters(const std::vector<Register>& rows) {
    for (const auto& row : rows) AddRegister(row);
}

void RegisterWindow::DeclareStorage(const std::string& name, DWORD offset) {
    std::lock_guard guard(lock_);
    const DWORD aligned = offset & ~3u;
    if (rows_.contains(aligned) || FindRegion(aligned)) return;
    rows_[aligned] = Row{Register{.name = name, .offset = aligned}, 0};
}

const RegisterWindow::Region* RegisterWindow::FindRegion(DWORD offset) const {
    // Since regions do not overlap, only the last one starting at or before the offset can hold
    // it. With regions 0x300-0x3FF and 0x800-0x8FF, 0x500 steps back to the first, lies past its
    // end and yields null.
    auto it = regions_.upper_bound(offset);
    if (it == regions_.begin()) return nullptr;
    --it;
    return offset <= it->second.last ? &it->second : nullptr;
}

DWORD RegisterWindow::ReadDword(DWORD aligned) {
    DWORD value = 0;
    if (auto row = rows_.find(aligned); row != rows_.end()) {
        // The handler's result is not stored, so Peek still returns the raw value.
        value = row->second.declared.read ? row->second.declared.read(row->second.value) : row->second.value;
    } else {
        undeclared_.insert(aligned);
        value = latches_[aligned];
    }
    if (watch_) watch_(aligned, false, value);
    return value;
}

void RegisterWindow::SetAccessWatch(AccessWatch watch) {
    std::lock_guard guard(lock_);
    watch_ = std::move(watch);
}

void RegisterWindow::WriteDword(DWORD aligned, DWORD value, DWORD byteMask) {
    auto row = rows_.find(aligned);
    if (row == rows_.end()) {
        undeclared_.insert(aligned);
        undeclaredWrites_.insert(aligned);
        DWORD& latch = latches_[aligned];
        latch = (latch & ~byteMask) | (value & byteMask);
        if (watch_) watch_(aligned, true, latch);
        return;
    }
    Register& declared = row->second.declared;
    const DWORD old = row->second.value;
    const DWORD writable = declared.writable & byteMask;
    DWORD now = (old & ~writable) | (value & writable);
    // Clearing follows the merge, so a 1 written to a bit in both masks leaves it 0. With stored
    // 0x0F, clearOnWrite 0x0F and nothing writable, writing 0x05 leaves 0x0A.
    now &= ~(value & declared.clearOnWrite & byteMask);
    // Stored before the watch and handler run, so a handler that peeks sees the new value.
    row->second.value = now;
    if (watch_) watch_(aligned, true, now);
    if (declared.write) declared.write(old, now);
}

DWORD RegisterWindow::Read(DWORD offset, unsigned width) {
    std::lock_guard guard(lock_);
    // The second test catches wraparound: 0xFFFFFFFE plus 4 gives 2, which would pass the first.
    if (offset + width > size_ || offset + width < offset) {
        char text[120];
        std::snprintf(text, sizeof text, "%s: read of %u bytes at 0x%X outside the window", name_.c_str(), width,
                      offset);
        platform::ReportFault(text);
        return WidthMask(width);
    }
    if (const Region* region = FindRegion(offset))
        return region->read ? region->read(offset, width) & WidthMask(width) : 0;
    const DWORD shift = 8 * (offset & 3);
    if (shift + 8 * width <= 32) return (ReadDword(offset & ~3u) >> shift) & WidthMask(width);
    // An access that crosses a DWORD boundary reads byte by byte.
    DWORD value = 0;
    // ReadDword runs once per byte here, so a read handler or the watch can fire several times for
    // one access.
    for (unsigned i = 0; i < width; ++i) value |= ((ReadDword((offset + i) & ~3u) >> (8 * ((offset + i) & 3))) & 0xFF) << (8 * i);
    return value;
}

void RegisterWindow::Write(DWORD offset, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    value &= WidthMask(width);
    if (offset + width > size_ || offset + width < offset) {
        char text[120];
        std::snprintf(text, sizeof text, "%s: write of %u bytes at 0x%X outside the window", name_.c_str(), width,
                      offset);
        platform::ReportFault(text);
        return;
    }
    log_.Append(offset, width, value);
    if (const Region* region = FindRegion(offset)) {
        if (region->write) region->write(offset, width, value);
        return;
    }
    // Each pass covers the bytes that fall in one DWORD, so its write handler fires once. Four
    // bytes at 0x6 become two in the upper half of 0x4, then two in the lower half of 0x8.
    for (unsigned i = 0; i < width;) {
        const DWORD at = offset + i;
        const DWORD shift = 8 * (at & 3);
        const unsigned take = std::min<unsigned>(width - i, 4 - (at & 3));
        WriteDword(at & ~3u, ((value >> (8 * i)) & WidthMask(take)) << shift, WidthMask(take) << shift);
        i += take;
    }
}

DWORD RegisterWindow::Peek(DWORD offset) const {
    std::lock_guard guard(lock_);
    const DWORD aligned = offset & ~3u;
    if (auto row = rows_.find(aligned); row != rows_.end()) return row->second.value;
    auto latch = latches_.find(aligned);
    return latch == latches_.end() ? 0 : latch->second;
}

void RegisterWindow::Poke(DWORD offset, DWORD value) {
    std::lock_guard guard(lock_);
    const DWORD aligned = offset & ~3u;
    // Bypasses the writable and clear masks, and a latch created here is not listed as undeclared.
    if (auto row = rows_.find(aligned); row != rows_.end())
        row->second.value = value;
    else
        latches_[aligned] = value;
}

std::vector<DWORD> RegisterWindow::UndeclaredOffsets() const {
    std::lock_guard guard(lock_);
    return {undeclared_.begin(), undeclared_.end()};
}

std::vector<DWORD> RegisterWindow::UndeclaredWrites() const {
    std::lock_guard guard(lock_);
    return {undeclaredWrites_.begin(), undeclaredWrites_.end()};
}

void RegisterWindow::ForgetUndeclared() {
    std::lock_guard guard(lock_);
    // Latch values stay, and the next bus access to one lists it again.
    undeclared_.clear();
    undeclaredWrites_.clear();
}

}  // namespace sim
