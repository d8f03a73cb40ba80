/*
 * Moves the desktop's scan-out to a new offset in video memory. SetDisplayStartAddress tries
 * software rotation first, then shrink output, then the plain registers. The first two may only
 * move the source offset that a refresh copies from, while the last writes the pipes' start
 * registers. Each path waits for blank or idle engines before it changes anything, and
 * GetVirtualScreenStarts splits the offset when the desktop spans both pipes.
 */
#include "driver/overlay/primary_start.h"

#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/output_manager.h"
#include "platform/ddk.h"
#include "platform/debug.h"

namespace {

// Reads the register afresh on each call, which the polling loops below depend on.
DWORD ReadStatus(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset));
}

// Until the pipe's picture leaves active scan: a new start then waits a whole
// frame less.
void WaitIga1Blank() {
    while (ReadStatus(mmio::IGA1_STATUS) & mmio::IGA1_STATUS_ACTIVE) {
    }
}

void WaitIga2Blank() {
    while (ReadStatus(mmio::DISPLAY_STATUS) & mmio::DISPLAY_STATUS_IGA2_ACTIVE) {
    }
}

void WaitEngineMask() {
    while (ReadStatus(mmio::ENGINE_STATUS) & EngineBusyMask) {
    }
}

void WriteStart(DWORD reg, DWORD value) {
    const DWORD offset = VideoRegOffset + reg;
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset), value);
    RETAILMSG(1, (u"Reg(0x%x) = 0x%08x", offset, value));
}

// The two registers count differently: IGA1 takes the offset in 2-byte units, IGA2 in bytes with
// the low three bits cleared. Offset 0x1004 is written as 0x802 and 0x1000.
void WriteIga1Start(DWORD offset) { WriteStart(mmio::IGA1_START_ADDRESS, offset >> 1); }
void WriteIga2Start(DWORD offset) { WriteStart(mmio::IGA2_START_ADDRESS, offset & ~7u); }

bool SoftwareRotation() {
    const Tamber* device = FirstDevice;
    return device && device->Rotation != 0 && !device->HardwareRotation;
}

}  // namespace

// Odd VirtualScreen values place the parts side by side, even ones stack them. At 1024x768 and 16
// bpp, value 1 puts IGA2 2048 bytes after `offset`, and value 2 puts IGA1 2048 * 768 bytes after
// it. Rows are rounded up to 16 pixels, so a width of 1000 counts as 1008. Other values give both
// pipes `offset`.
void GetVirtualScreenStarts(DWORD offset, DWORD* start1, DWORD* start2) {
    const DWORD width = ModeWidth * ((VirtualScreen & 1) ? 2 : 1);
    const DWORD row = ((width + 15) & ~15u) * ModeBpp / 8;
    const DWORD half = width * ModeBpp / 16;
    DWORD s1 = offset;
    DWORD s2 = offset;
    switch (VirtualScreen) {
        case 1: s2 = offset + half; break;
        case 2: s1 = offset + row * ModeHeight; break;
        case 3: s1 = offset + half; break;
        case 4: s2 = offset + row * ModeHeight; break;
        default: break;
    }
    if (start1) *start1 = s1;
    if (start2) *start2 = s2;
}

void SetShrinkStartAddress(DWORD offset) {
    // Bit 0 stands for IGA1 and bit 1 for IGA2. With neither set this function moves nothing, so
    // SetDisplayStartAddress calls it only for a non-zero result.
    const DWORD active = IsShrinkActive();
    const bool iga1Shrinks = active & 1;
    const bool iga2Shrinks = active & 2;
    if (PrimaryOnIGA1) {
        DWORD s1 = offset;
        DWORD s2 = offset;
        if (VirtualScreen) GetVirtualScreenStarts(offset, &s1, &s2);
        const bool bothPipes = IsSplitDual() || VirtualScreen;
        if (iga1Shrinks) {
            WaitIga1Blank();
            ShrinkRecords[0]->SourceOffset = s1;
            // IGA2 does not show the desktop in this case, so its start stays untouched.
            if (!bothPipes) return;
            if (iga2Shrinks) {
                WaitIga2Blank();
                ShrinkRecords[1]->SourceOffset = s2;
            } else {
                WaitEngineMask();
                WriteIga2Start(s2);
            }
        } else if (iga2Shrinks) {
            WaitEngineMask();
            WriteIga1Start(s1);
            if (!bothPipes) return;
            WaitIga2Blank();
            ShrinkRecords[1]->SourceOffset = s2;
        }
        return;
    }
    // The desktop on IGA2 spreads over no virtual screen.
    if (iga2Shrinks) {
        WaitIga2Blank();
        ShrinkRecords[1]->SourceOffset = offset;
    } else if (iga1Shrinks) {
        WaitEngineMask();
        WriteIga2Start(offset);
    }
}

void SetDisplayStartAddress(DWORD offset) {
    // Tested before shrink output, so rotation wins when both are on.
    if (SoftwareRotation()) {
        if (PrimaryOnIGA1) WaitIga1Blank();
        else WaitIga2Blank();
        RotationSourceOffset = offset;
        return;
    }
    if (IsShrinkActive()) {
        SetShrinkStartAddress(offset);
        return;
    }
    // The engines may still be drawing the picture that is about to be shown.
    while (EngineBusyBits()) {
    }
    if (VirtualScreen) {
        DWORD s1 = 0;
        DWORD s2 = 0;
        GetVirtualScreenStarts(offset, &s1, &s2);
        WriteIga1Start(s1);
        WriteIga2Start(s2);
    } else if (PrimaryOnIGA1) {
        WriteIga1Start(offset);
        // In split dual mode without a virtual screen, both pipes start at the same offset.
        if (IsSplitDual()) WriteIga2Start(offset);
    } else {
        WriteIga2Start(offset);
        if (IsSplitDual()) WriteIga1Start(offset);
    }
}
