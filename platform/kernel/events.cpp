// Kernel events, manual and auto reset, optionally named.
#include <map>

#include "platform/error.h"
#include "platform/kernel/objects.h"
#include "platform/threads.h"

namespace {

// Provides events that a wait can observe through the Waitable interface, with set and reset going
// through one helper. State changes happen under the shared object lock, and setting an event
// wakes the waiters so they can look again. Named events are found through a table of weak
// references, so the table alone does not keep an event alive.
class EventObject : public platform::kernel::Waitable {
public:
    EventObject(bool manualReset, bool signalled) : manualReset(manualReset), signalled(signalled) {}
    bool IsSignalled() const override { return signalled; }
    void Satisfied() override {
        if (!manualReset) signalled = false;  // an auto-reset event releases one waiter
    }

    const bool manualReset;
    bool signalled;  // guarded by ObjectLock()
};

// Named events by name; guarded by ObjectLock().
std::map<std::u16string, std::weak_ptr<EventObject>>& NamedEvents() {
    static auto& names = *new std::map<std::u16string, std::weak_ptr<EventObject>>;
    return names;
}

bool Signal(HANDLE hEvent, bool on) {
    // The cast gives null both for an unknown handle and for an object that is not an event, so
    // both end as ERROR_INVALID_HANDLE.
    auto event = std::dynamic_pointer_cast<EventObject>(platform::kernel::FindHandle(hEvent));
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
    event->signalled = on;
    // Clearing an event cannot release a waiter, so only setting it notifies.
    if (on) platform::kernel::SignalChanged().notify_all();
    return true;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, const WCHAR* lpName) {
    std::shared_ptr<EventObject> event;
    bool existed = false;
    {
        std::lock_guard<std::mutex> guard(platform::kernel::ObjectLock());
        if (lpName != nullptr && lpName[0] != 0) {
            std::weak_ptr<EventObject>& slot = NamedEvents()[std::u16string(lpName)];
            // An expired entry locks to null and is replaced by a new event. A live one is shared
            // as it stands, and the caller's reset mode and initial state are ignored.
            event = slot.lock();
            existed = event != nullptr;
            if (!existed) {
                event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
                slot = event;
            }
        } else {
            event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
        }
    }
    HANDLE handle = platform::kernel::AddHandle(event);
    // Written on success too, because this is how a caller tells a new event from an opened one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE hEvent) { return Signal(hEvent, true) ? TRUE : FALSE; }

BOOL ResetEvent(HANDLE hEvent) { return Signal(hEvent, false) ? TRUE : FALSE; }
