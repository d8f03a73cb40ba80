/*
 * Translates engine addresses through a private copy of the page table. The copy is refreshed only
 * by a flush written to the sequencer, while the enable bit and table size are read from the
 * registers at each translation.
 */
#include "sim/agp/pcie_gart.h"

#include <cstring>

#include "driver/agp/regs/gart_regs.h"

namespace sim::agp {

PcieGart::PcieGart(Board& board) : board_(board) {
    IndexedRegisterFile& sr = board.Vga().Sequencer();
    sr.OnWrite(gart::SR_UPDATE, [this](BYTE, BYTE, BYTE written) {
        // Only a write with the busy bit set flushes. The value returned has that bit cleared, so
        // a driver waiting for the flush sees it finished.
        if (!(written & gart::UPDATE_BUSY)) return written;
        ++flushes_;
        Latch();
        return static_cast<BYTE>(written & ~gart::UPDATE_BUSY);
    });
}

bool PcieGart::Enabled() const { return board_.SR(gart::SR_CONTROL) & gart::CONTROL_ENABLE; }

DWORD PcieGart::TableOffset() const {
    return DWORD{board_.SR(gart::SR_TABLE_12_19)} << 12 | DWORD{board_.SR(gart::SR_TABLE_20_27)} << 20 |
           (DWORD{board_.SR(gart::SR_CONTROL)} & gart::CONTROL_TABLE_28) << 28;
}

DWORD PcieGart::TableBytes() const {
    return gart::TableBytesOfCode(board_.SR(gart::SR_SIZE) & gart::SIZE_CODE_MASK);
}

void PcieGart::Latch() {
    // Zero-filled first, so a table that lies outside memory latches as zero entries instead of
    // keeping the old ones.
    latched_.assign(TableBytes() / 4, 0);
    const BYTE* table = board_.Memory().At(board_.FrameBufferPhysical() + TableOffset(), TableBytes());
    if (table && !latched_.empty()) std::memcpy(latched_.data(), table, TableBytes());
}

bool PcieGart::Translate(DWORD gartAddress, DWORD* physical) const {
    if (!Enabled()) return false;
    const DWORD index = gartAddress >> 12;
    // Both bounds are needed because the size register may have changed since the flush that sized
    // the copy.
    if (index >= latched_.size() || index >= TableBytes() / 4) return false;
    const DWORD page = latched_[index] & gart::ENTRY_PAGE_MASK;
    *physical = page << 12 | (gartAddress & 0xFFF);
    // The whole page must be allocated, not just the addressed word. The output is already written
    // when this returns false, so callers must go by the result.
    return board_.Memory().IsAllocated(*physical & ~0xFFFu, 0x1000);
}

}  // namespace sim::agp
