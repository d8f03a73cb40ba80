// Process calls. One process runs here; a test can pretend that the driver
// serves another one, whose mappings are then separate aliases it owns.
#include <atomic>

#include "platform/ddk/address_space.h"
#include "platform/memory.h"

namespace platform::detail {
namespace {

constexpr uintptr_t kCurrentProcessPseudoHandle = 0x42;
// Process ids are handles on this kernel; this one is fixed so that it never
// equals the pseudo-handle.
constexpr DWORD kOwnProcessId = 0x0100002A;

std::atomic<DWORD> callerProcess{0};

}  // namespace

DWORD OwnProcessId() { return kOwnProcessId; }

DWORD ProcessIdOf(HANDLE process) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(process);
    if (value == kCurrentProcessPseudoHandle || value == kOwnProcessId) return kOwnProcessId;
    const DWORD caller = callerProcess.load();
    return caller != 0 && value == caller ? caller : 0;
}

}  // namespace platform::detail

using namespace platform::detail;

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kCurrentProcessPseudoHandle); }

HANDLE GetOwnerProcess() { return reinterpret_cast<HANDLE>(uintptr_t{kOwnProcessId}); }

HANDLE GetCallerProcess() {
    const DWORD caller = callerProcess.load();
    return reinterpret_cast<HANDLE>(uintptr_t{caller != 0 ? caller : kOwnProcessId});
}

DWORD GetProcessId(HANDLE process) { return ProcessIdOf(process); }

LPVOID VirtualAllocEx(HANDLE process, LPVOID address, DWORD size, DWORD type, DWORD protect) {
    return AllocateVirtual(ProcessIdOf(process), address, size, type, protect);
}

BOOL VirtualCopyEx(HANDLE destProcess, LPVOID dest, HANDLE sourceProcess, LPVOID source, DWORD size,
                   DWORD protect) {
    return CopyVirtual(ProcessIdOf(destProcess), dest, ProcessIdOf(sourceProcess), source, size, protect);
}

BOOL VirtualFreeEx(HANDLE process, LPVOID address, DWORD size, DWORD type) {
    return FreeVirtual(ProcessIdOf(process), address, size, type);
}

LPVOID MapPtrToProcess(LPVOID address, HANDLE process) { return ProcessIdOf(process) != 0 ? address : nullptr; }

namespace platform {

void SetCallerProcess(DWORD processId) { callerProcess.store(processId == kOwnProcessId ? 0 : processId); }

}  // namespace platform
