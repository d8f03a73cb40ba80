/*
 * Models the AGP side of a host bridge: it fills the capability and aperture registers in
 * configuration space and translates aperture addresses through a page table in board memory. A
 * flush written to the control register makes Latch copy that table, so later edits in memory stay
 * unseen until the next flush. Translate works from the copy, and DecodeForCpu builds page runs
 * with it. AgpBoard sends processor accesses inside the aperture there and others to the ordinary
 * board lookup.
 */
#include "sim/agp/agp_bridge.h"

#include <cstring>

#include "driver/agp/regs/gart_regs.h"

namespace sim::agp {

namespace {

constexpr DWORD kPage = 0x1000;

}  // namespace

AgpBridge::AgpBridge(Board& board) : board_(board) {
    setup_.status = board.Option("agp.status", setup_.status);
    setup_.majorVersion = static_cast<BYTE>(board.Option("agp.major", setup_.majorVersion));
    setup_.apertureCode = board.Option("agp.apertureCode", setup_.apertureCode);

    PciFunction& bridge = board.HostBridge();
    // Body after id and next: version, status, command, a reserved dword, control.
    capability_ = bridge.AddCapability(gart::AGP_CAPABILITY_ID, std::vector<BYTE>(18, 0));
    SetMajorVersion(setup_.majorVersion);
    SetStatus(setup_.status);
    bridge.SetWritable(capability_ + gart::AGP_COMMAND, 0xFFFFFFFF);
    bridge.SetWritable(capability_ + gart::AGP_CONTROL, 0xFFFFFFFF);

    bridge.Poke(gart::BRIDGE_APERTURE_BASE, setup_.apertureBase | 0x8);  // prefetchable memory
    bridge.SetWritable(gart::BRIDGE_APERTURE_BASE, 0);
    SetApertureCode(setup_.apertureCode);
    bridge.SetWritable(gart::BRIDGE_GART_CONTROL, 0xFFFFFFFF);
    bridge.SetWritable(gart::BRIDGE_TABLE_BASE, 0xFFFFF000);
    bridge.OnWrite(gart::BRIDGE_GART_CONTROL, [this](DWORD old, DWORD now) {
        // Only a 0 to 1 change of the flush bit latches the table; writing it again while set does
        // not, so a driver must clear it first.
        if (!(old & gart::GART_FLUSH_BIT) && (now & gart::GART_FLUSH_BIT)) {
            ++flushes_;
            Latch();
        }
    });
}

void AgpBridge::SetStatus(DWORD status) {
    setup_.status = status;
    board_.HostBridge().Poke(capability_ + gart::AGP_STATUS, status);
}

void AgpBridge::SetMajorVersion(BYTE major) {
    setup_.majorVersion = major;
    PciFunction& bridge = board_.HostBridge();
    // Clears bits 16 to 23 and keeps the rest of the header; major 2 puts 0x20 in that byte,
    // adding 0x00200000.
    const DWORD header = bridge.Peek(capability_) & 0xFF00FFFF;
    bridge.Poke(capability_, header | DWORD{static_cast<BYTE>(major << 4)} << 16);
}

void AgpBridge::SetApertureCode(DWORD code) {
    setup_.apertureCode = code;
    board_.HostBridge().Poke(gart::BRIDGE_APERTURE_SIZE, code);
}

DWORD AgpBridge::Command() const { return board_.HostBridge().Peek(capability_ + gart::AGP_COMMAND); }
DWORD AgpBridge::Control() const { return board_.HostBridge().Peek(capability_ + gart::AGP_CONTROL); }

DWORD AgpBridge::ApertureBytes() const {
    for (const gart::ApertureCode& row : gart::APERTURE_CODES)
        if (row.code == (setup_.apertureCode & gart::APERTURE_CODE_MASK)) return row.bytes;
    return 0;
}

DWORD AgpBridge::TableBase() const { return board_.HostBridge().Peek(gart::BRIDGE_TABLE_BASE) & ~0xFFFu; }

bool AgpBridge::Enabled() const {
    const DWORD control = board_.HostBridge().Peek(gart::BRIDGE_GART_CONTROL);
    return (control & gart::GART_ENABLE_BITS) == gart::GART_ENABLE_BITS;
}

void AgpBridge::Latch() {
    // One entry per page: 64 MB gives 16384 entries, or 65536 bytes of table. They stay zero if
    // the table's memory cannot be reached.
    latched_.assign(ApertureBytes() / kPage, 0);
    const BYTE* table = board_.Memory().At(TableBase(), static_cast<DWORD>(latched_.size() * 4));
    if (table && !latched_.empty()) std::memcpy(latched_.data(), table, latched_.size() * 4);
}

bool AgpBridge::Translate(DWORD apertureAddress, DWORD* physical) const {
    if (!Enabled() || apertureAddress < setup_.apertureBase) return false;
    // Address 0x80003010 with base 0x80000000 uses entry 3 and keeps offset 0x010. The result is
    // written even when the page turns out not to be allocated, so it counts only when the method
    // returns true.
    const DWORD index = (apertureAddress - setup_.apertureBase) / kPage;
    if (index >= latched_.size()) return false;
    *physical = (latched_[index] & ~(kPage - 1)) | (apertureAddress & (kPage - 1));
    return board_.Memory().IsAllocated(*physical & ~(kPage - 1), kPage);
}

bool AgpBridge::DecodeForCpu(DWORD physical, platform::PhysicalRange* range) const {
    const DWORD page = physical & ~(kPage - 1);
    DWORD first;
    platform::PhysicalRange memory;
    if (!Translate(page, &first) || !board_.Memory().Find(first, &memory)) return false;
    DWORD run = kPage;
    // Grows the run while the next page maps to the next physical page and still lies in the
    // allocation found for the first one.
    for (DWORD next; Translate(page + run, &next) && next == first + run && memory.base + memory.size - first > run;)
        run += kPage;
    *range = {platform::PhysicalKind::Memory, page, run, memory.fileOffset + (first - memory.base)};
    return true;
}

bool AgpBoard::FindPhysicalRange(DWORD physical, platform::PhysicalRange* range) {
    std::lock_guard guard(Lock());
    if (const AgpBridge* bridge = Find<AgpBridge>(); bridge && physical >= bridge->ApertureBase() &&
                                                     physical - bridge->ApertureBase() < bridge->ApertureBytes())
        return bridge->DecodeForCpu(physical, range);
    return Board::FindPhysicalRange(physical, range);
}

}  // namespace sim::agp
