// Register and port access on the simulated chip: the indexed-read echo check,
// masked and table writes, and the status polls before a blit.
#include <gtest/gtest.h>

#include "driver/core/register_access.h"
#include "driver/display/output_manager.h"
#include "driver/display/tests/display_board.h"

namespace {

using display_test::DisplayBoard;

class RegisterAccess : public testing::Test {
protected:
    DisplayBoard board{display_test::RK80};

    // Byte writes of the CRTC index port (window offset 0x8000 + 0x3D4) since the log was cleared.
    size_t CrtcIndexWrites() {
        size_t n = 0;
        for (const auto& w : board.Board().Mmio().Log().Entries())
            if (w.offset == 0x83D4 && w.width == 1) ++n;
        return n;
    }
};

TEST_F(RegisterAccess, IndexedReadRetriesUntilTheIndexEchoes) {
    struct Case {
        unsigned brokenReads;
        BYTE result;
        size_t indexWrites;
    };
    // 20 tries: a read whose echo fails 19 times still succeeds; 20 failures give 0.
    const Case cases[] = {{0, 0x5A, 1}, {1, 0x5A, 2}, {19, 0x5A, 20}, {20, 0x00, 20}};
    for (const Case& c : cases) {
        board.Cr().Set(0x34, 0x5A);
        board.Cr().BreakEcho(c.brokenReads);
        board.Board().Mmio().Log().Clear();
        EXPECT_EQ(ReadReg(0x34), c.result) << c.brokenReads << " broken echoes";
        EXPECT_EQ(CrtcIndexWrites(), c.indexWrites) << c.brokenReads << " broken echoes";
    }
}

TEST_F(RegisterAccess, GivingUpLeavesLaterReadsWorking) {
    board.Sr().Set(0x51, 0x77);
    board.Sr().BreakEcho(25);
    EXPECT_EQ(ReadReg(0x151), 0x00);
    EXPECT_EQ(ReadReg(0x151), 0x77);  // the last five broken echoes are retried away
}

TEST_F(RegisterAccess, IndexedWriteIsOneWordAtTheIndexPort) {
    board.Board().Mmio().Log().Clear();
    WriteReg(0x133, 0xA5);
    const auto log = board.Board().Mmio().Log().Entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (sim::RegisterWrite{0x83C4, 2, 0xA533}));
    EXPECT_EQ(board.Board().SR(0x33), 0xA5);
    EXPECT_EQ(board.Board().CR(0x33), 0x00);
}

TEST_F(RegisterAccess, MaskedWriteTouchesOnlyItsBits) {
    struct Case {
        BYTE old, value, mask, result;
    };
    const Case cases[] = {
        {0xC3, 0x00, 0x00, 0xC3},  // mask 0 writes the register back unchanged
        {0xC3, 0x5A, 0xFF, 0x5A},  // mask 0xFF writes the value
        {0xC3, 0x3C, 0x0F, 0xCC},
        {0x00, 0xFF, 0x81, 0x81},
    };
    for (const Case& c : cases) {
        board.Cr().Set(0x6A, c.old);
        board.Sr().Set(0x6A, static_cast<BYTE>(~c.old));
        WriteRegMask(0x6A, c.value, c.mask);
        EXPECT_EQ(board.Board().CR(0x6A), c.result) << std::hex << int(c.old) << " " << int(c.mask);
        EXPECT_EQ(board.Board().SR(0x6A), static_cast<BYTE>(~c.old));  // the other file is untouched
    }
}

TEST_F(RegisterAccess, RegisterTableRowsChooseTheirFileByTheHighByte) {
    board.Cr().Set(0x33, 0xF0);
    board.Sr().Set(0x51, 0x0F);
    board.Sr().Set(0x52, 0xFF);
    board.Cr().Set(0x52, 0xAA);
    const RegisterTableRow rows[] = {
        {0x0033, 0x0F, 0x05},  // CR33
        {0x0151, 0xF0, 0xA0},  // SR51
        {0x0252, 0x0F, 0x00},  // high byte 2: keeps the sequencer of the row before
        {0x0013, 0xFF, 0x42},
    };
    ApplyRegisterTable(rows, 4);
    EXPECT_EQ(board.Board().CR(0x33), 0xF5);
    EXPECT_EQ(board.Board().SR(0x51), 0xAF);
    EXPECT_EQ(board.Board().SR(0x52), 0xF0);
    EXPECT_EQ(board.Board().CR(0x52), 0xAA);
    EXPECT_EQ(board.Board().CR(0x13), 0x42);

    // A count short of the table applies only the rows it counts.
    board.Cr().Set(0x13, 0x00);
    ApplyRegisterTable(rows, 3);
    EXPECT_EQ(board.Board().CR(0x13), 0x00);
}

TEST_F(RegisterAccess, EngineBusyBitsAreBitsZeroOneAndTheChipsMask) {
    EngineBusyMask = 0x10;
    EXPECT_EQ(EngineBusyBits(), 0u);
    board.Board().Engine().HoldBusy(0x10 | 0x80, 2);
    EXPECT_EQ(EngineBusyBits(), 0x10u);  // 0x80 is not this chip's busy bit
    EXPECT_EQ(EngineBusyBits(), 0x10u);
    EXPECT_EQ(EngineBusyBits(), 0u);
    board.Board().Engine().HoldBusy(0x3, 1);
    EXPECT_EQ(EngineBusyBits(), 0x3u);
    EXPECT_EQ(EngineBusyBits(), 0u);
}

TEST_F(RegisterAccess, EngineIdleWaitSpinsUntilTheEngineClears) {
    EngineBusyMask = 0x80;
    board.Board().Engine().HoldBusy(0x80, 1000);
    const unsigned before = board.Board().Engine().Reads();
    while (EngineBusyBits()) {
    }
    EXPECT_EQ(board.Board().Engine().Reads() - before, 1001u);
}

class BlitterIdle : public RegisterAccess {
protected:
    void TearDown() override {
        ActiveDevices = 0;
        PrimaryOnIGA1 = 1;
    }
    // One more read of 0x204: still set while the wait left reads of the hold.
    bool PrimaryStillHeld() {
        return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + 0x204)) & 0x2;
    }
};

TEST_F(BlitterIdle, PrimaryOnIga1WaitsForDisplayStatusOnly) {
    ActiveDevices = 0x1;
    PrimaryOnIGA1 = 1;
    board.Board().Display().HoldFlipPending(500);
    board.Decode().HoldSecondaryBusy(3);
    WaitBlitterIdle();
    EXPECT_FALSE(PrimaryStillHeld());
    EXPECT_EQ(board.Decode().SecondaryBusyReadsLeft(), 3u);  // CR61 never looked at
}

TEST_F(BlitterIdle, PrimaryOnIga2WaitsForCr61Only) {
    ActiveDevices = 0x2;
    PrimaryOnIGA1 = 0;
    board.Board().Display().HoldFlipPending(3);
    board.Decode().HoldSecondaryBusy(500);
    WaitBlitterIdle();
    EXPECT_EQ(board.Decode().SecondaryBusyReadsLeft(), 0u);
    EXPECT_TRUE(PrimaryStillHeld());  // 0x204 never looked at
}

TEST_F(BlitterIdle, SeveralOutputsWaitForBothPipes) {
    ActiveDevices = 0x2 | 0x100;
    PrimaryOnIGA1 = 0;
    board.Board().Display().HoldFlipPending(200);
    board.Decode().HoldSecondaryBusy(300);
    WaitBlitterIdle();
    EXPECT_FALSE(PrimaryStillHeld());
    EXPECT_EQ(board.Decode().SecondaryBusyReadsLeft(), 0u);
}

TEST_F(RegisterAccess, PortAccessesReachThePortImage) {
    WritePortByte(0x3C2, 0x67);
    EXPECT_EQ(board.Board().Misc(), 0x67);
    EXPECT_EQ(ReadPortByte(0x3CC), 0x67);
    WritePortWord(0x3D4, 0x1234);
    EXPECT_EQ(board.Board().CR(0x34), 0x12);
    EXPECT_EQ(ReadPortWord(0x3D4), 0x1234);
    board.Board().Mmio().Log().Clear();
    WriteIndexedPort(0x3CE, 0x06, 0x05);
    EXPECT_EQ(board.Board().GR(0x06), 0x05);
    EXPECT_EQ(board.Board().Mmio().Log().Entries().at(0), (sim::RegisterWrite{0x83CE, 2, 0x0506}));
}

}  // namespace
