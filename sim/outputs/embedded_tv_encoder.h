// The embedded TV encoder of RK20 and RK30: 60 dwords at MMIO 0xC000-0xC0EC,
// plain storage except the load-sense bits 28-30 of 0xC0E8 (fields 81-83),
// which read what the test sets and ignore writes; a fault switch makes the
// timing totals read 0. Its logical fields are
// decoded through the field rows (driver/core/regs/tv_regs.h).
//
// The encoder drives a TV while its clock (field 0), output (field 5) and
// run (field 6) bits are set and its DACs are not powered down (field 2).
// On RK80 the same offsets are the I2C, HDMI and DisplayPort block, so only
// the chips whose row names the encoder get it.
#pragma once

#include "platform/types.h"
#include "sim/board.h"

namespace sim::outputs {

class EmbeddedTvEncoder : public Model {
public:
    explicit EmbeddedTvEncoder(Board& board);

    // The sense fields as a TV's load drives them: composite (81), luma (82)
    // and chroma (83).
    void SetSense(bool composite, bool luma, bool chroma);
    void SetTvPresent(bool present) { SetSense(present, present, present); }

    // Fault switch: the timing totals (0xC028, fields 28 and 29) read back 0.
    void SetTotalsReadZero(bool zero) { totalsReadZero_ = zero; }

    DWORD Register(DWORD offset) const;  // offset from MmioBase
    // A logical field as the block holds it; 0 past field 86.
    DWORD Field(DWORD field) const;
    bool Driving() const;

private:
    Board& board_;
    DWORD sense_ = 0;
    bool totalsReadZero_ = false;
};

void InstallEmbeddedTv(Board& board);

}  // namespace sim::outputs
