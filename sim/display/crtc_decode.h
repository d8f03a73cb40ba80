// The timing each pipe's CRTC generates, rebuilt from its registers the way
// the chip's counters use them. Positions are in pixels and lines from the
// start of the active area; an end is the first pixel or line after its
// interval. Ends held in truncated fields (IGA1 blank and sync ends, the sync
// ends of IGA2) are the first position after the start whose low bits match,
// as the counter comparison finds them.
#pragma once

#include "driver/core/regs/crtc_regs.h"
#include "platform/types.h"
#include "sim/display/display_chip.h"
#include "sim/indexed_file.h"
#include "sim/register_window.h"

namespace sim::display {

struct PipeTiming {
    DWORD hTotal, hActive, hBlankStart, hBlankEnd, hSyncStart, hSyncEnd;
    DWORD vTotal, vActive, vBlankStart, vBlankEnd, vSyncStart, vSyncEnd;
    bool hSyncNegative, vSyncNegative;
};

// The raw value of one timing, offset or fetch field list as the chip reads
// it: its fields concatenated, lowest first. bits receives its width on this chip.
DWORD DecodeTimingField(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe,
                        crtc::TimingValue which, const DisplayFeatures& chip, unsigned* bits = nullptr);

// Pipe 0 is IGA1, 1 is IGA2. misc is the misc output register (polarities).
PipeTiming DecodeCrtcTiming(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, BYTE misc,
                            unsigned pipe, const DisplayFeatures& chip);

// The MMIO timing block (chips that have one), with the misc output's polarities.
PipeTiming DecodeMmioTiming(const RegisterWindow& window, BYTE misc);

// Bytes from one line's start to the next.
DWORD DecodeLineOffsetBytes(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe,
                            const DisplayFeatures& chip);
// Bytes the pipe fetches per line (IGA1's register counts 4 units more).
DWORD DecodeFetchBytes(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe);
// Frame-buffer byte offset the pipe scans from.
DWORD DecodeStartAddress(const IndexedRegisterFile& cr, unsigned pipe);

}  // namespace sim::display
