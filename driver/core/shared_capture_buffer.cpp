#include "driver/core/shared_capture_buffer.h"

#include "platform/memory.h"

CaptureState* CaptureStateRecord = nullptr;

namespace {

constexpr DWORD UNCACHED_READ_WRITE = PAGE_READWRITE | PAGE_NOCACHE;

bool CallerIsAnotherProcess() {
    return GetProcessId(GetCallerProcess()) != GetProcessId(GetOwnerProcess());
}

// The caller's alias of the driver's view; null on failure, nothing left.
PVOID MapIntoCaller(PVOID driverView, DWORD size) {
    HANDLE caller = GetCallerProcess();
    PVOID view = VirtualAllocEx(caller, nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if (!view) return nullptr;
    if (!VirtualCopyEx(caller, view, GetCurrentProcess(), driverView, size, UNCACHED_READ_WRITE)) {
        VirtualFreeEx(caller, view, 0, MEM_RELEASE);
        return nullptr;
    }
    return view;
}

}  // namespace

DWORD AllocSharedPhysBuffer(DWORD size) {
    CaptureState* state = CaptureStateRecord;
    if (!state) return 0;
    if (state->Allocated) return 1;

    // Each step is undone when a later one fails: the escape has no error
    // path of its own, and a flag set over a missing buffer would hand the
    // caller an address nothing backs.
    ULONG physical = 0;
    PVOID block = AllocPhysMem(size, UNCACHED_READ_WRITE, 0, 0, &physical);
    if (!block) return 0;
    PVOID driverView = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if (!driverView) {
        FreePhysMem(block);
        return 0;
    }
    if (!VirtualCopy(driverView, block, size, UNCACHED_READ_WRITE)) {
        VirtualFree(driverView, 0, MEM_RELEASE);
        FreePhysMem(block);
        return 0;
    }
    PVOID callerView = driverView;
    if (CallerIsAnotherProcess()) {
        callerView = MapIntoCaller(driverView, size);
        if (!callerView) {
            VirtualFree(driverView, 0, MEM_RELEASE);
            FreePhysMem(block);
            return 0;
        }
    }
    state->PhysBlock = block;
    state->Physical = static_cast<DWORD>(physical);
    state->DriverAddress = driverView;
    state->CallerAddress = callerView;
    state->Allocated = 1;
    return 1;
}

DWORD FreeSharedPhysBuffer() {
    CaptureState* state = CaptureStateRecord;
    if (!state || !state->Allocated) return 1;
    FreePhysMem(state->PhysBlock);
    if (state->CallerAddress != state->DriverAddress)
        VirtualFreeEx(GetCallerProcess(), state->CallerAddress, 0, MEM_RELEASE);
    VirtualFree(state->DriverAddress, 0, MEM_RELEASE);
    state->PhysBlock = nullptr;
    state->Physical = 0;
    state->DriverAddress = nullptr;
    state->CallerAddress = nullptr;
    state->Allocated = 0;
    return 1;
}
