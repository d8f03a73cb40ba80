// Physical memory as the driver maps and allocates it, checked against what
// the board holds at the same physical addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/fault_recorder.h"
#include "sim/tests/mapped_board.h"

namespace {

using sim::Board;
using sim::testing::MappedBoard;

// The shift discards the low eight bits of the address, so 0x40000000 is passed as 0x400000. An
// address that is off by less than 0x100 would look the same as the aligned one.
LPVOID Shifted(DWORD physical) { return reinterpret_cast<LPVOID>(uintptr_t{physical >> 8}); }
// PAGE_PHYSICAL makes VirtualCopy take its source as a shifted physical address. Copies from a
// virtual pointer, as in the LockPages test below, leave the flag out and pass the pointer
// unshifted.
constexpr DWORD kMapFlags = PAGE_PHYSICAL | PAGE_NOCACHE | PAGE_READWRITE;

using platform::testing::FaultRecorder;

// Bytes are written through the mapping and read from the board, then the other way round, which
// shows one memory and not two copies. The second half changes the mapping's write-combining
// attribute and follows it through refusal, success and release.
TEST(VideoMemory, MappedFrameBufferIsThePlainMemoryTheBoardSees) {
    MappedBoard chip({.chipId = 0x3371, .videoMemory = 16u << 20, .barFlags = 0x8});
    const DWORD bar0 = chip.board.DisplayFunction()->Peek(0x10);
    const DWORD size = chip.board.Memory().VideoSize();
    auto* frameBuffer = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(frameBuffer, nullptr);
    // The BAR's flag bits fall away in the division by 256.
    ASSERT_TRUE(VirtualCopy(frameBuffer, Shifted(bar0), size, kMapFlags));

    // With 16 MB this is 0xFFF000, the last page, so the check also proves that the mapping
    // reaches the end of video memory.
    const DWORD offset = size - 0x1000;
    // Eight bytes leave out the string's terminator, which is why the comparison below is memcmp
    // with a length.
    std::memcpy(frameBuffer + offset, "scan-out", 8);
    EXPECT_EQ(std::memcmp(chip.board.PhysicalMemory(chip.board.FrameBufferPhysical() + offset, 8), "scan-out", 8), 0);
    chip.board.VideoMemory()[0x10] = 0xA5;
    EXPECT_EQ(frameBuffer[0x10], 0xA5);
    DWORD physical = 0;
    ASSERT_TRUE(platform::PhysicalAddressOf(frameBuffer + offset, &physical));
    EXPECT_EQ(physical, chip.board.FrameBufferPhysical() + offset);

    EXPECT_FALSE(platform::IsWriteCombined(frameBuffer));
    // Both refused calls come before the accepted one. Only the address is wrong here: one page
    // past the start of what frameBuffer maps.
    EXPECT_FALSE(CeSetMemoryAttributes(frameBuffer, Shifted(bar0 + 0x1000), size, PAGE_WRITECOMBINE))
        << "the physical address must be the mapping's";
    EXPECT_FALSE(CeSetMemoryAttributes(chip.window, Shifted(Board::kRegisterWindow), 0x1000, PAGE_WRITECOMBINE))
        << "registers never combine writes";
    ASSERT_TRUE(CeSetMemoryAttributes(frameBuffer, Shifted(bar0), size, PAGE_WRITECOMBINE));
    // The last byte and the one after it pin the attribute to exactly the size that was passed.
    EXPECT_TRUE(platform::IsWriteCombined(frameBuffer + size - 1));
    EXPECT_FALSE(platform::IsWriteCombined(frameBuffer + size));
    EXPECT_TRUE(VirtualFree(frameBuffer, 0, MEM_RELEASE));
    EXPECT_FALSE(platform::IsWriteCombined(frameBuffer));
}

// Each call breaks one rule while the rest of its arguments stay plausible.
TEST(VideoMemory, MappingsThatTheBoardCannotBackAreRefused) {
    MappedBoard chip({.videoMemory = 8u << 20});
    // The reservation is 16 MB, twice the video memory, so the 16 MB request below fits the view
    // and fails on the board's side.
    auto* view = static_cast<BYTE*>(VirtualAlloc(nullptr, 16u << 20, MEM_RESERVE, PAGE_NOACCESS));
    const DWORD frameBuffer = chip.board.FrameBufferPhysical();
    EXPECT_FALSE(VirtualCopy(view, Shifted(0x40000000), 0x1000, kMapFlags)) << "nothing decodes it";
    EXPECT_FALSE(VirtualCopy(view, Shifted(frameBuffer), 16u << 20, kMapFlags)) << "beyond video memory";
    // 0x100 is the smallest offset that survives the division by 256, so VirtualCopy can still see
    // the misalignment.
    EXPECT_FALSE(VirtualCopy(view, Shifted(frameBuffer + 0x100), 0x1000, kMapFlags)) << "not page aligned";
    // Here the physical address is aligned and the destination is not.
    EXPECT_FALSE(VirtualCopy(view + 0x10, Shifted(frameBuffer), 0x1000, kMapFlags));
    BYTE local[0x2000];
    EXPECT_FALSE(VirtualCopy(local, Shifted(frameBuffer), 0x1000, kMapFlags)) << "not a reservation";
    VirtualFree(view, 0, MEM_RELEASE);
}

// On this chip BAR 0 holds a second register window instead of the frame buffer, with a register
// file and log of its own.
TEST(DecodeWindow, Rk80DecodeWindowIsRegistersToo) {
    MappedBoard chip({.chipId = 0x7122});
    auto* decode = static_cast<BYTE*>(VirtualAlloc(nullptr, Board::kWindowSize, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(VirtualCopy(decode, Shifted(chip.board.DisplayFunction()->Peek(0x10)), Board::kWindowSize, kMapFlags));
    ASSERT_NE(chip.board.DecodeMmio(), nullptr);
    // The offset is declared as storage first, so the write below has a declared row to land in.
    chip.board.DecodeMmio()->DeclareStorage("test register", 0x4160);
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(decode + 0x4160), 7);
    // A plain store to a register view has to end the process; only the register access calls may
    // touch it. EXPECT_DEATH runs the store in a child process, so the log checked next still
    // holds just the 7.
    EXPECT_DEATH(*reinterpret_cast<volatile ULONG*>(decode + 0x4160) = 1, "");
    EXPECT_EQ(chip.board.DecodeMmio()->Log().ValuesAt(0x4160), std::vector<DWORD>{7});
    // The same offset in the ordinary window stays untouched, so the two windows do not share a
    // log.
    EXPECT_TRUE(chip.board.Mmio().Log().At(0x4160).empty());
    VirtualFree(decode, 0, MEM_RELEASE);
}

TEST(PhysicalAllocation, ContiguousRamIsSharedWithTheBoardAndTracked) {
    // The small RAM size matters later: the 8 MB request cannot fit into 4 MB.
    Board board({.systemMemory = 4u << 20});
    board.Install();
    ULONG first = 0, second = 0;
    auto* a = static_cast<BYTE*>(AllocPhysMem(0x1800, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &first));
    auto* b = static_cast<BYTE*>(AllocPhysMem(0x100, PAGE_READWRITE | PAGE_NOCACHE, 0xFFFF, 0, &second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(second % 0x10000, 0u) << "alignment mask 0xFFFF asks for 64 KB";
    EXPECT_GE(first, Board::kRamBase);
    EXPECT_TRUE(board.Memory().IsAllocated(first, 0x1800));
    EXPECT_FALSE(board.Memory().IsAllocated(first, 0x3000)) << "the allocation is two pages";
    EXPECT_EQ(platform::LivePhysicalAllocations(), 2u);
    // The offset lies in the second of the two pages, and the four bytes include the terminator
    // that EXPECT_STREQ needs.
    std::memcpy(a + 0x1000, "dma", 4);
    EXPECT_STREQ(reinterpret_cast<char*>(board.PhysicalMemory(first + 0x1000, 4)), "dma");

    EXPECT_TRUE(FreePhysMem(a));
    EXPECT_FALSE(board.Memory().IsAllocated(first, 1));
    {
        FaultRecorder recorder;
        // The repeated free must return false and leave the count alone: b is still live, so one
        // allocation remains afterwards.
        EXPECT_FALSE(FreePhysMem(a));
        ASSERT_EQ(recorder.Faults().size(), 1u) << "a double free is reported";
        EXPECT_NE(recorder.Faults()[0].find("FreePhysMem"), std::string::npos);
    }
    EXPECT_EQ(platform::LivePhysicalAllocations(), 1u);
    EXPECT_EQ(AllocPhysMem(8u << 20, PAGE_READWRITE, 0, 0, &first), nullptr) << "more than the board has";
    // The next allocation is made to fail although one page would fit, unlike the request above,
    // which fails for its size.
    platform::FailNthAllocPhysMem(1);
    EXPECT_EQ(AllocPhysMem(0x1000, PAGE_READWRITE, 0, 0, &first), nullptr);
    EXPECT_TRUE(FreePhysMem(b));
    // An empty list also shows that the two failed requests left nothing behind.
    EXPECT_TRUE(board.Memory().Allocations().empty());
}

TEST(LockPages, FrameNumbersAreThoseOfTheBoardPagesBehindTheBuffer) {
    Board board;
    board.Install();
    // A user buffer on two scattered physical pages, seen contiguously.
    ULONG low = 0, high = 0, gap = 0;
    void* pageA = AllocPhysMem(0x1000, PAGE_READWRITE, 0, 0, &low);
    void* hole = AllocPhysMem(0x1000, PAGE_READWRITE, 0, 0, &gap);
    void* pageB = AllocPhysMem(0x1000, PAGE_READWRITE, 0, 0, &high);
    auto* buffer = static_cast<BYTE*>(VirtualAlloc(nullptr, 0x2000, MEM_RESERVE, PAGE_NOACCESS));
    // The pages go in swapped, pageB first. Frame numbers counted up from the first page would
    // therefore not match what is expected below.
    ASSERT_TRUE(VirtualCopy(buffer, pageB, 0x1000, PAGE_READWRITE));
    ASSERT_TRUE(VirtualCopy(buffer + 0x1000, pageA, 0x1000, PAGE_READWRITE));

    DWORD frames[3] = {};
    // The range runs from 0x800 up to 0x1800, half of each page, so one page's worth of bytes
    // needs two frame entries. The third entry starts at zero to show that nothing is written past
    // them.
    ASSERT_TRUE(LockPages(buffer + 0x800, 0x1000, frames, LOCKFLAG_READ));
    const unsigned shift = platform::PageFrameShift();
    EXPECT_EQ(frames[0], high >> shift);
    EXPECT_EQ(frames[1], low >> shift);
    EXPECT_EQ(frames[2], 0u) << "only the two pages the range spans";
    EXPECT_EQ(platform::LockedRanges(), 1u);
    // The range overlaps the locked one but starts elsewhere. The refusal must leave the lock in
    // place, or the matching call after it would fail.
    EXPECT_FALSE(UnlockPages(buffer, 0x1000)) << "not the range that was locked";
    EXPECT_TRUE(UnlockPages(buffer + 0x800, 0x1000));
    EXPECT_EQ(platform::LockedRanges(), 0u);

    std::vector<BYTE> heap(0x2000);
    EXPECT_FALSE(LockPages(heap.data(), 0x100, frames, LOCKFLAG_READ)) << "heap memory has no board page";
    // The view goes before the pages behind it, so no mapping is left pointing at freed memory.
    VirtualFree(buffer, 0, MEM_RELEASE);
    for (void* page : {pageA, hole, pageB}) FreePhysMem(page);
}

TEST(CallerMapping, ADriverBufferMappedIntoTheCallerIsTheSameMemory) {
    Board board;
    board.Install();
    // The caller is a platform-wide setting, so the test puts it back to 0 at its end.
    platform::SetCallerProcess(0x4242);
    HANDLE caller = GetCallerProcess();
    ULONG physical = 0;
    auto* driverView = static_cast<BYTE*>(AllocPhysMem(0x2000, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &physical));
    auto* callerView = static_cast<BYTE*>(VirtualAllocEx(caller, nullptr, 0x2000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(driverView && callerView);
    EXPECT_FALSE(VirtualCopyEx(caller, callerView, caller, driverView, 0x2000, PAGE_READWRITE | PAGE_NOCACHE))
        << "the source range is the driver's, not the caller's";
    // The source process is now the one that owns driverView; the destination is still the caller.
    ASSERT_TRUE(
        VirtualCopyEx(caller, callerView, GetCurrentProcess(), driverView, 0x2000, PAGE_READWRITE | PAGE_NOCACHE));
    // The last byte of the two pages is used, so a mapping that covered only the first page would
    // fail.
    driverView[0x1FFF] = 0x77;
    EXPECT_EQ(callerView[0x1FFF], 0x77);
    DWORD aliased = 0;
    ASSERT_TRUE(platform::PhysicalAddressOf(callerView + 0x1FFF, &aliased));
    EXPECT_EQ(aliased, physical + 0x1FFF);
    EXPECT_TRUE(VirtualFreeEx(caller, callerView, 0, MEM_RELEASE));
    EXPECT_TRUE(FreePhysMem(driverView));
    platform::SetCallerProcess(0);
}

}  // namespace
