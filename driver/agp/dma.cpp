/*
 * Moves data between system memory and the frame buffer, by DMA engine where the chip's row names
 * one. For uploads, dmaBuildPageList locks a user buffer and turns it into physically contiguous
 * pieces, dmaTransferChained sends them to video memory, and dmaFreePageList then unlocks the
 * pages, so it must come last. The chain engine takes only whole units at aligned source
 * addresses; the CPU copies the edges, or everything on chips without that engine.
 * dmaTransferBlock goes the other way, from video memory to one contiguous system range.
 */
#include "driver/agp/command_chips.h"
#include "driver/agp/dma.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "driver/agp/engine_io.h"
#include "driver/agp/regs/dma_regs.h"
#include "driver/core/hw_globals.h"
#include "driver/core/memory_setup.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

constexpr DWORD PAGE = 4096;
constexpr DWORD PAGE_MASK = PAGE - 1;
constexpr UCHAR SR4F_DMA_BIT = 0x40;

// The sum is formed in 64 bits, so a large offset plus a large size cannot wrap round and pass the
// test.
bool FitsVideoMemory(DWORD videoOffset, uint64_t bytes) { return videoOffset + bytes <= VideoMemorySize; }

// Polls until the done bit is set; a limit of 0 waits without a bound. The unsigned tick
// difference survives a counter wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool WaitDone(DWORD control, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (!(ReadEngineRegister(control) & dma::CONTROL_DONE))
        if (limitMs && GetTickCount() - start >= limitMs) return false;
    return true;
}

struct CpuChunk {
    DWORD physical;
    DWORD video;
    DWORD bytes;
};

// The CPU's share of a transfer: maps the physically contiguous source and
// copies it into the frame buffer.
void CpuCopyToVideo(const CpuChunk& chunk) {
    if (!chunk.bytes) return;
    // Mappings cover whole pages, so the range is widened at both ends. For physical 0x12345FF0
    // and 0x20 bytes, first is 0x12345000, span is 0x2000 and the copy starts 0xFF0 into the
    // window.
    const DWORD first = chunk.physical & ~PAGE_MASK;
    const DWORD span = ((chunk.physical + chunk.bytes + PAGE_MASK) & ~PAGE_MASK) - first;
    PUCHAR window = ReserveWindow(span);
    if (window && MapPhysical(window, first, span))
        std::memcpy(FrameBufferBase + chunk.video, window + (chunk.physical - first), chunk.bytes);
    ReleaseWindow(window);
}

void StartChain(DWORD firstDescriptor) {
    WriteEngineRegister(dma::CHAIN_ENABLE, 1);
    // dmaTransferBlock leaves its unit count in this same register, so it is cleared before a
    // chain runs.
    WriteEngineRegister(dma::BLOCK_UNITS, 0);
    WriteEngineRegister(dma::CONTROL, dma::CONTROL_RESET);
    WriteEngineRegister(dma::MODE, dma::MODE_CHAIN_TO_VIDEO);
    WriteEngineRegister(dma::CHAIN_FIRST, firstDescriptor);
    WriteEngineRegister(dma::CHAIN_SETUP, dma::CHAIN_SETUP_VALUE);
    WriteEngineRegister(dma::CONTROL, dma::CONTROL_START);
}

bool HasChainEngine() { return CommandChip().dma == DmaEngine::Chain; }

}  // namespace

DmaPageEntry* dmaBuildPageList(LPVOID userAddress, DWORD size, DWORD* count) {
    if (count) *count = 0;
    if (!userAddress || !size || !count) return nullptr;
    // An unaligned buffer can touch two pages more than size / PAGE: 4098 bytes at offset 4095
    // touch three.
    const DWORD slots = size / PAGE + 3;
    auto* frames = new (std::nothrow) DWORD[slots]{};
    if (!frames) return nullptr;
    if (!LockPages(userAddress, size, frames, LOCKFLAG_READ)) {
        delete[] frames;
        return nullptr;
    }
    auto* list = new (std::nothrow) DmaPageEntry[slots]{};
    if (!list) {
        UnlockPages(userAddress, size);
        delete[] frames;
        return nullptr;
    }
    const unsigned shift = platform::PageFrameShift();
    const DWORD offset = static_cast<DWORD>(reinterpret_cast<uintptr_t>(userAddress) & PAGE_MASK);
    const DWORD pages = (offset + size + PAGE_MASK) / PAGE;
    DWORD n = 0;
    DWORD previous = frames[0] << shift;
    // Only the first piece starts inside a page. With offset 0xF00 and size 0x1200 the pieces are
    // 0x100, 0x1000 and 0x100 bytes, before neighbours are merged.
    list[0] = {previous + offset, std::min(size, PAGE - offset)};
    DWORD remaining = size - list[0].length;
    for (DWORD i = 1; i < pages; ++i) {
        const DWORD physical = frames[i] << shift;
        const DWORD chunk = std::min(remaining, PAGE);
        // Compares page bases, not piece addresses, so the first page's offset does not hide that
        // the next frame adjoins it.
        if (physical == previous + PAGE)
            list[n].length += chunk;
        else
            list[++n] = {physical, chunk};
        previous = physical;
        remaining -= chunk;
    }
    delete[] frames;
    *count = n + 1;
    return list;
}

void dmaFreePageList(DmaPageEntry* list, LPVOID userAddress, DWORD size) {
    if (!list) return;
    UnlockPages(userAddress, size);
    delete[] list;
}

void dmaTransferChained(const DmaPageEntry* list, DWORD count, DWORD videoOffset) {
    if (!list || !count) return;
    uint64_t total = 0;
    for (DWORD i = 0; i < count; ++i) total += list[i].length;
    // Checked for the whole list before anything is copied, so a transfer that does not fit leaves
    // video memory untouched.
    if (!FitsVideoMemory(videoOffset, total)) return;

    if (!HasChainEngine()) {
        DWORD placed = 0;
        for (DWORD i = 0; i < count; ++i) {
            CpuCopyToVideo({list[i].physical, videoOffset + placed, list[i].length});
            placed += list[i].length;
        }
        return;
    }

    ULONG physical = 0;
    const DWORD bytes = count * sizeof(dma::Descriptor);
    auto* chain = static_cast<dma::Descriptor*>(AllocPhysMem(bytes, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &physical));
    if (!chain) return;
    std::memset(chain, 0, bytes);
    const DWORD first = physical + static_cast<DWORD>(reinterpret_cast<uintptr_t>(chain) & PAGE_MASK);

    std::vector<CpuChunk> cpu;
    DWORD built = 0;
    DWORD placed = 0;
    for (DWORD i = 0; i < count; ++i) {
        const DmaPageEntry& entry = list[i];
        // The head runs up to the next unit boundary, capped at the entry's length; a short entry
        // may thus be all head, with no body or tail. If the unit were 16, an entry at 0x1008 of
        // 44 bytes would split into 8, 32 and 4.
        const DWORD head = std::min((dma::UNIT - entry.physical % dma::UNIT) % dma::UNIT, entry.length);
        const DWORD body = (entry.length - head) & ~(dma::UNIT - 1);
        const DWORD tail = entry.length - head - body;
        const DWORD video = videoOffset + placed;
        cpu.push_back({entry.physical, video, head});
        if (body) {
            // Links by physical address to the slot after it. Entries without a body take no slot,
            // so the chain has no gaps; the last link is marked once the loop ends.
            chain[built] = {entry.physical + head, 0,     video + head, body / dma::UNIT, 0,
                            first + static_cast<DWORD>(sizeof(dma::Descriptor)) * (built + 1), 0,
                            dma::DESCRIPTOR_END};
            ++built;
        }
        cpu.push_back({entry.physical + head + body, video + head + body, tail});
        placed += entry.length;
    }
    if (built) {
        chain[built - 1].next |= dma::NEXT_LAST;
        StartChain(first);
        WaitDone(dma::CONTROL, dma::CHAIN_TIMEOUT_MS);
    }
    FreePhysMem(chain);
    for (const CpuChunk& chunk : cpu) CpuCopyToVideo(chunk);
}

void dmaTransferBlock(DWORD systemPhysical, DWORD videoOffset, DWORD bytes) {
    if (!systemPhysical || !videoOffset || !bytes || !FitsVideoMemory(videoOffset, bytes)) return;
    if (CommandChip().dma == DmaEngine::LegacyDma) {
        WriteEngineRegister(dma::LEGACY_CONTROL, dma::CONTROL_RESET);
        WriteEngineRegister(dma::LEGACY_MODE, dma::MODE_BLOCK_TO_SYSTEM);
        WriteEngineRegister(dma::LEGACY_SYSTEM, systemPhysical);
        WriteEngineRegister(dma::LEGACY_VIDEO, videoOffset);
        WriteEngineRegister(dma::LEGACY_BYTES, bytes);
        WriteEngineRegister(dma::LEGACY_CONTROL, dma::CONTROL_START);
        WaitDone(dma::LEGACY_CONTROL, 0);
        return;
    }
    if (!HasChainEngine()) return;
    if (CommandChip().dmaGateSr4f) WriteRegMask(vga::SR(0x4F), 0, SR4F_DMA_BIT);
    WriteEngineRegister(dma::CONTROL, dma::CONTROL_RESET);
    WriteEngineRegister(dma::MODE, dma::MODE_BLOCK_TO_SYSTEM);
    // This path drops the low four address bits and any bytes short of a whole unit, so callers
    // need an aligned address and a size in whole units.
    WriteEngineRegister(dma::BLOCK_SYSTEM, systemPhysical & ~15u);
    WriteEngineRegister(dma::BLOCK_ZERO, 0);
    WriteEngineRegister(dma::BLOCK_VIDEO, videoOffset);
    WriteEngineRegister(dma::BLOCK_UNITS, bytes / dma::UNIT);
    WriteEngineRegister(dma::CONTROL, dma::CONTROL_START);
    WaitDone(dma::CONTROL, CommandChip().dmaBlockTimeoutMs);
}
