// Display status as the chip reports it: a virtual raster per pipe that
// advances one line per status read, so waits for vertical blank end.
//
//  0x200 bit 1       IGA1 scanning active picture (clear in vertical blank)
//  0x204 bit 1       IGA1 flip pending (clear unless a test holds it)
//  0x204 bit 2       IGA2 scanning active picture
//  0x1290 bits 16-31 IGA1 current scan line
//  0x12A0 bits 16-31 IGA2 current scan line
//  input status 1    bit 0 display disabled, bit 3 vertical retrace (IGA1)
// The other bits of these registers are plain latches.
#pragma once

#include "platform/types.h"
#include "sim/register_window.h"

namespace sim {

class DisplayStatus {
public:
    explicit DisplayStatus(RegisterWindow& window);

    void SetGeometry(unsigned pipe, DWORD activeLines, DWORD totalLines);
    DWORD ScanLine(unsigned pipe) const { return line_[pipe & 1]; }
    // 0x204 bit 1 reads 1 for the next `reads` reads of 0x204.
    void HoldFlipPending(unsigned reads) { flipPendingReads_ = reads; }

    BYTE InputStatus1();

private:
    bool Advance(unsigned pipe);  // true while in active picture, before the step

    DWORD active_[2] = {480, 480};
    DWORD total_[2] = {525, 525};
    DWORD line_[2] = {0, 0};
    unsigned flipPendingReads_ = 0;
};

}  // namespace sim
