// Kernel threads on host threads, with the board's priorities recorded per
// thread.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/kernel/objects.h"
#include "platform/threads.h"

namespace {

struct ThreadInfo {
    DWORD id;
    std::atomic<int> priority{CE_THREAD_PRIO_256_NORMAL};
};

std::atomic<DWORD> nextThreadId{0x100};
std::atomic<unsigned> runningThreads{0};

std::shared_ptr<ThreadInfo> NewThreadInfo() {
    auto info = std::make_shared<ThreadInfo>();
    info->id = nextThreadId.fetch_add(4);
    return info;
}

// The calling thread's record: set at start for threads made by CreateThread,
// made on first use for any other thread (such as the program's main thread).
thread_local std::shared_ptr<ThreadInfo> self;

ThreadInfo& Self() {
    if (self == nullptr) self = NewThreadInfo();
    return *self;
}

class ThreadObject : public platform::kernel::Waitable {
public:
    explicit ThreadObject(bool suspended) : info(NewThreadInfo()), suspended(suspended) {}
    bool IsSignalled() const override { return ended; }

    std::shared_ptr<ThreadInfo> info;
    // Guarded by ObjectLock().
    bool suspended;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

std::shared_ptr<ThreadObject> FindThread(HANDLE h) {
    return std::dynamic_pointer_cast<ThreadObject>(platform::kernel::FindHandle(h));
}

// The record behind a handle, the pseudo-handle included.
std::shared_ptr<ThreadInfo> FindThreadInfo(HANDLE h) {
    if (h == GetCurrentThread()) {
        Self();
        return self;
    }
    std::shared_ptr<ThreadObject> thread = FindThread(h);
    return thread == nullptr ? nullptr : thread->info;
}

void RunThread(std::shared_ptr<ThreadObject> thread, LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
    self = thread->info;
    {
        std::unique_lock<std::mutex> lock(platform::kernel::ObjectLock());
        platform::kernel::SignalChanged().wait(lock, [&] { return !thread->suspended; });
    }
    DWORD result = routine(parameter);
    std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
    thread->ended = true;
    thread->exitCode = result;
    runningThreads.fetch_sub(1);
    platform::kernel::SignalChanged().notify_all();
}

// Host threads are kept joinable. A thread whose routine has returned still
// runs its thread-local destructors (the test framework's among them) after
// its handle is signalled; joining it before the process ends lets them
// finish, so the leak check at exit never sees them half done. Threads that
// have not ended by then are left running, as the board's kernel would.
struct HostThreads {
    std::mutex lock;
    std::vector<std::pair<std::thread, std::shared_ptr<ThreadObject>>> threads;
};

bool Ended(const ThreadObject& thread) {
    std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
    return thread.ended;
}

// Joins the threads whose routine has returned; with `all`, lets the others go.
void ReapHostThreads(HostThreads& host, bool all) {
    std::lock_guard<std::mutex> guard(host.lock);
    std::erase_if(host.threads, [&](auto& entry) {
        if (Ended(*entry.second)) {
            entry.first.join();
            return true;
        }
        if (all) entry.first.detach();
        return all;
    });
}

HostThreads& TheHostThreads() {
    static HostThreads& host = []() -> HostThreads& {
        auto* made = new HostThreads;  // outlives every static destructor
        std::atexit([] { ReapHostThreads(TheHostThreads(), true); });
        return *made;
    }();
    return host;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr || (dwCreationFlags & ~CREATE_SUSPENDED) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>((dwCreationFlags & CREATE_SUSPENDED) != 0);
    HostThreads& host = TheHostThreads();
    ReapHostThreads(host, false);
    runningThreads.fetch_add(1);
    try {
        std::thread started(RunThread, thread, lpStartAddress, lpParameter);
        std::lock_guard<std::mutex> guard(host.lock);
        host.threads.emplace_back(std::move(started), thread);
    } catch (...) {
        runningThreads.fetch_sub(1);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId != nullptr) *lpThreadId = thread->info->id;
    return platform::kernel::AddHandle(thread);
}

DWORD ResumeThread(HANDLE hThread) {
    std::shared_ptr<ThreadObject> thread = FindThread(hThread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
    DWORD previous = thread->suspended ? 1 : 0;
    thread->suspended = false;
    platform::kernel::SignalChanged().notify_all();
    return previous;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(65)); }

DWORD GetCurrentThreadId() { return Self().id; }

int CeGetThreadPriority(HANDLE hThread) {
    std::shared_ptr<ThreadInfo> info = FindThreadInfo(hThread);
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return info->priority.load();
}

BOOL CeSetThreadPriority(HANDLE hThread, int nPriority) {
    std::shared_ptr<ThreadInfo> info = FindThreadInfo(hThread);
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (nPriority < CE_THREAD_PRIO_256_HIGHEST || nPriority > CE_THREAD_PRIO_256_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->priority.store(nPriority);
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    std::shared_ptr<ThreadObject> thread = FindThread(hThread);
    if (thread == nullptr || lpExitCode == nullptr) {
        SetLastError(thread == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
    *lpExitCode = thread->exitCode;
    return TRUE;
}

namespace platform {

unsigned RunningThreadCount() { return runningThreads.load(); }

}  // namespace platform
