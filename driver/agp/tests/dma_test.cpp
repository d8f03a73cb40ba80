// PCI DMA: page lists of user buffers, chained and one-block transfers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "driver/agp/dma.h"
#include "driver/agp/tests/command_board.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace agp_test {
namespace {

using sim::agp::DmaCompletion;

// Drives the DMA routines against a simulated board and checks the bytes that land, the transfer
// counters, and the allocation and lock counts. A chained transfer starts from a user buffer: the
// driver turns it into a list of physical runs with the pages locked, copies those runs to video
// memory, and the list is freed with the address and size it was built from. A block transfer goes
// the other way, from video memory to one contiguous system buffer, and needs no list. The timeout
// cases withhold completion first and then reuse the same channel.
constexpr DWORD PAGE = 4096;

// A user buffer over board pages: one contiguous allocation, or single pages
// with gaps between them mapped side by side.
class UserBuffer {
public:
    UserBuffer(DWORD pages, bool scattered) {
        if (!scattered) {
            ULONG physical;
            BYTE* block = static_cast<BYTE*>(AllocPhysMem(pages * PAGE, PAGE_READWRITE, 0, 0, &physical));
            allocations_.push_back(block);
            view_ = block;
            for (DWORD i = 0; i < pages; ++i) physical_.push_back(physical + i * PAGE);
            return;
        }
        // Only address space is reserved here; the loop below maps a separately allocated physical
        // page into each slot, so the view is contiguous for the CPU but not for the DMA channel.
        view_ = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * PAGE, MEM_RESERVE, PAGE_NOACCESS));
        reserved_ = pages * PAGE;
        for (DWORD i = 0; i < pages; ++i) {
            ULONG physical;
            allocations_.push_back(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &physical));
            allocations_.push_back(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &gap_));  // keeps the next page apart
            physical_.push_back(physical);
            // With PAGE_PHYSICAL, VirtualCopy takes the physical address divided by 256, hence the
            // shift: a page at 0x123000 is passed as 0x1230.
            EXPECT_TRUE(VirtualCopy(view_ + i * PAGE, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(physical >> 8)),
                                    PAGE, PAGE_READWRITE | PAGE_PHYSICAL));
        }
    }
    // The view goes before the pages it maps. A contiguous buffer leaves reserved_ at 0, because
    // its view_ is the allocation itself and is freed through allocations_.
    ~UserBuffer() {
        if (reserved_) VirtualFree(view_, 0, MEM_RELEASE);
        for (LPVOID block : allocations_) FreePhysMem(block);
    }
    BYTE* At(DWORD offset) { return view_ + offset; }
    DWORD Physical(DWORD page) const { return physical_[page]; }

private:
    BYTE* view_ = nullptr;
    DWORD reserved_ = 0;
    ULONG gap_ = 0;
    std::vector<LPVOID> allocations_;
    std::vector<DWORD> physical_;
};

struct PageListCase {
    const char* name;
    DWORD pages;
    bool scattered;
    DWORD offset;
    DWORD size;
    // Expected byte length of each list entry, in order; its size is also the expected entry
    // count.
    std::vector<DWORD> lengths;
};
void PrintTo(const PageListCase& c, std::ostream* os) { *os << c.name; }

class PageList : public ::testing::TestWithParam<PageListCase> {};

TEST_P(PageList, EntriesFollowPhysicalContiguity) {
    const PageListCase& c = GetParam();
    CommandBoard board(CHIP_RK70);
    UserBuffer buffer(c.pages, c.scattered);
    DWORD count = 0;
    DmaPageEntry* list = dmaBuildPageList(buffer.At(c.offset), c.size, &count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, c.lengths.size());
    EXPECT_EQ(list[0].physical, buffer.Physical(0) + c.offset);
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].length, c.lengths[i]) << "entry " << i;
        // Only entry 0 can start inside a page. Using i as the page number holds because scattered
        // pages give one entry each, while the contiguous cases have a single entry and never get
        // here.
        if (i) {
            EXPECT_EQ(list[i].physical, buffer.Physical(i));
        }
    }
    // The pages stay locked while the list lives.
    EXPECT_EQ(platform::LockedRanges(), 1u);
    dmaFreePageList(list, buffer.At(c.offset), c.size);
    EXPECT_EQ(platform::LockedRanges(), 0u);
}

// Offset 0x800 plus 0x2000 bytes ends at 0x2800, so three pages are touched. Scattered, they give
// 0x1000 - 0x800 = 0x800, then 0x1000, then 0x800; contiguous, the same bytes merge into one entry
// of 0x2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageList,
    ::testing::Values(PageListCase{"ThreeContiguousPagesFromOffset800", 3, false, 0x800, 0x2000, {0x2000}},
                      PageListCase{"ThreeScatteredPagesFromOffset800", 3, true, 0x800, 0x2000, {0x800, 0x1000, 0x800}},
                      PageListCase{"OnePageAtOffset0", 1, false, 0, PAGE, {PAGE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageList, MemoryWithoutBoardPagesGivesNoList) {
    CommandBoard board(CHIP_RK70);
    std::vector<BYTE> heap(3 * PAGE);
    // Starts nonzero so that the 0 expected below must have been written by the failing call.
    DWORD count = 7;
    EXPECT_EQ(dmaBuildPageList(heap.data(), 0x2000, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

// The low byte of i * 7 repeats every 256 bytes, so i >> 8 is mixed in to tell blocks apart. With
// seed 3, byte 0 is 0x03, byte 256 is 0x02 and byte 4096 is 0x13; a run copied to the wrong page
// therefore shows up in the compare.
void FillPattern(BYTE* at, DWORD size, DWORD seed) {
    for (DWORD i = 0; i < size; ++i) at[i] = static_cast<BYTE>((i * 7 + seed) ^ (i >> 8));
}

class ChainedTransfer : public ::testing::TestWithParam<ChipCase> {};

// A picture starting 8 bytes past a 16-byte boundary, on scattered pages:
// every byte lands, and nothing around the destination changes.
TEST_P(ChainedTransfer, LandsEveryByteFromAnUnalignedStart) {
    CommandBoard board(GetParam().id);
    UserBuffer buffer(3, true);
    // The range ends at 0x808 + 0x1F00 = 0x2708, which splits into 0x7F8, 0x1000 and 0x708 bytes
    // over the three pages.
    const DWORD offset = 0x808, size = 0x1F00, video = 0x10000;
    FillPattern(buffer.At(offset), size, 3);
    std::memset(FrameBufferBase + video - 16, 0xEE, size + 32);
    DWORD count = 0;
    DmaPageEntry* list = dmaBuildPageList(buffer.At(offset), size, &count);
    ASSERT_EQ(count, 3u);
    // Counted after the list is built, so an equal count after the transfer means that whatever
    // the transfer allocated has been freed again.
    const size_t allocations = platform::LivePhysicalAllocations();

    dmaTransferChained(list, count, video);

    EXPECT_EQ(std::memcmp(FrameBufferBase + video, buffer.At(offset), size), 0);
    EXPECT_EQ(FrameBufferBase[video - 1], 0xEE);
    EXPECT_EQ(FrameBufferBase[video + size], 0xEE);
    EXPECT_EQ(platform::LivePhysicalAllocations(), allocations);
    if (GetParam().id != CHIP_RK20) {
        EXPECT_EQ(board.Dma().TransfersDone(), 1u);
        EXPECT_EQ(board.Dma().DescriptorsWalked(), 3u);
        EXPECT_TRUE(board.Dma().Faults().Faults().empty());
    } else {
        EXPECT_EQ(board.Dma().TransfersStarted(), 0u);  // no chained form: the CPU copies
    }
    dmaFreePageList(list, buffer.At(offset), size);
}

INSTANTIATE_TEST_SUITE_P(DmaChips, ChainedTransfer, ::testing::Values(RK20, RK60, RK70, RK80), ChipName);

class BlockTransfer : public ::testing::TestWithParam<ChipCase> {};

TEST_P(BlockTransfer, CopiesVideoMemoryToSystemBuffer) {
    CommandBoard board(GetParam().id);
    // All bits are set beforehand so that the check of bit 0x40 below can see whether the transfer
    // cleared it, which is expected on RK60 and RK70 only.
    board.Board().Vga().Sequencer().Set(0x4F, 0xFF);
    ULONG physical = 0;
    BYTE* system = static_cast<BYTE*>(AllocPhysMem(2 * PAGE, PAGE_READWRITE, 0, 0, &physical));
    ASSERT_NE(system, nullptr);
    std::memset(system, 0, 2 * PAGE);
    FillPattern(FrameBufferBase + 0x20000, 0x1800, 9);
    // Completion is delayed, so the compare right after the call relies on the transfer routine
    // having waited for it.
    board.Dma().SetCompletion(DmaCompletion::AfterPolls, 40);

    dmaTransferBlock(physical, 0x20000, 0x1800);

    EXPECT_EQ(std::memcmp(system, FrameBufferBase + 0x20000, 0x1800), 0);
    EXPECT_EQ(system[0x1800], 0);
    EXPECT_EQ(board.Dma().TransfersDone(), 1u);
    const bool sequencerStep = GetParam().id == CHIP_RK60 || GetParam().id == CHIP_RK70;
    EXPECT_EQ(board.Board().SR(0x4F) & 0x40, sequencerStep ? 0 : 0x40);

    // Nothing is programmed for an empty block.
    dmaTransferBlock(physical, 0x20000, 0);
    // Still 1 from the transfer above; the call with size 0 adds none.
    EXPECT_EQ(board.Dma().TransfersStarted(), 1u);
    FreePhysMem(system);
}

INSTANTIATE_TEST_SUITE_P(DmaChips, BlockTransfer, ::testing::Values(RK20, RK60, RK70, RK80), ChipName);

// A done bit that never comes: the transfer is abandoned after its time
// limit, the descriptors are freed, and the channel works again afterwards.
TEST(DmaTimeout, ChainedGivesUpAfter20Milliseconds) {
    CommandBoard board(CHIP_RK70);
    UserBuffer buffer(2, false);
    FillPattern(buffer.At(0), 2 * PAGE, 5);
    DWORD count = 0;
    DmaPageEntry* list = dmaBuildPageList(buffer.At(0), 2 * PAGE, &count);
    const size_t allocations = platform::LivePhysicalAllocations();
    board.Dma().SetCompletion(DmaCompletion::Never);

    const DWORD before = GetTickCount();
    dmaTransferChained(list, count, 0x4000);
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps between the
    // two reads.
    EXPECT_GE(GetTickCount() - before, 20u);
    EXPECT_EQ(platform::LivePhysicalAllocations(), allocations);
    // Giving up does not stop the channel, so the next transfer has to start from a channel that
    // is still busy.
    EXPECT_TRUE(board.Dma().Busy());

    board.Dma().SetCompletion(DmaCompletion::Immediate);
    dmaTransferChained(list, count, 0x4000);
    EXPECT_EQ(std::memcmp(FrameBufferBase + 0x4000, buffer.At(0), 2 * PAGE), 0);
    // Only the second transfer counts as done; the abandoned one does not.
    EXPECT_EQ(board.Dma().TransfersDone(), 1u);
    dmaFreePageList(list, buffer.At(0), 2 * PAGE);
}

TEST(DmaTimeout, RK80BlockGivesUpAfter10Milliseconds) {
    CommandBoard board(CHIP_RK80);
    ULONG physical = 0;
    BYTE* system = static_cast<BYTE*>(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &physical));
    board.Dma().SetCompletion(DmaCompletion::Never);
    const DWORD before = GetTickCount();
    dmaTransferBlock(physical, 0x8000, PAGE);
    EXPECT_GE(GetTickCount() - before, 10u);

    // Video memory is filled only after the first call has given up, so the match below has to
    // come from the second transfer.
    FillPattern(FrameBufferBase + 0x8000, PAGE, 1);
    board.Dma().SetCompletion(DmaCompletion::Immediate);
    dmaTransferBlock(physical, 0x8000, PAGE);
    EXPECT_EQ(std::memcmp(system, FrameBufferBase + 0x8000, PAGE), 0);
    FreePhysMem(system);
}

TEST(DmaBounds, BlockPastTheEndOfVideoMemoryIsNotStarted) {
    CommandBoard board(CHIP_RK70);
    ULONG physical = 0;
    BYTE* system = static_cast<BYTE*>(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &physical));
    // The block starts inside video memory but ends 0x1000 - 0x800 = 0x800 bytes past it, so
    // looking at the start address alone would let it through.
    dmaTransferBlock(physical, VideoMemorySize - 0x800, PAGE);
    EXPECT_EQ(board.Dma().TransfersStarted(), 0u);
    FreePhysMem(system);
}

}  // namespace
}  // namespace agp_test
