// Common DMA buffers and the adapter they are made for.
#include "platform/ddk.h"
#include "platform/ddk/address_space.h"
#include "platform/memory.h"

namespace {

platform::detail::NthFailure commonBufferFailure;

}  // namespace

PVOID HalAllocateCommonBuffer(PDMA_ADAPTER_OBJECT adapter, ULONG length, PHYSICAL_ADDRESS* logicalAddress,
                              BOOLEAN /*cacheEnabled*/) {
    // Hit() is evaluated before the argument checks, so a call with bad arguments reaches it too.
    if (commonBufferFailure.Hit() || !adapter || adapter->ObjectSize != sizeof(DMA_ADAPTER_OBJECT) || length == 0 ||
        !logicalAddress)
        return nullptr;
    DWORD physical;
    // MapContiguous raises the alignment of 0 to a whole page. The view is writable and marked as
    // a common buffer, which HalFreeCommonBuffer relies on.
    PVOID view = platform::detail::MapContiguous(length, 0, true, true, &physical);
    if (!view) return nullptr;
    logicalAddress->QuadPart = physical;
    return view;
}

void HalFreeCommonBuffer(PDMA_ADAPTER_OBJECT, ULONG, PHYSICAL_ADDRESS logicalAddress, PVOID virtualAddress,
                         BOOLEAN /*cacheEnabled*/) {
    DWORD physical;
    // If the view has no known physical memory, the comparison is skipped and UnmapContiguous
    // judges the address. On a mismatch the buffer stays allocated.
    if (platform::PhysicalAddressOf(virtualAddress, &physical) && logicalAddress.QuadPart != LONGLONG{physical}) {
        platform::ReportFault("HalFreeCommonBuffer: the physical address is not the buffer's");
        return;
    }
    platform::detail::UnmapContiguous(virtualAddress, true, "HalFreeCommonBuffer");
}

namespace platform {

// Counts the reservations that MapContiguous marked as common buffers, each flag adding 0 or 1;
// reading needs only the shared lock.
size_t LiveCommonBuffers() {
    detail::AddressSpace& space = detail::AddressSpace::Get();
    std::shared_lock guard(space.lock);
    size_t count = 0;
    for (const auto& [base, reservation] : space.reservations) count += reservation.commonBuffer;
    return count;
}

void FailNthCommonBuffer(unsigned n) { commonBufferFailure.Arm(n); }

}  // namespace platform
