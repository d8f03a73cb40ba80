// The simulated engine refuses what the chip would hang or scribble on, and
// keeps the driver going past it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"
#include "platform/memory.h"

namespace agp_test {
namespace {

using ::testing::HasSubstr;

// Feeds the simulated command engine and DMA channel input they must refuse, and checks the text
// of the fault they record. Each test turns fault reporting off before it provokes the fault, then
// reads the recorded list itself. Three of them go through the command ring, where a request, a
// copy and a release hand words to the engine; the last programs the DMA registers directly. The
// first also clears the list and sends a good run, to show that the engine carries on.
TEST(EngineFault, BadHeaderIsReportedAndLaterRunsStillExecute) {
    CommandBoard board(CHIP_RK70);
    CmdManager* m = board.Create();
    board.Regulator().Faults().SetReportFaults(false);
    // An empty host-data run followed by a word that is no header at all.
    DWORD* p = cmRequestBuffer(m, 0xFE010000, 32, 1);
    ASSERT_NE(p, nullptr);
    // Eight words fill the 32 bytes requested. The first four form a complete run, so the next
    // header is looked for at word 4, and 0x12345678 is the word the fault names.
    const DWORD garbage[] = {0xFE010000, 0, 0, 0xCC000000, 0x12345678, 1, 2, 3};
    std::memcpy(p, garbage, sizeof garbage);
    cmReleaseBuffer(m, sizeof garbage, 1);

    ASSERT_EQ(board.Regulator().Faults().Faults().size(), 1u);
    EXPECT_THAT(board.Regulator().Faults().Faults()[0], HasSubstr("not a run header: word 0x12345678"));
    EXPECT_TRUE(board.Regulator().AtPause());
    board.Regulator().Faults().ClearFaults();
    WriteRegisterRun(m, {{0x1000, 0x44}});
    EXPECT_EQ(board.Peek(0x1000), 0x44u);
    EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
}

TEST(EngineFault, FetchThroughDisabledGartIsReported) {
    CommandBoard board(CHIP_RK80);
    CmdManager* m = board.Create();
    board.Regulator().Faults().SetReportFaults(false);
    // Clears bit 7, the table enable, and keeps the other bits. It has to follow Create, which
    // sets the table up and turns it on.
    board.Board().Vga().Sequencer().Set(0x6C, board.Board().SR(0x6C) & 0x7F);
    WriteRegisterRun(m, {{0x1000, 0x45}});
    ASSERT_FALSE(board.Regulator().Faults().Faults().empty());
    EXPECT_THAT(board.Regulator().Faults().Faults()[0], HasSubstr("is not mapped"));
    // The run was never fetched, so its register write did not happen.
    EXPECT_EQ(board.Peek(0x1000), 0u);
}

TEST(EngineFault, FenceOutsideAllocatedMemoryIsReported) {
    CommandBoard board(CHIP_RK60);
    CmdManager* m = board.Create();
    board.Regulator().Faults().SetReportFaults(false);
    // A regulator fence stream aimed at an address nothing was allocated at.
    DWORD* p = cmRequestBuffer(m, 0xFE020000, 32, 1);
    ASSERT_NE(p, nullptr);
    const DWORD fence[] = {0xFE020420, 0x41C, 0x00110000, 0xCC000000,
                           0x04000030, 0x05000000, 0x06000001, 0x07340000};
    std::memcpy(p, fence, sizeof fence);
    cmReleaseBuffer(m, sizeof fence, 1);
    ASSERT_EQ(board.Regulator().Faults().Faults().size(), 1u);
    EXPECT_THAT(board.Regulator().Faults().Faults()[0], HasSubstr("fence write to 0x30000000"));
}

TEST(EngineFault, MalformedDmaDescriptorIsReported) {
    CommandBoard board(CHIP_RK70);
    board.Dma().Faults().SetReportFaults(false);
    ULONG physical = 0;
    auto* chain = static_cast<DWORD*>(AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &physical));
    // Zeroing the page leaves word 5, set next, as the only nonzero word the channel can find in
    // the chain.
    std::memset(chain, 0, 4096);
    chain[5] = 2;  // last, but the end word is missing
    // The registers are written by hand because dmaTransferChained builds its own descriptors and
    // could not be given a broken one.
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0xE04), 1);
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0xE08), 3);
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0xE54), physical);
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0xE58), 0x000F0000);
    // Written last, once the chain address is in place; the fault is expected as soon as this
    // write returns, with no wait in between.
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0xE0C), 3);
    ASSERT_EQ(board.Dma().Faults().Faults().size(), 1u);
    EXPECT_THAT(board.Dma().Faults().Faults()[0], HasSubstr("malformed descriptor"));
    FreePhysMem(chain);
}

}  // namespace
}  // namespace agp_test
