// The event context, the entry points every client calls, and the RK20
// mechanism (one shared tag, the engine writes register 0xC04).
#include <new>

#include "driver/agp/cm.h"
#include "driver/agp/command_chips.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/hwm_event.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"
#include "platform/debug.h"

// Lets clients follow the engine's progress with tags: allocate one, issue it behind some work,
// then query whether the engine has passed it. hwmInitEvents picks the mechanism for the chip and
// stores its four routines in the context. The entry points check the manager, then the context
// and, where one is passed in, the tag, and call through those pointers. Shutdown frees the tags,
// so none may be used afterwards.
HwEventContext* HwEventContextInstance;

namespace {

// The lines the checked build reports for a call without an event context.
constexpr int NO_CONTEXT_ALLOC_LINE = 57;
constexpr int NO_CONTEXT_FREE_LINE = 68;
constexpr int NO_CONTEXT_ISSUE_LINE = 78;
constexpr int NO_CONTEXT_QUERY_LINE = 86;

constexpr DWORD LEGACY_ISSUE_BOUND = 80;
constexpr DWORD LEGACY_SEQUENCE_MASK = 0xFFFF;
constexpr DWORD LEGACY_DONE_DISTANCE = 3;

bool ManagerDisabled() { return !CmdManagerInstance || CmdManagerInstance->disabled; }

// The shared tag is handed out without clearing its sequence, since other clients may still be
// waiting on fences issued through it.
DWORD LegacyAlloc(HwEventTag** out) {
    HwEventTag* tag = HwEventContextInstance->tags;
    ++tag->references;
    *out = tag;
    return HWM_OK;
}

// Only lowers the count, stopping at 0; the tag itself lives until Destroy.
void LegacyFree(HwEventTag* tag) {
    if (tag->references) --tag->references;
}

// The shared sequence is advanced under the manager's lock, which the request
// takes, so two clients never issue the same number.
void LegacyIssue(HwEventTag* tag) {
    DWORD* run = cmRequestBuffer(CmdManagerInstance, runs::REGISTERS, LEGACY_ISSUE_BOUND, 1);
    // Without room in the buffer the sequence stays as it was, so the tag does not count a fence
    // that was never written.
    if (!run) return;
    tag->sequence = (tag->sequence + 1) & LEGACY_SEQUENCE_MASK;
    tag->issued = tag->sequence;
    run[0] = runs::LegacyPairWord(HWM_FENCE_REGISTER);
    run[1] = tag->sequence;
    cmReleaseBuffer(CmdManagerInstance, 8, 1);
}

// Done while at most three newer fences are outstanding.
void LegacyQuery(HwEventTag* tag) {
    const DWORD value = ReadEngineRegister(HWM_FENCE_REGISTER) & LEGACY_SEQUENCE_MASK;
    tag->lastValue = value;
    // Sequence 10 with 7 read back gives 3, done; with 6 it gives 4, not done. After the 16-bit
    // wrap, sequence 2 with 0xFFFF read back takes 2 as the distance, where the plain subtraction
    // would give a huge unsigned number.
    const DWORD distance =
        value == LEGACY_SEQUENCE_MASK && tag->sequence < LEGACY_SEQUENCE_MASK ? tag->sequence : tag->sequence - value;
    tag->done = distance <= LEGACY_DONE_DISTANCE ? 1 : 0;
}

bool InitLegacy(HwEventContext* context) {
    context->tags = new (std::nothrow) HwEventTag[1]{};
    if (!context->tags) {
        RETAILMSG(1, (u"Tamber : Allocate event tags failed\r\n"));
        return false;
    }
    context->tags[0].magic = HWM_TAG_MAGIC;
    context->fenceRegister = HWM_FENCE_REGISTER;
    context->alloc = LegacyAlloc;
    context->free = LegacyFree;
    context->issue = LegacyIssue;
    context->query = LegacyQuery;
    return true;
}

// Also accepts a half-built context, where tags or shadow may be null, but the lock must already
// be initialized.
void Destroy(HwEventContext* context) {
    hwmReleaseFenceInSystem(context);
    delete[] context->tags;
    DeleteCriticalSection(&context->lock);
    delete context;
}

bool Valid(const HwEventTag* tag) { return tag && tag->magic == HWM_TAG_MAGIC; }

}  // namespace

DWORD hwmInitEvents() {
    auto* context = new (std::nothrow) HwEventContext{};
    if (!context) {
        RETAILMSG(1, (u"Tamber : Allocate hw event context failed\r\n"));
        return HWM_NO_MEMORY;
    }
    InitializeCriticalSection(&context->lock);
    const bool built =
        CommandChip().fence == FenceForm::LegacyEvents ? InitLegacy(context) : hwmInitFenceInSystem(context);
    if (!built) {
        Destroy(context);
        return HWM_NO_MEMORY;
    }
    // Published only when complete, so the entry points see either null or a context with all four
    // routines set.
    HwEventContextInstance = context;
    return HWM_OK;
}

void hwmShutdownEvents() {
    if (HwEventContextInstance) Destroy(HwEventContextInstance);
    HwEventContextInstance = nullptr;
}

// *out is written only when the result is HWM_OK.
DWORD hwmAllocEvent(HwEventTag** out) {
    if (ManagerDisabled()) return HWM_DISABLED;
    HwEventContext* context = HwEventContextInstance;
    if (!context) {
        platform::DebugCheckFailed(__FILE__, NO_CONTEXT_ALLOC_LINE);
        return HWM_DISABLED;
    }
    EnterCriticalSection(&context->lock);
    const DWORD result = context->alloc(out);
    LeaveCriticalSection(&context->lock);
    return result;
}

void hwmEventFree(HwEventTag* tag) {
    if (ManagerDisabled()) return;
    HwEventContext* context = HwEventContextInstance;
    if (!context) return platform::DebugCheckFailed(__FILE__, NO_CONTEXT_FREE_LINE);
    if (!Valid(tag)) return;
    EnterCriticalSection(&context->lock);
    context->free(tag);
    LeaveCriticalSection(&context->lock);
}

void hwmEventIssue(HwEventTag* tag) {
    if (ManagerDisabled()) return;
    HwEventContext* context = HwEventContextInstance;
    if (!context) return platform::DebugCheckFailed(__FILE__, NO_CONTEXT_ISSUE_LINE);
    // Runs without the context lock; LegacyIssue and Issue advance the sequence only after the
    // manager's request.
    if (Valid(tag)) context->issue(tag);
}

void hwmEventQuery(HwEventTag* tag) {
    if (ManagerDisabled()) return;
    HwEventContext* context = HwEventContextInstance;
    if (!context) return platform::DebugCheckFailed(__FILE__, NO_CONTEXT_QUERY_LINE);
    if (Valid(tag)) context->query(tag);
}
