// The request/release protocol: the lock rule, two-phase runs, and the
// requests and releases the manager refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"
#include "platform/threads.h"

namespace agp_test {
namespace {

using ::testing::ElementsAre;

class Protocol : public ::testing::Test {
protected:
    Protocol() : board_(CHIP_RK70), m_(board_.Create()) {}

    DWORD Depth() const { return platform::CriticalSectionDepth(m_->lock); }
    DWORD Owner() const { return platform::CriticalSectionOwner(m_->lock); }

    // The set-up run of a host-data transfer: registers, closed without flush.
    void SetUpRun(DWORD bound) {
        DWORD* p = cmRequestBuffer(m_, 0xFE000000, bound, 1);
        ASSERT_NE(p, nullptr);
        p[0] = 0x1000;
        p[1] = 0x5E;
        cmReleaseBuffer(m_, 8, 0);
    }

    // One FE01 run of `words` words, released with flush.
    void DataRun(DWORD words, DWORD first) {
        const DWORD bytes = 16 + 4 * ((words + 3) & ~3u);
        DWORD* p = cmRequestBuffer(m_, 0xFE010000, bytes, 0);
        ASSERT_NE(p, nullptr);
        DWORD* q = p;
        *q++ = 0xFE010000;
        *q++ = words;
        *q++ = 0;
        *q++ = 0xCC000000;
        for (DWORD i = 0; i < words; ++i) *q++ = first + i;
        while ((q - p) % 4) *q++ = 0xCC000000;
        cmReleaseBuffer(m_, bytes, 1);
    }

    CommandBoard board_;
    CmdManager* m_;
};

TEST_F(Protocol, TwoPhaseRunReachesEngineWithOneKickAndOneLockHold) {
    const unsigned kicks = board_.Regulator().Kicks();
    SetUpRun(64 + 16 + 16);
    // Held once by this thread, nothing handed over yet.
    EXPECT_EQ(Owner(), GetCurrentThreadId());
    EXPECT_EQ(Depth(), 1u);
    EXPECT_EQ(board_.Peek(0x1000), 0u);
    BYTE* const behindSetUp = m_->ring.writePointer;

    DWORD* p = cmRequestBuffer(m_, 0xFE010000, 32, 0);
    ASSERT_EQ(reinterpret_cast<BYTE*>(p), behindSetUp);
    const DWORD data[] = {0xFE010000, 2, 0, 0xCC000000, 0xAB, 0xCD, 0xCC000000, 0xCC000000};
    std::memcpy(p, data, sizeof data);
    cmReleaseBuffer(m_, sizeof data, 1);

    EXPECT_EQ(board_.Regulator().Kicks(), kicks + 1);
    EXPECT_EQ(board_.Peek(0x1000), 0x5Eu);
    EXPECT_THAT(board_.Writes(0x200000), ElementsAre(0xAB));
    EXPECT_THAT(board_.Writes(0x200004), ElementsAre(0xCD));
    EXPECT_EQ(Depth(), 0u);
}

// A data run that finds too little room behind its set-up run gets at least
// what it asked for, after the set-up run went ahead.
TEST_F(Protocol, DataRunThatWaitsGetsItsWholeNeed) {
    SetUpRun(8);
    const DWORD words = 0x60000;  // 1.5 MB of host data, more than the 1 MB a wait used to give
    DataRun(words, 0x1000000);
    EXPECT_EQ(board_.Peek(0x1000), 0x5Eu);
    EXPECT_THAT(board_.Writes(0x200000), ElementsAre(0x1000000u));
    EXPECT_THAT(board_.Writes(0x200000 + 4 * (words - 1)), ElementsAre(0x1000000u + words - 1));
    EXPECT_TRUE(board_.Regulator().Faults().Faults().empty());
    EXPECT_EQ(Depth(), 0u);
}

TEST_F(Protocol, RequestLargerThanTheRingIsRefused) {
    BYTE* const before = m_->ring.writePointer;
    const unsigned kicks = board_.Regulator().Kicks();
    platform::testing::ExpectDebugBreak expect;
    EXPECT_EQ(cmRequestBuffer(m_, 0xFE040DA0, 0x800000, 1), nullptr);
    EXPECT_EQ(cmRequestBuffer(m_, 0xFE000000, 0xFFFFFFF0, 1), nullptr);
    EXPECT_EQ(expect.Count(), 2u);
    EXPECT_EQ(m_->ring.writePointer, before);
    EXPECT_EQ(board_.Regulator().Kicks(), kicks);
    EXPECT_EQ(Depth(), 0u);
    WriteRegisterRun(m_, {{0x1010, 3}});
    EXPECT_EQ(board_.Peek(0x1010), 3u);
}

TEST_F(Protocol, ReleaseWithoutRequestIsRefused) {
    const unsigned kicks = board_.Regulator().Kicks();
    BYTE* const before = m_->ring.writePointer;
    platform::testing::ExpectDebugBreak expect;
    cmReleaseBuffer(m_, 16, 1);
    cmReleaseBuffer(m_, 16, 0);
    EXPECT_EQ(expect.Count(), 2u);
    EXPECT_EQ(m_->ring.writePointer, before);
    EXPECT_EQ(board_.Regulator().Kicks(), kicks);
    EXPECT_EQ(Depth(), 0u);
}

TEST_F(Protocol, SecondRequestWhileOpenIsRefusedAndFirstRunStillCloses) {
    DWORD* p = cmRequestBuffer(m_, 0xFE000000, 8, 1);
    ASSERT_NE(p, nullptr);
    {
        platform::testing::ExpectDebugBreak expect;
        EXPECT_EQ(cmRequestBuffer(m_, 0xFE000000, 8, 1), nullptr);
        EXPECT_EQ(cmRequestBuffer(m_, 0xFE010000, 8, 0), nullptr);
        EXPECT_EQ(expect.Count(), 2u);
    }
    EXPECT_EQ(Depth(), 1u);
    p[0] = 0x1000;
    p[1] = 0x99;
    cmReleaseBuffer(m_, 8, 1);
    EXPECT_EQ(board_.Peek(0x1000), 0x99u);
    EXPECT_EQ(Depth(), 0u);
}

TEST_F(Protocol, SecondRequestWhileSetUpRunIsOpenLeavesItsLockHeldOnce) {
    DWORD* p = cmRequestBuffer(m_, 0xFE000000, 64, 1);
    ASSERT_NE(p, nullptr);
    {
        platform::testing::ExpectDebugBreak expect;
        EXPECT_EQ(cmRequestBuffer(m_, 0xFE000000, 8, 1), nullptr);
        EXPECT_EQ(expect.Count(), 1u);
    }
    p[0] = 0x1000;
    p[1] = 0x5E;
    cmReleaseBuffer(m_, 8, 0);
    EXPECT_EQ(Depth(), 1u);
    DataRun(1, 0x42);
    EXPECT_EQ(board_.Peek(0x1000), 0x5Eu);
    EXPECT_THAT(board_.Writes(0x200000), ElementsAre(0x42));
    EXPECT_EQ(Depth(), 0u);
}

TEST_F(Protocol, RequestWithoutLockOutsideASequenceIsRefused) {
    platform::testing::ExpectDebugBreak expect;
    EXPECT_EQ(cmRequestBuffer(m_, 0xFE010000, 32, 0), nullptr);
    EXPECT_EQ(expect.Count(), 1u);
    EXPECT_EQ(Owner(), 0u);
}

// A run released with more bytes than the ring guaranteed is dropped with the
// checked build's report, never reaches the engine, and the lock is free.
TEST_F(Protocol, OverrunWithFlushDropsTheRun) {
    const unsigned kicks = board_.Regulator().Kicks();
    BYTE* const before = m_->ring.writePointer;
    DWORD* p = cmRequestBuffer(m_, 0xFE000000, 8, 1);
    ASSERT_NE(p, nullptr);
    p[0] = 0x1000;
    p[1] = 0x77;
    platform::testing::ExpectDebugBreak expect;
    cmReleaseBuffer(m_, m_->ring.freeBytes + 8, 1);
    ASSERT_EQ(expect.Count(), 1u);
    EXPECT_NE(expect.Reasons()[0].find("driver\\agp\\cm at line 363"), std::string::npos);
    EXPECT_EQ(board_.Regulator().Kicks(), kicks);
    EXPECT_EQ(m_->ring.writePointer, before);
    EXPECT_EQ(Depth(), 0u);
    WriteRegisterRun(m_, {{0x1010, 4}});
    EXPECT_EQ(board_.Peek(0x1000), 0u);
    EXPECT_EQ(board_.Peek(0x1010), 4u);
}

// An overrun inside a two-phase sequence drops the whole sequence: the set-up
// run never reaches the engine without its data, the data request is refused,
// and the caller's closing release leaves the lock exactly once.
TEST_F(Protocol, OverrunWithoutFlushDropsTheWholeSequence) {
    BYTE* const before = m_->ring.writePointer;
    SetUpRun(64);
    DWORD* p = cmRequestBuffer(m_, 0xFE010000, 32, 0);  // the sequence's first data run
    ASSERT_NE(p, nullptr);
    platform::testing::ExpectDebugBreak expect;
    cmReleaseBuffer(m_, m_->ring.freeBytes + 8, 0);
    ASSERT_EQ(expect.Count(), 1u);
    EXPECT_NE(expect.Reasons()[0].find("driver\\agp\\cm at line 388"), std::string::npos);
    EXPECT_EQ(Depth(), 1u);
    EXPECT_EQ(cmRequestBuffer(m_, 0xFE010000, 32, 0), nullptr);
    cmReleaseBuffer(m_, 0, 1);
    EXPECT_EQ(expect.Count(), 1u);
    EXPECT_EQ(Depth(), 0u);
    EXPECT_EQ(m_->ring.writePointer, before);

    WriteRegisterRun(m_, {{0x1010, 5}});
    EXPECT_EQ(board_.Peek(0x1010), 5u);
    EXPECT_EQ(board_.Peek(0x1000), 0u);  // the dropped set-up run never ran
    EXPECT_TRUE(board_.Regulator().Faults().Faults().empty());
}

TEST_F(Protocol, AbandonedEmptyRunDropsPendingSetUpAndLeavesLock) {
    BYTE* const before = m_->ring.writePointer;
    SetUpRun(64);
    ASSERT_NE(cmRequestBuffer(m_, 0xFE010000, 32, 0), nullptr);
    cmReleaseBuffer(m_, 0, 0);
    EXPECT_EQ(Depth(), 0u);
    EXPECT_EQ(m_->ring.writePointer, before);
    WriteRegisterRun(m_, {{0x1010, 6}});
    EXPECT_EQ(board_.Peek(0x1000), 0u);
    EXPECT_EQ(board_.Peek(0x1010), 6u);
}

// Two threads submitting at once: every run executes whole, none interleaved.
TEST_F(Protocol, RunsOfTwoThreadsNeverInterleave) {
    struct Work {
        CmdManager* m;
        DWORD offset;
    };
    auto submit = [](LPVOID parameter) -> DWORD {
        auto* work = static_cast<Work*>(parameter);
        for (DWORD i = 1; i <= 500; ++i) {
            DWORD* p = cmRequestBuffer(work->m, 0xFE000000, 16, 1);
            if (!p) return 1;
            p[0] = work->offset;
            p[1] = i;
            p[2] = work->offset + 4;
            p[3] = i;
            cmReleaseBuffer(work->m, 16, 1);
        }
        return 0;
    };
    Work a{m_, 0x1100}, b{m_, 0x1180};
    HANDLE threads[] = {CreateThread(nullptr, 0, submit, &a, 0, nullptr),
                        CreateThread(nullptr, 0, submit, &b, 0, nullptr)};
    for (HANDLE thread : threads) {
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(thread);
    }
    // Each run's two writes are adjacent in the engine's write log.
    const auto log = board_.Board().Mmio().Log().Entries();
    std::vector<DWORD> seenA, seenB;
    for (size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].offset == 0x1100 || log[i].offset == 0x1180) {
            ASSERT_EQ(log[i + 1].offset, log[i].offset + 4) << "at log entry " << i;
            ASSERT_EQ(log[i + 1].value, log[i].value);
            (log[i].offset == 0x1100 ? seenA : seenB).push_back(log[i].value);
        }
    }
    ASSERT_EQ(seenA.size(), 500u);
    ASSERT_EQ(seenB.size(), 500u);
    for (DWORD i = 0; i < 500; ++i) {
        EXPECT_EQ(seenA[i], i + 1);
        EXPECT_EQ(seenB[i], i + 1);
    }
}

}  // namespace
}  // namespace agp_test
