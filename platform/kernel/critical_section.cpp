// Critical sections: recursive for the owner, with the owner and depth
// tracked so that misuse shows as a platform fault instead of corrupting the
// lock.
#include <atomic>
#include <mutex>
#include <set>

#include "platform/debug.h"
#include "platform/threads.h"

namespace {

// Builds recursive critical sections on a plain std::mutex by remembering the owning thread and
// how often it has entered. Apart from initialisation, every call first looks the section up in a
// registry of live ones, and reports a platform fault and returns if it is not there. Only the
// outermost enter locks the mutex, and only the leave that matches it unlocks.
struct CriticalSectionImpl {
    std::mutex mutex;
    std::atomic<DWORD> owner{0};
    std::atomic<DWORD> depth{0};  // changed only by the owner
};

// Every live section, so that a section never initialised or already deleted
// is told from a good one.
struct LiveSections {
    std::mutex lock;
    std::set<const void*> impls;
};

LiveSections& Live() {
    static LiveSections& live = *new LiveSections;
    return live;
}

CriticalSectionImpl* Find(const CRITICAL_SECTION* cs, const char* operation) {
    CriticalSectionImpl* impl = nullptr;
    if (cs != nullptr) {
        LiveSections& live = Live();
        std::lock_guard<std::mutex> guard(live.lock);
        // The stored pointer is only compared with registered addresses, so a stale or garbage
        // value is not dereferenced here.
        if (live.impls.count(cs->impl) != 0) impl = static_cast<CriticalSectionImpl*>(cs->impl);
    }
    if (impl == nullptr) platform::ReportPlatformFault(std::string(operation) + ": critical section not initialised");
    return impl;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    auto* impl = new CriticalSectionImpl;
    LiveSections& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.impls.insert(impl);
    lpCriticalSection->impl = impl;
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    CriticalSectionImpl* impl = Find(lpCriticalSection, "DeleteCriticalSection");
    if (impl == nullptr) return;
    DWORD owner = impl->owner.load();
    if (owner != 0 && owner != GetCurrentThreadId()) {
        platform::ReportPlatformFault("DeleteCriticalSection: critical section held by another thread");
        return;
    }
    // Destroying a locked std::mutex is undefined behaviour. One unlock is enough at any depth,
    // because nested enters never lock it again.
    if (owner != 0) impl->mutex.unlock();
    {
        LiveSections& live = Live();
        std::lock_guard<std::mutex> guard(live.lock);
        live.impls.erase(impl);
    }
    lpCriticalSection->impl = nullptr;
    delete impl;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    CriticalSectionImpl* impl = Find(lpCriticalSection, "EnterCriticalSection");
    if (impl == nullptr) return;
    DWORD me = GetCurrentThreadId();
    // Only this thread stores its own id as owner, so a match proves that it already holds the
    // mutex. It must then skip the lock, since locking a std::mutex again from its owner is
    // undefined.
    if (impl->owner.load() != me) {
        impl->mutex.lock();
        impl->owner.store(me);
    }
    ++impl->depth;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    CriticalSectionImpl* impl = Find(lpCriticalSection, "TryEnterCriticalSection");
    if (impl == nullptr) return FALSE;
    DWORD me = GetCurrentThreadId();
    if (impl->owner.load() != me) {
        // FALSE here means the section is busy and raises no fault; the owner never gets this far
        // and always succeeds.
        if (!impl->mutex.try_lock()) return FALSE;
        impl->owner.store(me);
    }
    ++impl->depth;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    CriticalSectionImpl* impl = Find(lpCriticalSection, "LeaveCriticalSection");
    if (impl == nullptr) return;
    if (impl->owner.load() != GetCurrentThreadId()) {
        platform::ReportPlatformFault("LeaveCriticalSection: critical section not owned by the calling thread");
        return;
    }
    // After two enters the depth is 2: the first leave makes it 1 and keeps the lock, the second
    // makes it 0 and releases. The owner is cleared before the unlock, or the store could wipe out
    // the id of the next thread to enter.
    if (--impl->depth == 0) {
        impl->owner.store(0);
        impl->mutex.unlock();
    }
}

namespace platform {

// Returns 0 both for a free section and for an invalid one, though the invalid one also reports a
// fault. Without outside synchronisation the answer may be out of date at once.
DWORD CriticalSectionOwner(const CRITICAL_SECTION* cs) {
    CriticalSectionImpl* impl = Find(cs, "CriticalSectionOwner");
    return impl == nullptr ? 0 : impl->owner.load();
}

DWORD CriticalSectionDepth(const CRITICAL_SECTION* cs) {
    CriticalSectionImpl* impl = Find(cs, "CriticalSectionDepth");
    return impl == nullptr ? 0 : impl->depth.load();
}

}  // namespace platform
