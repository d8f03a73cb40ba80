/*
 * Checks that a heap hands out address ranges from the lowest hole that fits, joins freed blocks
 * with free neighbours and answers impossible requests with null. The heap object stands for the
 * whole range; each block it gives out is returned through that block's own Free. Only address
 * arithmetic is involved, and no memory at the addresses is touched.
 */
#include "platform/gpe/surface_heap.h"

#include <gtest/gtest.h>

namespace {

TEST(SurfaceHeapTest, FirstFitFromTheBase) {
    SurfaceHeap heap(0x10000, 0x1000);
    SurfaceHeap* a = heap.Alloc(0x100);
    SurfaceHeap* b = heap.Alloc(0x300);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Address(), 0x1000u);
    EXPECT_EQ(a->Size(), 0x100u);
    EXPECT_EQ(b->Address(), 0x1100u);
    EXPECT_EQ(heap.Available(), 0x10000u - 0x400u);

    // A freed hole is reused by the first request it fits.
    a->Free();
    SurfaceHeap* c = heap.Alloc(0x80);
    EXPECT_EQ(c->Address(), 0x1000u);
    SurfaceHeap* d = heap.Alloc(0x100);  // does not fit the 0x80 left of the hole
    // The second block ends at 0x1100 + 0x300 = 0x1400, where the free tail begins.
    EXPECT_EQ(d->Address(), 0x1400u);
}

TEST(SurfaceHeapTest, FreedNeighboursMergeIntoOneBlock) {
    SurfaceHeap heap(0x1000, 0);
    SurfaceHeap* a = heap.Alloc(0x400);
    SurfaceHeap* b = heap.Alloc(0x400);
    SurfaceHeap* c = heap.Alloc(0x400);
    EXPECT_EQ(heap.Largest(), 0x400u);
    a->Free();
    c->Free();  // merges with the free tail
    EXPECT_EQ(heap.Largest(), 0x800u);
    b->Free();  // joins both sides
    EXPECT_EQ(heap.Largest(), 0x1000u);
    SurfaceHeap* whole = heap.Alloc(0x1000);
    ASSERT_NE(whole, nullptr);
    // Zero is a valid address here, so failure shows only as a null block.
    EXPECT_EQ(whole->Address(), 0u);
}

TEST(SurfaceHeapTest, RequestsThatDoNotFitGiveNull) {
    SurfaceHeap heap(0x1000, 0);
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_EQ(heap.Alloc(0x1001), nullptr);
    ASSERT_NE(heap.Alloc(0x1000), nullptr);
    EXPECT_EQ(heap.Alloc(1), nullptr);
    EXPECT_EQ(heap.Available(), 0u);
    SurfaceHeap empty(0, 0);
    EXPECT_EQ(empty.Alloc(1), nullptr);
}

}  // namespace
