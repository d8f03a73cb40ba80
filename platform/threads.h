// Kernel threads, waits, events, critical sections and time.
//
// Threads are real host threads. Thread priorities follow the board's
// 0 (highest) .. 255 (lowest) scale and are recorded per thread only; every
// new thread starts at 251, the normal priority.
//
// The clock: the stand-in's time runs at real speed times a speed-up factor
// (platform::SetClockSpeedup, default 1). Sleep(n) sleeps n / factor real
// milliseconds, wait timeouts shrink the same way, and GetTickCount advances
// factor milliseconds for each real one. A driver's timeouts of seconds thus
// pass in milliseconds without touching the driver. Sleep(0) yields. The tick
// count starts at 0 when the process starts.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpParameter);

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 0x00000103;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

constexpr int CE_THREAD_PRIO_256_HIGHEST = 0;
constexpr int CE_THREAD_PRIO_256_NORMAL = 251;
constexpr int CE_THREAD_PRIO_256_IDLE = 255;

// Returns a handle to the new thread (close it with CloseHandle), or null with
// last error set. dwStackSize is advisory. CREATE_SUSPENDED holds the thread
// until ResumeThread. The thread's exit code is the routine's result.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, DWORD dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// Returns the previous suspend count (1 for a suspended thread, 0 otherwise),
// 0xFFFFFFFF for a bad handle.
DWORD ResumeThread(HANDLE hThread);

// The pseudo-handle of the calling thread: the value 65, valid only for the
// calling thread and never closed.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

// Priorities 0..255; a value outside fails with ERROR_INVALID_PARAMETER.
// CeGetThreadPriority returns 0x80000000 (THREAD_PRIORITY_ERROR_RETURN) for a
// bad handle.
constexpr int THREAD_PRIORITY_ERROR_RETURN = static_cast<int>(0x80000000u);
int CeGetThreadPriority(HANDLE hThread);
BOOL CeSetThreadPriority(HANDLE hThread, int nPriority);

// STILL_ACTIVE while the thread runs, then its routine's result.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// Waits on a thread (signalled when it has ended) or an event.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Waits until any of the objects is signalled; returns WAIT_OBJECT_0 + index of
// the first signalled one. As on the board, bWaitAll must be FALSE.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

BOOL CloseHandle(HANDLE hObject);

// Events: manual-reset ones stay signalled until ResetEvent; auto-reset ones
// release one waiter and reset. A named event is shared: creating it again
// returns a new handle to the same event with last error ERROR_ALREADY_EXISTS.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    const WCHAR* lpName);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                          const WCHAR* lpName) {
    return CreateEventW(lpEventAttributes, bManualReset, bInitialState, lpName);
}
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

void Sleep(DWORD dwMilliseconds);
DWORD GetTickCount();

// A critical section is recursive for its owner. The stand-in tracks the
// owner and the depth: leaving one the calling thread does not own, entering
// or leaving one that was never initialised, and deleting one another thread
// holds are platform faults (platform::ReportPlatformFault), and the call
// then does nothing.
struct CRITICAL_SECTION {
    void* impl;  // set by InitializeCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Atomic operations on 32-bit values shared between threads.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

namespace platform {

// The clock's speed-up (see the top of this file). A factor of 0 counts as 1.
// Changing it keeps the tick count continuous.
void SetClockSpeedup(uint32_t factor);
uint32_t ClockSpeedup();
// Moves the tick count forward at once (sleeping threads are not woken early).
void AdvanceTickCount(DWORD milliseconds);

// Board time: a mode for boards whose models run only when the board is
// advanced (the audio controller's streams). While it is on, GetTickCount
// reads the board's clock, which moves only through AdvanceBoardTime (N
// microseconds move it N / 1000 ms) and through Sleep(n), which moves it n ms
// and returns at once. Off (the default) the real-time clock with its
// speed-up serves as described at the top. Switching keeps the tick count
// continuous; AdvanceBoardTime does nothing while the mode is off. Wait
// timeouts stay on the real-time clock.
void SetBoardTimeMode(bool on);
bool BoardTimeMode();
void AdvanceBoardTime(uint64_t microseconds);
uint64_t BoardTimeMicroseconds();  // since the process started, in either mode

// The owner's thread id (0 when free) and the owner's entry depth.
DWORD CriticalSectionOwner(const CRITICAL_SECTION* cs);
DWORD CriticalSectionDepth(const CRITICAL_SECTION* cs);

// Threads created with CreateThread that have not ended yet.
unsigned RunningThreadCount();
// Thread and event handles not closed yet (for leak checks).
size_t OpenHandleCount();

}  // namespace platform
