// Display status as the chip reports it: a virtual raster per pipe, both
// advancing one line per read of a display status register, so waits for
// vertical blank end; and each pipe's start-address latch.
//
//  0x200 bit 1       IGA1 scanning active picture (clear in vertical blank)
//  0x204 bit 1       IGA1 flip pending: a start address waits for the blank
//  0x204 bit 2       IGA2 scanning active picture
//  0x1290 bits 16-31 IGA1 current scan line
//  0x12A0 bits 16-31 IGA2 current scan line
//  CR61 bit 5        IGA2 flip pending (read through the CRTC, sim/display)
//  input status 1    bit 0 display disabled, bit 3 vertical retrace (IGA1)
// The other bits of these registers are plain latches.
//
// A start address written (through the CRTC start fields or the MMIO start
// register, sim/display) is latched and raises the pipe's flip-pending bit;
// the scan-out takes it when the pipe's raster next enters vertical blank,
// which clears the bit.
#pragma once

#include "platform/types.h"
#include "sim/register_window.h"

namespace sim {

class DisplayStatus {
public:
    explicit DisplayStatus(RegisterWindow& window);

    void SetGeometry(unsigned pipe, DWORD activeLines, DWORD totalLines);
    DWORD ScanLine(unsigned pipe) const { return line_[pipe & 1]; }
    bool InActivePicture(unsigned pipe) const { return line_[pipe & 1] < active_[pipe & 1]; }
    // 0x204 bit 1 reads 1 for the next `reads` reads of 0x204.
    void HoldFlipPending(unsigned reads) { flipPendingReads_ = reads; }

    // One read of a display status register: both rasters move one line.
    void Step();
    // Time passes for a whole frame of the longer raster: both pipes pass
    // their vertical blank and take any start address waiting for it.
    void RunFrame();
    BYTE InputStatus1();

    // The start-address latch of a pipe (0 IGA1, 1 IGA2), in bytes.
    void WriteStart(unsigned pipe, DWORD byteOffset);
    DWORD LatchedStart(unsigned pipe) const { return latched_[pipe & 1]; }
    // What the pipe scans from now.
    DWORD ScannedStart(unsigned pipe) const { return scanned_[pipe & 1]; }
    bool FlipPending(unsigned pipe) const { return pending_[pipe & 1]; }
    // The start of the next whole frame a monitor receives: it begins after
    // the vertical blank that takes the latch.
    DWORD NextFrameStart(unsigned pipe);

private:
    bool Tick(unsigned pipe);  // one read of the pipe's status: true while in active picture, before the step

    DWORD active_[2] = {480, 480};
    DWORD total_[2] = {525, 525};
    DWORD line_[2] = {0, 0};
    DWORD latched_[2] = {0, 0};
    DWORD scanned_[2] = {0, 0};
    bool pending_[2] = {false, false};
    unsigned flipPendingReads_ = 0;
};

}  // namespace sim
