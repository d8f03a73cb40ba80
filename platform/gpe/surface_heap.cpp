/*
 * Keeps a doubly linked list of blocks that covers the range in address order without gaps. Alloc
 * splits a free block and Free joins it with its free neighbours, so two free blocks are never
 * adjacent. Root and blocks reach the same lock and list head through Shared, which the root owns.
 * Only the bookkeeping lives here; the managed memory itself is never read or written.
 */
#include "platform/gpe/surface_heap.h"

#include <algorithm>

// What the root and its nodes share: the lock and the first block.
struct SurfaceHeap::Shared {
    mutable std::mutex lock;
    SurfaceHeap* first = nullptr;
};

SurfaceHeap::SurfaceHeap(DWORD size, ULONG_PTR base)
    : m_shared(new Shared), m_isRoot(true), m_address(base), m_size(size) {
    // This block stays the list head for good: splits add nodes behind a block and merges keep the
    // earlier one, so first never needs updating.
    if (size > 0) m_shared->first = new SurfaceHeap(m_shared, base, size);
}

SurfaceHeap::SurfaceHeap(Shared* shared, ULONG_PTR address, DWORD size)
    : m_shared(shared), m_isRoot(false), m_address(address), m_size(size) {}

SurfaceHeap::~SurfaceHeap() {
    if (!m_isRoot) return;
    for (SurfaceHeap* block = m_shared->first; block;) {
        SurfaceHeap* next = block->m_next;
        delete block;
        block = next;
    }
    delete m_shared;
}

SurfaceHeap* SurfaceHeap::Alloc(DWORD size) {
    if (!m_isRoot || size == 0) return nullptr;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    for (SurfaceHeap* block = m_shared->first; block; block = block->m_next) {
        if (block->m_used || block->m_size < size) continue;
        // Asking 30 bytes of a free 100 leaves 30 in this node and 70 in a new one at address +
        // 30; an exact fit adds no node.
        if (block->m_size > size) {
            // The rest of the block stays free behind the new node.
            auto* rest = new SurfaceHeap(m_shared, block->m_address + size, block->m_size - size);
            rest->m_prev = block;
            rest->m_next = block->m_next;
            if (block->m_next) block->m_next->m_prev = rest;
            block->m_next = rest;
            block->m_size = size;
        }
        block->m_used = true;
        return block;
    }
    return nullptr;
}

void SurfaceHeap::Free() {
    if (m_isRoot || !m_used) return;
    // Merging may delete this node, so the lock is reached through a local copy that outlives it.
    Shared* shared = m_shared;
    std::lock_guard<std::mutex> guard(shared->lock);
    m_used = false;
    SurfaceHeap* block = this;
    // Merge into a free block before, then swallow a free block after.
    if (block->m_prev && !block->m_prev->m_used) {
        SurfaceHeap* prev = block->m_prev;
        prev->m_size += block->m_size;
        prev->m_next = block->m_next;
        if (block->m_next) block->m_next->m_prev = prev;
        delete block;
        block = prev;
    }
    // block is now the merged node if there was a free one before. One step each way is enough,
    // because free blocks never touch.
    if (block->m_next && !block->m_next->m_used) {
        SurfaceHeap* next = block->m_next;
        block->m_size += next->m_size;
        block->m_next = next->m_next;
        if (next->m_next) next->m_next->m_prev = block;
        delete next;
    }
}

DWORD SurfaceHeap::Available() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    DWORD total = 0;
    for (const SurfaceHeap* block = m_shared->first; block; block = block->m_next)
        if (!block->m_used) total += block->m_size;
    return total;
}

DWORD SurfaceHeap::Largest() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    DWORD largest = 0;
    for (const SurfaceHeap* block = m_shared->first; block; block = block->m_next)
        if (!block->m_used) largest = std::max(largest, block->m_size);
    return largest;
}
