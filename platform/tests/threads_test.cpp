// Threads, priorities, events, critical sections and the clock.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/error.h"
#include "platform/testing/expect_break.h"
#include "platform/threads.h"

namespace {

using Clock = std::chrono::steady_clock;

// A bound for waits on real threads in these tests (platform milliseconds at
// the default speed).
constexpr DWORD kBound = 10000;

// Hands the number carried in the pointer back as the exit code, so a caller can tell that its
// parameter arrived.
DWORD ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

TEST(Threads, ExitCodeIsStillActiveUntilTheRoutineReturnsItsResult) {
    // Manual-reset and unsignalled: it holds the thread inside its routine until the test opens
    // it.
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A thread routine is a plain function pointer, so its lambda cannot capture and gets its
    // state through the parameter. The struct must outlive the thread's use of it.
    struct Args {
        HANDLE gate;
    } args{gate};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            // A failed or timed-out wait returns 1, so 0x5A shows that the gate really opened.
            return WaitForSingleObject(static_cast<Args*>(p)->gate, kBound) == WAIT_OBJECT_0 ? 0x5A : 1;
        },
        &args, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A thread handle is signalled only when the thread ends, so this short wait has to time out
    // while the gate is shut.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(gate);
    ASSERT_EQ(WaitForSingleObject(thread, kBound), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0x5Au);
    EXPECT_TRUE(CloseHandle(thread));
    // The first close ended the handle's life, so closing it again and asking for the exit code
    // both have to fail.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    CloseHandle(gate);
}

TEST(Threads, ASuspendedThreadRunsOnlyAfterResume) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(7), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The routine would return at once if it ran, so a timeout here means that it has not started.
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    // The result is the suspend count before the call, which is 1 for a thread created suspended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, kBound), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}

// The driver's idiom: give a new thread the creator's priority, read through
// the current-thread pseudo-handle.
TEST(Threads, PrioritiesAreKeptPerThreadAndReadThroughThePseudoHandle) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetCurrentThread()), 65u);
    // Kept so that the last line can restore it; the priority belongs to the thread running the
    // tests and would carry over into later ones.
    const int original = CeGetThreadPriority(GetCurrentThread());
    ASSERT_TRUE(CeSetThreadPriority(GetCurrentThread(), 130));

    // Static, so the lambda can reach it without a capture. The -1 set next lies outside 0 to 255
    // and cannot pass for a priority that was read.
    static std::atomic<int> seenInside;
    seenInside = -1;
    // Created suspended so that the priority is in place before the routine reads it.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            seenInside = CeGetThreadPriority(GetCurrentThread());
            return 0;
        },
        nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(CeGetThreadPriority(thread), CE_THREAD_PRIO_256_NORMAL);  // not inherited
    EXPECT_TRUE(CeSetThreadPriority(thread, CeGetThreadPriority(GetCurrentThread())));
    ResumeThread(thread);
    ASSERT_EQ(WaitForSingleObject(thread, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(seenInside.load(), 130);
    EXPECT_EQ(CeGetThreadPriority(GetCurrentThread()), 130);

    // 256 is the first value above the range. The refusal must also set the last error.
    EXPECT_FALSE(CeSetThreadPriority(thread, 256));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(thread);
    EXPECT_EQ(CeGetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
    CeSetThreadPriority(GetCurrentThread(), original);
}

TEST(Events, AutoResetReleasesOneWaitManualResetStaysSignalled) {
    HANDLE autoReset = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // This wait succeeds on the initial signal and uses it up, so the same wait straight after it
    // times out.
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // At this point manual is reset and autoReset is about to be set, so the expected index is 1.
    // That wait consumes the signal as well, and the repeat times out.
    HANDLE both[] = {manual, autoReset};
    SetEvent(autoReset);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);  // the board has no wait-all
    CloseHandle(autoReset);
    CloseHandle(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

TEST(Events, ANamedEventIsSharedBetweenItsCreators) {
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, u"SonoriaInterrupt");
    // A successful first creation must also set the last error; otherwise a stale value could look
    // like ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateEvent(nullptr, TRUE, FALSE, u"SonoriaInterrupt");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);
    // Set through one handle and seen through the other: two handles, one event. Each handle needs
    // its own close.
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Events, ASetFromAnotherThreadWakesTheWaiter) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE setter = CreateThread(
        nullptr, 0,
        [](LPVOID e) -> DWORD {
            // Gives the main thread time to start waiting. If the set still came first, the event
            // would stay signalled and the wait would succeed anyway.
            Sleep(20);
            SetEvent(static_cast<HANDLE>(e));
            return 0;
        },
        event, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, kBound), WAIT_OBJECT_0);
    // Lets the setter finish before the event it uses is closed.
    WaitForSingleObject(setter, kBound);
    CloseHandle(setter);
    CloseHandle(event);
}

TEST(CriticalSection, IsRecursiveForItsOwnerAndTracksDepth) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EXPECT_EQ(platform::CriticalSectionOwner(&cs), 0u);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_EQ(platform::CriticalSectionOwner(&cs), GetCurrentThreadId());
    EXPECT_EQ(platform::CriticalSectionDepth(&cs), 2u);
    // Two entries need two leaves: after this one the depth is 1 and the caller still owns the
    // section.
    LeaveCriticalSection(&cs);
    EXPECT_EQ(platform::CriticalSectionOwner(&cs), GetCurrentThreadId());
    LeaveCriticalSection(&cs);
    EXPECT_EQ(platform::CriticalSectionOwner(&cs), 0u);
    EXPECT_EQ(platform::CriticalSectionDepth(&cs), 0u);
    DeleteCriticalSection(&cs);
}

// Two threads add to one counter without atomics; only the lock keeps the sum.
TEST(CriticalSection, ExcludesOtherThreadsWhileHeld) {
    struct Shared {
        CRITICAL_SECTION cs;
        long counter = 0;
    };
    static Shared shared;
    // The object is static, so a repeated run in the same process would otherwise start from the
    // old sum.
    shared.counter = 0;
    InitializeCriticalSection(&shared.cs);
    auto add = [](LPVOID) -> DWORD {
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&shared.cs);
            long v = shared.counter;
            // Yields now and then between the read and the write while holding the lock. Without
            // exclusion both threads could read 5 and both write 6, losing one addition.
            if (i % 1000 == 0) Sleep(0);
            shared.counter = v + 1;
            LeaveCriticalSection(&shared.cs);
        }
        return 0;
    };
    HANDLE a = CreateThread(nullptr, 0, add, nullptr, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, add, nullptr, 0, nullptr);
    // Both threads must have ended before counter is read without the lock.
    EXPECT_EQ(WaitForSingleObject(a, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(shared.counter, 40000);
    CloseHandle(a);
    CloseHandle(b);
    DeleteCriticalSection(&shared.cs);
}

TEST(CriticalSection, ALeaveByANonOwnerFailsTheTestAndLeavesTheLockHeld) {
    // Static so that the lambda on the other thread can use it without a capture.
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    DWORD owner = GetCurrentThreadId();
    auto leave = [](LPVOID) -> DWORD {
        LeaveCriticalSection(&cs);
        return 0;
    };
    // The failure is reported on the second thread, which the plain form of this macro would not
    // intercept. It expects exactly one failure containing this text.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            HANDLE other = CreateThread(nullptr, 0, leave, nullptr, 0, nullptr);
            WaitForSingleObject(other, kBound);
            CloseHandle(other);
        },
        "LeaveCriticalSection: critical section not owned by the calling thread");
    // The refused leave must change nothing: same owner, depth still 1. The real owner can then
    // leave normally.
    EXPECT_EQ(platform::CriticalSectionOwner(&cs), owner);
    EXPECT_EQ(platform::CriticalSectionDepth(&cs), 1u);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, UseBeforeInitialisationIsAPlatformFault) {
    // The braces make impl null; without them it would hold an indeterminate pointer.
    CRITICAL_SECTION cs{};
    // Has to exist before the first faulty call, because it gathers the reasons compared at the
    // end.
    platform::testing::ExpectDebugBreak expect;
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    // A proper initialise and delete add no reason. The second delete finds the section
    // uninitialised again and gives the third one.
    InitializeCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(expect.Reasons(), (std::vector<std::string>{"EnterCriticalSection: critical section not initialised",
                                                          "LeaveCriticalSection: critical section not initialised",
                                                          "DeleteCriticalSection: critical section not initialised"}));
}

TEST(Clock, ASpeedUpShortensSleepsAndRunsTheTickCountFaster) {
    platform::SetClockSpeedup(1000);
    // The elapsed count is an unsigned difference, which stays right even if the tick count wraps
    // in between.
    DWORD startTicks = GetTickCount();
    auto startReal = Clock::now();
    // At factor 1000 this takes about 5 real milliseconds.
    Sleep(5000);
    auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startReal).count();
    DWORD elapsedTicks = GetTickCount() - startTicks;
    EXPECT_LT(realMs, 1000);
    EXPECT_GE(elapsedTicks, 5000u);
    // The limit is 105000 ticks, which leaves 100 real milliseconds of delay beyond the 5 of the
    // sleep.
    EXPECT_LT(elapsedTicks, 5000u + 1000u * 1000u / 10);  // within a generous scheduling delay
}

TEST(Clock, WaitTimeoutsShrinkWithTheSpeedUp) {
    platform::SetClockSpeedup(1000);
    // Nothing signals this event, so the timeout is the only way the wait can end as expected.
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD start = GetTickCount();
    auto startReal = Clock::now();
    // 1000 platform milliseconds are one real millisecond here, yet the tick count must still show
    // the full 1000.
    EXPECT_EQ(WaitForSingleObject(never, 1000), WAIT_TIMEOUT);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startReal).count(), 500);
    EXPECT_GE(GetTickCount() - start, 1000u);
    CloseHandle(never);
}

TEST(Clock, TheTickCountStaysContinuousAcrossSpeedChangesAndAdvances) {
    DWORD before = GetTickCount();
    platform::SetClockSpeedup(1000);
    platform::SetClockSpeedup(1);
    DWORD after = GetTickCount();
    EXPECT_GE(after, before);
    // At factor 1000, 1000 ticks are a single real millisecond, so the change itself must add no
    // jump.
    EXPECT_LT(after - before, 1000u);
    platform::AdvanceTickCount(20);
    // Only a lower bound, because real time goes on adding ticks beside the 20.
    EXPECT_GE(GetTickCount() - after, 20u);
    // Sleeps are divided by the factor, so 0 cannot be used as it stands and must read back as 1.
    platform::SetClockSpeedup(0);
    EXPECT_EQ(platform::ClockSpeedup(), 1u);
}

}  // namespace
