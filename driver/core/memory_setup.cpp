/*
 * Wraps the kernel's virtual-memory calls: a window is reserved first, then backed by physical
 * memory, and released whole at the end.
 */
#include "driver/core/memory_setup.h"

#include "platform/memory.h"

DWORD QueryKernelValue() {
    return QueryKernelInformation(KERNEL_INFO_PROCESSOR_COUNT);
}

BOOL SetWriteCombining(PVOID virtualAddress, DWORD physicalDiv256, DWORD size, DWORD attribute) {
    return CeSetMemoryAttributes(virtualAddress, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(physicalDiv256)),
                                 size, attribute);
}

PUCHAR ReserveWindow(DWORD size) {
    return static_cast<PUCHAR>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
}

// The physical address is passed divided by 256, so 0xF0000000 goes in as 0xF00000 and the low
// eight bits are lost.
bool MapPhysical(PUCHAR reservation, DWORD physical, DWORD size) {
    return VirtualCopy(reservation, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(physical >> 8)), size,
                       MAPPING_ATTRIBUTES) != FALSE;
}

void ReleaseWindow(PUCHAR reservation) {
    if (reservation) VirtualFree(reservation, 0, MEM_RELEASE);
}
