// PCI DMA transfers between system memory and video memory. The DMA channel
// is programmed directly through the register window, whether or not the
// command buffer is on. Transfers are synchronous.
#pragma once

#include "platform/types.h"

// One run of physically contiguous pages of a user buffer.
struct DmaPageEntry {
    DWORD physical;
    DWORD length;  // bytes
};

// The page list of a user buffer; the lengths add up to `size`. The pages
// stay locked (the DMA reads them at every transfer) until dmaFreePageList.
// Null, with *count 0, when the buffer has no pages of the board to lock.
DmaPageEntry* dmaBuildPageList(LPVOID userAddress, DWORD size, DWORD* count);
void dmaFreePageList(DmaPageEntry* list, LPVOID userAddress, DWORD size);

// Copies the listed chunks one after another to video memory from
// `videoOffset`. The engine moves the 16-byte units of each chunk; the bytes
// before a chunk's first 16-byte boundary and behind its last are copied by
// the CPU. Gives up on the engine after 20 ms. Chips without the chained
// engine (all but RK60-RK80) get a CPU copy.
void dmaTransferChained(const DmaPageEntry* list, DWORD count, DWORD videoOffset);

// One block from video memory at `videoOffset` to the contiguous system
// buffer at `systemPhysical` (RK20, RK60-RK80; nothing elsewhere, nothing
// when an argument is 0 or the block passes the end of video memory). RK80
// gives up after 10 ms.
void dmaTransferBlock(DWORD systemPhysical, DWORD videoOffset, DWORD bytes);
