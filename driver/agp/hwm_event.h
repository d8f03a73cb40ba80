// Hardware events (fences): a client allocates a tag, issues it behind the
// runs it wants to track, and later queries whether the engine got there.
// Only while the command-buffer manager is enabled.
//
// RK20: one tag shared by every client; the engine writes a 16-bit sequence
// into register 0xC04. RK50-RK80: sixteen tags; the engine writes a 32-bit
// sequence into a 4 KB shadow region of system memory, 16 bytes per tag.
#pragma once

#include "driver/agp/regs/regulator_regs.h"
#include "platform/threads.h"
#include "platform/types.h"

constexpr DWORD HWM_TAG_MAGIC = 0xEEEEEEEE;
constexpr DWORD HWM_TAG_COUNT = 16;
constexpr DWORD HWM_SHADOW_BYTES = 4096;
constexpr DWORD HWM_FENCE_REGISTER = regulator::LEGACY_FENCE;

// Results.
constexpr DWORD HWM_OK = 0;
constexpr DWORD HWM_DISABLED = 2;
constexpr DWORD HWM_NO_MEMORY = 3;
constexpr DWORD HWM_NO_TAG = 5;

// Word order is part of the interface: clients read sequence, lastValue and
// done, and write engine.
struct HwEventTag {
    DWORD magic;
    DWORD reserved1;
    DWORD reserved2;
    DWORD index;
    DWORD sequence;   // last sequence issued
    DWORD reserved5;
    DWORD lastValue;  // what the last query read back
    DWORD reserved7;
    DWORD issued;     // sequence of the last issue
    DWORD reserved9;
    DWORD done;       // the last query found the issued sequence executed
    DWORD references;
    DWORD reserved12;
    DWORD engine;     // RK80: the engine that writes the fence
};
static_assert(sizeof(HwEventTag) == 14 * 4);

struct HwShadowRegion {
    DWORD* address;   // CPU address; tag i's value is word 4 i
    DWORD physical;
    DWORD inUse[HWM_TAG_COUNT];
};

struct HwEventContext {
    HwEventTag* tags;
    DWORD FenceInSystem;
    DWORD fenceRegister;
    HwShadowRegion* shadow;
    CRITICAL_SECTION lock;  // guards allocation and release of tags
    DWORD (*alloc)(HwEventTag** out);
    void (*free)(HwEventTag* tag);
    void (*issue)(HwEventTag* tag);
    void (*query)(HwEventTag* tag);
};

// The driver's one context; null until hwmInitEvents succeeded.
extern HwEventContext* HwEventContextInstance;

// 0, or 3 when an allocation failed (nothing is left half built: the events
// then behave as if the manager were disabled, after a DEBUGCHK).
DWORD hwmInitEvents();
// Frees the context and everything it holds.
void hwmShutdownEvents();
DWORD hwmAllocEvent(HwEventTag** out);
void hwmEventFree(HwEventTag* tag);
void hwmEventIssue(HwEventTag* tag);
void hwmEventQuery(HwEventTag* tag);

// The RK50-RK80 mechanism (hwmeventinv.cpp): builds the tags and the shadow
// region and installs its routines; false when an allocation failed. Release
// frees what it built.
bool hwmInitFenceInSystem(HwEventContext* context);
void hwmReleaseFenceInSystem(HwEventContext* context);

// Clients count the fences still outstanding as 0 when done, else
// (sequence - lastValue) modulo 2^32.
inline DWORD hwmOutstanding(const HwEventTag& tag) { return tag.done ? 0 : tag.sequence - tag.lastValue; }
