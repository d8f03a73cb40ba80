#include "sim/startup/engine_queues.h"

namespace sim {

namespace {

constexpr DWORD kNewerSelect = 0x41C;
constexpr DWORD kNewerData = 0x420;
constexpr DWORD kLegacySelect = 0x43C;
constexpr DWORD kLegacyData = 0x440;
constexpr DWORD kNewerQueueSetup = 0x100000;
constexpr DWORD kLegacyQueueSetup = 0xFE0000;

// The fields of one queue as they arrive; a queue counts as programmed once
// its start, end and high bytes have all been latched.
struct Pending {
    DWORD startLow = 0, endLow = 0, high = 0;
    unsigned seen = 0;  // bit 0 start, 1 end, 2 high
};

// True when the sequence completed a queue. All fields 0 is no queue: the
// older cores' 3D engine reset clears these registers through the same space.
bool Latch(EngineQueue& q, Pending& p, unsigned field, DWORD value) {
    if (field == 0) p.startLow = value;
    if (field == 1) p.endLow = value;
    if (field == 2) p.high = value;
    p.seen |= 1u << field;
    if (p.seen != 7) return false;
    const bool cleared = p.startLow == 0 && p.endLow == 0 && p.high == 0;
    if (!cleared) {
        q.start = (p.high & 0xFF) << 24 | p.startLow;
        q.end = ((p.high >> 8) & 0xFF) << 24 | p.endLow;
        ++q.programmed;
    }
    p = Pending{};
    return !cleared;
}

}  // namespace

EngineQueues DecodeEngineQueues(const WriteLog& log) {
    EngineQueues result;
    std::array<Pending, 2> pending;
    DWORD newerSelect = 0;
    DWORD legacySelect = 0;
    int lastLegacyQueue = -1;

    for (const RegisterWrite& w : log.Entries()) {
        if (w.width != 4) continue;
        const DWORD tag = w.value >> 24;
        const DWORD low = w.value & 0xFFFFFF;
        if (w.offset == kNewerSelect) newerSelect = w.value;
        if (w.offset == kLegacySelect) legacySelect = w.value;

        if (w.offset == kNewerData && newerSelect == kNewerQueueSetup && tag >= 0x70 && tag <= 0x7C) {
            const unsigned q = (tag - 0x70) / 8;
            const unsigned field = (tag - 0x70) % 8;
            EngineQueue& queue = result.queue[q];
            if (field <= 2) Latch(queue, pending[q], field, low);
            else if (field == 3) queue.size = low;
            else if (field == 4) queue.control = low;
        }
        if (w.offset == kLegacyData && legacySelect == kLegacyQueueSetup) {
            const bool queueWord = (tag >= 0x50 && tag <= 0x53) || (tag >= 0x60 && tag <= 0x63);
            if (queueWord) {
                const unsigned q = tag >= 0x60 ? 1 : 0;
                const unsigned field = tag & 0xF;
                lastLegacyQueue = static_cast<int>(q);
                if (field <= 2 && Latch(result.queue[q], pending[q], field, low)) result.legacy = true;
                else if (field == 3) result.queue[q].control = low;
            } else if (lastLegacyQueue >= 0) {
                result.queue[lastLegacyQueue].enable = w.value;
            }
        }
    }
    return result;
}

}  // namespace sim
