// The display pipes as the chip runs them, for tests and the board program:
// each pipe's timing, line offset, fetch and start address decoded from the
// registers, and the PLL word each pipe latched at its last load strobe.
//
// It also models two behaviours of the chip's CRTC: while CR11 bit 7 is set,
// writes to CR00-CR07 are dropped (all but CR07 bit 4, as on a standard VGA),
// and a pulse of SR40 bit 1 (IGA1) or bit 2 (IGA2) latches SR44-SR46 or
// SR4A-SR4C into that pipe's PLL.
#pragma once

#include <optional>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"
#include "sim/display/display_chip.h"

namespace sim::display {

struct PllLatch {
    unsigned strobes = 0;     // 0: never loaded
    DWORD word = 0;           // the 24-bit word latched at the last strobe
    bool pipeStopped = false; // the pipe's timing generator was off at that strobe
};

class DisplayDecode : public Model {
public:
    explicit DisplayDecode(Board& board);

    const DisplayFeatures& Features() const { return features_; }

    // Pipe 0 is IGA1, 1 is IGA2. IGA1 runs from the MMIO timing block while
    // the chip has one and CRFD bit 6 selects it.
    PipeTiming Timing(unsigned pipe) const;
    PipeTiming CrtcTiming(unsigned pipe) const;
    bool Iga1UsesMmioBlock() const;
    std::optional<PipeTiming> MmioTiming() const;  // none on chips without the block

    DWORD LineOffsetBytes(unsigned pipe) const;
    DWORD FetchBytes(unsigned pipe) const;
    // The start of the next frame the pipe sends: the latched start, taken
    // at the vertical blank before that frame (sim/display_status.h).
    DWORD StartAddress(unsigned pipe) const;

    PllLatch Pll(unsigned pipe) const;
    // The clock of the latched word; 0 before the first strobe.
    double PixelClockHz(unsigned pipe) const;

    // Writes to CR00-CR07 dropped (wholly or in part) by the protection.
    unsigned ProtectedWritesDropped() const { return dropped_; }

    // Fault switch: CR61 bit 5 (the other pipe's display status) reads 1 for
    // the next `reads` reads.
    void HoldSecondaryBusy(unsigned reads) { secondaryBusyReads_ = reads; }
    unsigned SecondaryBusyReadsLeft() const { return secondaryBusyReads_; }

private:
    Board& board_;
    DisplayFeatures features_;
    PllLatch pll_[2];
    unsigned dropped_ = 0;
    unsigned secondaryBusyReads_ = 0;
};

// Attaches a DisplayDecode to every board.
void InstallDisplayDecode(Board& board);

}  // namespace sim::display
