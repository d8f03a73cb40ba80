// The kernel's handle table and waits on threads and events.
#include "platform/kernel/objects.h"

#include <chrono>
#include <map>
#include <vector>

#include "platform/error.h"
#include "platform/kernel/clock.h"
#include "platform/threads.h"

namespace platform::kernel {
namespace {

struct Table {
    std::mutex lock;
    std::condition_variable changed;
    // The table shares ownership of its objects. Removing a handle leaves the object alive while a
    // wait or another holder still has a reference.
    std::map<uintptr_t, std::shared_ptr<Waitable>> handles;
    // Values are never reused, so a stale handle cannot reach a newer object.
    uintptr_t next = 0x10000;
};

Table& Objects() {
    static Table& table = *new Table;  // outlives threads still running at exit
    return table;
}

}  // namespace

std::mutex& ObjectLock() { return Objects().lock; }

std::condition_variable& SignalChanged() { return Objects().changed; }

HANDLE AddHandle(std::shared_ptr<Waitable> object) {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    // Successive handles are 0x10000, 0x10004, 0x10008 and so on.
    t.next += 4;
    t.handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Returns an owning reference, so the caller can go on using the object after the lock is
// released, even if the handle is closed meanwhile. An unknown handle gives null.
std::shared_ptr<Waitable> FindHandle(HANDLE handle) {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.handles.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.handles.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

}  // namespace platform::kernel

size_t platform::OpenHandleCount() {
    platform::kernel::Table& t = platform::kernel::Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.handles.size();
}

using platform::kernel::Waitable;

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    // Waiting for all objects together is not supported and is refused like a bad count.
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr || bWaitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive for the whole wait, even when another thread closes
    // their handles.
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        // FindHandle takes ObjectLock() itself, so the lookups must be finished before this
        // function locks it below.
        std::shared_ptr<Waitable> object = platform::kernel::FindHandle(lpHandles[i]);
        if (object == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    // Fixed once before the loop, so wake-ups caused by other objects do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + platform::kernel::RealDuration(dwMilliseconds);
    std::unique_lock<std::mutex> lock(platform::kernel::ObjectLock());
    auto firstSignalled = [&]() -> DWORD {
        // The lowest index wins and only that object is told it was satisfied. If objects 1 and 2
        // are both signalled, the result is WAIT_OBJECT_0 + 1 and object 2 stays signalled for a
        // later wait.
        for (DWORD i = 0; i < nCount; ++i) {
            if (objects[i]->IsSignalled()) {
                objects[i]->Satisfied();
                return WAIT_OBJECT_0 + i;
            }
        }
        return WAIT_TIMEOUT;
    };
    // The condition is shared by the waiters on all objects, so waking up proves nothing about
    // this set and it is tested again. Testing before the first wait also lets a zero timeout act
    // as a poll.
    for (;;) {
        DWORD result = firstSignalled();
        if (result != WAIT_TIMEOUT) return result;
        if (dwMilliseconds == INFINITE) {
            platform::kernel::SignalChanged().wait(lock);
        } else if (platform::kernel::SignalChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
            return firstSignalled();  // an object may have been signalled as time ran out
        }
    }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
    if (hObject == GetCurrentThread()) return TRUE;  // the pseudo-handle is never closed
    // Only the table's reference is dropped here, so a wait already running on the object carries
    // on.
    if (!platform::kernel::RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
