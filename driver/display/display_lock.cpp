#include "driver/display/display_lock.h"

#include "platform/threads.h"

namespace {

// Initialised on first use; C++ makes that first use safe from any thread.
CRITICAL_SECTION& Lock() {
    static struct Section {
        Section() { InitializeCriticalSection(&cs); }
        CRITICAL_SECTION cs;
    } section;
    return section.cs;
}

}  // namespace

DisplayEngineLock::DisplayEngineLock() {
    EnterCriticalSection(&Lock());
}

DisplayEngineLock::~DisplayEngineLock() {
    LeaveCriticalSection(&Lock());
}

DisplayEngineTryLock::DisplayEngineTryLock() : acquired_(TryEnterCriticalSection(&Lock()) != FALSE) {}

DisplayEngineTryLock::~DisplayEngineTryLock() {
    if (acquired_) LeaveCriticalSection(&Lock());
}
