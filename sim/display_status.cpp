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
         .read = [this](DWORD stored) { return (stored & ~0x2u) | (Advance(0) ? 0x2u : 0); }},
        {.name = "display status",
         .offset = kStatus,
         .read =
             [this](DWORD stored) {
                 DWORD value = stored & ~0x6u;
                 if (flipPendingReads_ > 0) {
                     --flipPendingReads_;
                     value |= 0x2;
                 }
                 return value | (Advance(1) ? 0x4u : 0);
             }},
        {.name = "IGA1 scan line",
         .offset = kIga1Line,
         .read = [this](DWORD stored) { Advance(0); return (stored & 0xFFFF) | (line_[0] << 16); }},
        {.name = "IGA2 scan line",
         .offset = kIga2Line,
         .read = [this](DWORD stored) { Advance(1); return (stored & 0xFFFF) | (line_[1] << 16); }},
    });
}

void DisplayStatus::SetGeometry(unsigned pipe, DWORD activeLines, DWORD totalLines) {
    pipe &= 1;
    total_[pipe] = totalLines > 0 ? totalLines : 1;
    active_[pipe] = activeLines < total_[pipe] ? activeLines : total_[pipe] - 1;
    line_[pipe] %= total_[pipe];
}

bool DisplayStatus::Advance(unsigned pipe) {
    const bool active = line_[pipe] < active_[pipe];
    line_[pipe] = (line_[pipe] + 1) % total_[pipe];
    return active;
}

BYTE DisplayStatus::InputStatus1() {
    // Bit 0: no active display; bit 3: vertical retrace.
    return Advance(0) ? 0x00 : 0x09;
}

}  // namespace sim
