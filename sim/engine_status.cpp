/*
 * Each read of the status register ORs the bits still held busy with what the registered sources
 * report at that moment.
 */
#include "sim/engine_status.h"

namespace sim {

EngineStatus::EngineStatus(RegisterWindow& window) {
    window.AddRegister({.name = "engine status", .offset = kOffset, .writable = 0,
                        .read = [this](DWORD) { return Sample(); }});
}

void EngineStatus::HoldBusy(DWORD bits, unsigned reads) {
    for (unsigned bit = 0; bit < 32; ++bit)
        if (bits & (1u << bit)) held_[bit] = reads;
}

DWORD EngineStatus::Sample() {
    ++reads_;
    DWORD value = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (held_[bit] == 0) continue;
        // The read that reports a bit uses up one count, so HoldBusy(0x1, 2) gives two busy reads.
        --held_[bit];
        value |= 1u << bit;
    }
    for (const auto& source : sources_) value |= source();
    return value;
}

}  // namespace sim
