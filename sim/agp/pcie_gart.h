// The chip's PCIe GART (RK60-RK80) as the engine uses it: the table lies in
// video memory at SR6A/SR6B/SR6C[0]; SR6C bit 7 enables it; SR7B[3:0] gives
// its size. A write of SR6F bit 7 flushes it (the bit reads 0 again at once);
// the engine sees the table as it was at the last flush, so entries written
// without a flush are not seen.
#pragma once

#include <vector>

#include "platform/types.h"
#include "sim/board.h"

namespace sim::agp {

class PcieGart : public Model {
public:
    explicit PcieGart(Board& board);

    // Engine (GART) address to physical; false when the GART is off, the
    // address is past the table or its entry maps no allocated system memory.
    bool Translate(DWORD gartAddress, DWORD* physical) const;

    bool Enabled() const;
    DWORD TableOffset() const;  // in video memory
    DWORD TableBytes() const;
    unsigned Flushes() const { return flushes_; }
    // Raw entries as latched at the last flush.
    const std::vector<DWORD>& LatchedEntries() const { return latched_; }

private:
    void Latch();

    Board& board_;
    std::vector<DWORD> latched_;
    unsigned flushes_ = 0;
};

}  // namespace sim::agp
