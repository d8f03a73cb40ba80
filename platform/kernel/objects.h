// Inside the kernel stand-in: the handle table and the objects a thread can
// wait on. One lock guards every object's signal state, and one condition
// wakes every waiter when any of them changes; waits re-check their own set.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/types.h"

namespace platform::kernel {

class Waitable {
public:
    virtual ~Waitable() = default;
    // Both are called with ObjectLock() held.
    virtual bool IsSignalled() const = 0;
    // A wait that this object satisfied has returned (auto-reset events reset).
    virtual void Satisfied() {}
};

std::mutex& ObjectLock();
// Notify after changing any signal state, with ObjectLock() held.
std::condition_variable& SignalChanged();

// The handle table; each call takes ObjectLock() itself.
HANDLE AddHandle(std::shared_ptr<Waitable> object);
std::shared_ptr<Waitable> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

}  // namespace platform::kernel
