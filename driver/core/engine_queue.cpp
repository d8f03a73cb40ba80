#include "driver/core/engine_queue.h"

#include "driver/core/chip_table.h"
#include "driver/core/hw_globals.h"
#include "platform/ddk.h"

namespace {

// Register pairs through which the queue words are handed to the engines.
constexpr DWORD LEGACY_QUEUE_INDEX = 0x43C;
constexpr DWORD LEGACY_QUEUE_DATA = 0x440;
constexpr DWORD NEWER_QUEUE_INDEX = 0x41C;
constexpr DWORD NEWER_QUEUE_DATA = 0x420;

constexpr DWORD MAX_QUEUES = 2;

// Start offsets of the queues reserved at construction; power-on reuses them.
DWORD QueueStart[MAX_QUEUES];
DWORD QueuesReserved;

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
}

DWORD Low(DWORD x) { return x & 0xFFFFFF; }
DWORD High(DWORD start, DWORD end) { return (start >> 24) | ((end >> 24) << 8); }

// The older cores latch a queue as four tagged words between two pairs of
// selector writes. The second queue of RK20 ends 8 bytes short of its 512 KB.
void ProgramLegacyQueue(DWORD q, DWORD start) {
    struct LegacyQueue {
        DWORD tag;
        DWORD endDistance;
        DWORD finalWord;
    };
    static constexpr LegacyQueue Queues[MAX_QUEUES] = {{0x50, 0x7FFFF, 0x1006}, {0x60, 0x7FFF8, 0x641010C1}};
    const LegacyQueue& lq = Queues[q];
    const DWORD end = start + lq.endDistance;
    WriteMmio(LEGACY_QUEUE_INDEX, 0xFE0000);
    WriteMmio(LEGACY_QUEUE_INDEX, 0xFE0000);
    WriteMmio(LEGACY_QUEUE_DATA, (lq.tag + 2) << 24 | High(start, end));
    WriteMmio(LEGACY_QUEUE_DATA, lq.tag << 24 | Low(start));
    WriteMmio(LEGACY_QUEUE_DATA, (lq.tag + 1) << 24 | Low(end));
    WriteMmio(LEGACY_QUEUE_DATA, (lq.tag + 3) << 24 | 0x010000);
    WriteMmio(LEGACY_QUEUE_INDEX, 0xFE0000);
    WriteMmio(LEGACY_QUEUE_INDEX, 0xFE0000);
    WriteMmio(LEGACY_QUEUE_DATA, lq.finalWord);
}

// The newer command regulator takes six words per queue; the second queue's
// tags follow the first's by 8.
void ProgramNewerQueue(const EngineQueueLayout& layout, DWORD q, DWORD start) {
    const DWORD tag = 0x70 + 8 * q;
    const DWORD end = start + ENGINE_QUEUE_BYTES - 1;
    const DWORD sizeWord = layout.sizeWord ? layout.sizeWord : (end & ~0xFu) - start + 0x10;
    WriteMmio(NEWER_QUEUE_INDEX, 0x100000);
    WriteMmio(NEWER_QUEUE_DATA, tag << 24 | (start & 0xFFFFFF & ~(layout.startAlign - 1)));
    WriteMmio(NEWER_QUEUE_DATA, (tag + 1) << 24 | (end & layout.endMask));
    WriteMmio(NEWER_QUEUE_DATA, (tag + 2) << 24 | High(start, end));
    WriteMmio(NEWER_QUEUE_DATA, (tag + 3) << 24 | Low(sizeWord));
    WriteMmio(NEWER_QUEUE_DATA, (tag + 4) << 24 | 0x101001);
    WriteMmio(NEWER_QUEUE_DATA, 0);
}

}  // namespace

void InitEngineQueue(Tamber* /*device*/) {
    const ChipProfile* chip = CurrentChipProfile();
    if (!chip) return;
    VideoRegOffset = chip->videoRegOffset;
    const EngineQueueLayout& layout = chip->queues;
    if (layout.kind == EngineQueueKind::None) return;

    if (!QueuesReserved) {
        for (DWORD q = 0; q < layout.count; ++q) {
            UsableVideoMemory -= ENGINE_QUEUE_BYTES;
            UsableVideoMemory &= ~(layout.startAlign - 1);
            QueueStart[q] = UsableVideoMemory;
        }
        QueuesReserved = 1;
    }
    for (DWORD q = 0; q < layout.count; ++q) {
        if (layout.kind == EngineQueueKind::Legacy) ProgramLegacyQueue(q, QueueStart[q]);
        else ProgramNewerQueue(layout, q, QueueStart[q]);
    }
}
