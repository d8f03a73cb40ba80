/*
 * Keeps two line counters and a start-address latch per pipe, and answers status reads from them.
 * Reads of the four registers installed here move both rasters one line through Step(), which is
 * also where a waiting start address is taken. WriteStart() sets the latch, and NextFrameStart()
 * takes it without moving the raster.
 */
#include "sim/display_status.h"

namespace sim {
namespace {

constexpr DWORD kIga1Status = 0x200;  // bit 1: IGA1 active picture
constexpr DWORD kStatus = 0x204;      // bit 1: IGA1 flip pending, bit 2: IGA2 active picture
constexpr DWORD kIga1Line = 0x1290;   // bits 16-31: IGA1 scan line
constexpr DWORD kIga2Line = 0x12A0;   // bits 16-31: IGA2 scan line

}  // namespace

DisplayStatus::DisplayStatus(RegisterWindow& window) {
    window.AddRegisters({
        {.name = "IGA1 status",
         .offset = kIga1Status,
         .read = [this](DWORD stored) { return (stored & ~0x2u) | (Tick(0) ? 0x2u : 0); }},
        {.name = "display status",
         .offset = kStatus,
         .read =
             [this](DWORD stored) {
                 DWORD value = stored & ~0x6u;
                 // A forced hold uses up one count per read, whether or not a real flip is pending
                 // as well.
                 if (flipPendingReads_ > 0) {
                     --flipPendingReads_;
                     value |= 0x2;
                 }
                 if (pending_[0]) value |= 0x2;
                 return value | (Tick(1) ? 0x4u : 0);
             }},
        {.name = "IGA1 scan line",
         .offset = kIga1Line,
         .read = [this](DWORD stored) { Step(); return (stored & 0xFFFF) | (line_[0] << 16); }},
        {.name = "IGA2 scan line",
         .offset = kIga2Line,
         .read = [this](DWORD stored) { Step(); return (stored & 0xFFFF) | (line_[1] << 16); }},
    });
}

void DisplayStatus::SetGeometry(unsigned pipe, DWORD activeLines, DWORD totalLines) {
    pipe &= 1;
    // A total of at least 1 keeps the modulo in Step() defined, and active is kept below total so
    // that the raster always reaches a blank line. A request for 600 active lines of 525 becomes
    // 524.
    total_[pipe] = totalLines > 0 ? totalLines : 1;
    active_[pipe] = activeLines < total_[pipe] ? activeLines : total_[pipe] - 1;
    line_[pipe] %= total_[pipe];
}

void DisplayStatus::Step() {
    for (unsigned pipe = 0; pipe < 2; ++pipe) {
        // With the default 480 of 525 lines, the step from 479 to 480 takes the latch and the step
        // from 524 goes back to 0.
        line_[pipe] = (line_[pipe] + 1) % total_[pipe];
        // Entering vertical blank: the pipe takes its latched start.
        if (line_[pipe] == active_[pipe] && pending_[pipe]) {
            scanned_[pipe] = latched_[pipe];
            pending_[pipe] = false;
        }
    }
}

void DisplayStatus::RunFrame() {
    // Counting the longer raster lets the shorter one wrap, so each pipe reaches its blank line at
    // least once.
    const DWORD lines = total_[0] > total_[1] ? total_[0] : total_[1];
    for (DWORD i = 0; i < lines; ++i) Step();
}

bool DisplayStatus::Tick(unsigned pipe) {
    const bool active = InActivePicture(pipe);
    Step();
    return active;
}

BYTE DisplayStatus::InputStatus1() {
    // Bit 0: no active display; bit 3: vertical retrace.
    return Tick(0) ? 0x00 : 0x09;
}

void DisplayStatus::WriteStart(unsigned pipe, DWORD byteOffset) {
    // A second write before the blank replaces the first, so the earlier address is never scanned.
    latched_[pipe & 1] = byteOffset;
    pending_[pipe & 1] = true;
}

DWORD DisplayStatus::NextFrameStart(unsigned pipe) {
    pipe &= 1;
    if (pending_[pipe]) {
        scanned_[pipe] = latched_[pipe];
        pending_[pipe] = false;
    }
    return scanned_[pipe];
}

}  // namespace sim
