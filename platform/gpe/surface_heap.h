// First-fit allocator over a range of video memory.
//
// The heap object made by the caller is the root; every allocation is a node,
// itself a SurfaceHeap, that knows its address, its size and its heap. A node
// frees itself back into its heap, where it merges with free neighbours so
// that the space can be reused whole. Deleting the root releases the heap and
// every node still out (their pointers then dangle). Thread-safe.
#pragma once

#include <mutex>

#include "platform/types.h"

class SurfaceHeap {
public:
    // A heap of `size` bytes whose first byte is at `base`.
    SurfaceHeap(DWORD size, ULONG_PTR base);
    ~SurfaceHeap();

    SurfaceHeap(const SurfaceHeap&) = delete;
    SurfaceHeap& operator=(const SurfaceHeap&) = delete;

    // Root only: the lowest free block of at least `size` bytes (size 0 and
    // blocks that do not fit give null).
    SurfaceHeap* Alloc(DWORD size);
    // Node: returns the block to its heap; the node must not be used after
    // it. Free on the root does nothing.
    void Free();

    ULONG_PTR Address() const { return m_address; }
    DWORD Size() const { return m_size; }

    // Root only: free bytes in total and the largest free block.
    DWORD Available() const;
    DWORD Largest() const;

private:
    struct Shared;
    SurfaceHeap(Shared* shared, ULONG_PTR address, DWORD size);

    Shared* m_shared;
    bool m_isRoot;
    bool m_used = false;
    ULONG_PTR m_address;
    DWORD m_size;
    SurfaceHeap* m_prev = nullptr;  // blocks in address order
    SurfaceHeap* m_next = nullptr;
};
