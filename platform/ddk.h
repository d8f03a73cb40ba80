// The device-driver kit: PCI configuration space, CPU ports, register access
// and bus addresses, as the driver package calls them.
//
// Register accessors take virtual addresses. An address inside a register
// window mapped by VirtualCopy reaches the board's register model with its
// physical address; any other address is a plain memory access. CPU ports go
// to the board: 0xCF8/0xCFC is configuration mechanism 1 over the same store
// the bus-data calls read, the VGA ports reach the same registers as the
// register window's port image.
#pragma once

#include <cstdint>

#include "platform/types.h"

enum BUS_DATA_TYPE {
    ConfigurationSpaceUndefined = -1,
    Cmos,
    EisaConfiguration,
    Pos,
    CbusConfiguration,
    PCIConfiguration,
};

enum INTERFACE_TYPE {
    InterfaceTypeUndefined = -1,
    Internal,
    Isa,
    Eisa,
    MicroChannel,
    TurboChannel,
    PCIBus,
};

// Slot number of a PCI function: device in bits 0-4, function in bits 5-7.
union PCI_SLOT_NUMBER {
    struct {
        ULONG DeviceNumber : 5;
        ULONG FunctionNumber : 3;
        ULONG Reserved : 24;
    } bits;
    ULONG AsULONG;
};

// Reads or writes `length` bytes of configuration space from `offset` (clipped
// at 256). Returns the number of bytes transferred: 0 when no function answers
// or the bus type is not PCI.
ULONG HalGetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length);
ULONG HalSetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length);

// Bus addresses are physical addresses on this board. addressSpace: 0 memory,
// 1 I/O; it is kept.
BOOL HalTranslateBusAddress(INTERFACE_TYPE type, ULONG bus, PHYSICAL_ADDRESS busAddress, PULONG addressSpace,
                            PHYSICAL_ADDRESS* translated);

// Maps a physical range uncached (register window or memory) into the driver;
// null on failure. MmUnmapIoSpace releases it.
PVOID MmMapIoSpace(PHYSICAL_ADDRESS physical, ULONG size, BOOL cached);
void MmUnmapIoSpace(PVOID address, ULONG size);

// CPU I/O ports: the port number is the pointer's value.
UCHAR READ_PORT_UCHAR(PUCHAR port);
USHORT READ_PORT_USHORT(PUSHORT port);
ULONG READ_PORT_ULONG(PULONG port);
void WRITE_PORT_UCHAR(PUCHAR port, UCHAR value);
void WRITE_PORT_USHORT(PUSHORT port, USHORT value);
void WRITE_PORT_ULONG(PULONG port, ULONG value);

// Register access by virtual address.
UCHAR READ_REGISTER_UCHAR(volatile const UCHAR* address);
USHORT READ_REGISTER_USHORT(volatile const USHORT* address);
ULONG READ_REGISTER_ULONG(volatile const ULONG* address);
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value);
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value);
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value);

// Bus access handles. A handle is made for the active key of a loaded
// device (its path under Drivers\Active); a path that names no such key gives
// null. The translations below accept a null handle as well, as drivers that
// skip the handle expect.
HANDLE CreateBusAccessHandle(LPCWSTR activeKeyPath);
void CloseBusAccessHandle(HANDLE busAccess);

// Maps [busAddress, busAddress + length) for the driver. In memory space
// (*addressSpace 0 on entry) the range is mapped as MmMapIoSpace does: a
// register window stays without access rights, so only the register
// accessors reach it; MmUnmapIoSpace releases it. In I/O space (1) the port
// number itself is handed back. *addressSpace is left as the bus has it.
BOOL BusTransBusAddrToVirtual(HANDLE busAccess, INTERFACE_TYPE interfaceType, ULONG busNumber,
                              PHYSICAL_ADDRESS busAddress, ULONG length, PULONG addressSpace, PVOID* mappedAddress);

// The kernel's own, never released mapping of the range (what an interrupt
// handler running in the kernel reads). The register accessors reach the
// board through it as through any other mapping; asking for the same range
// again gives the same address.
BOOL BusTransBusAddrToStatic(HANDLE busAccess, INTERFACE_TYPE interfaceType, ULONG busNumber,
                             PHYSICAL_ADDRESS busAddress, ULONG length, PULONG addressSpace, PVOID* mappedAddress);

// The bus a DMA buffer is made for.
struct DMA_ADAPTER_OBJECT {
    USHORT ObjectSize;  // sizeof(DMA_ADAPTER_OBJECT)
    INTERFACE_TYPE InterfaceType;
    ULONG BusNumber;
};
using PDMA_ADAPTER_OBJECT = DMA_ADAPTER_OBJECT*;

// Common DMA buffers: physically contiguous, page-aligned system RAM from the
// board's arena, mapped read-write into the driver, uncached whatever
// cacheEnabled asks (the board is coherent). *logicalAddress receives the
// 64-bit physical address (high part 0 on this board). Null when the adapter
// is missing or of the wrong size, length is 0, or memory runs out.
PVOID HalAllocateCommonBuffer(PDMA_ADAPTER_OBJECT adapter, ULONG length, PHYSICAL_ADDRESS* logicalAddress,
                              BOOLEAN cacheEnabled);
// Releases a buffer by its virtual address; the physical address must be the
// one it was given. Freeing anything else is reported as a fault.
void HalFreeCommonBuffer(PDMA_ADAPTER_OBJECT adapter, ULONG length, PHYSICAL_ADDRESS logicalAddress,
                         PVOID virtualAddress, BOOLEAN cacheEnabled);

// Busy-waits `microseconds` on the kernel's virtual microsecond count: the
// count moves at once and no real time passes (the board's register delays
// are measured on it, see platform::VirtualMicroseconds).
void StallExecution(ULONG microseconds);

namespace platform {

// The virtual microsecond count that StallExecution advances.
uint64_t VirtualMicroseconds();

// Common buffers not yet freed.
size_t LiveCommonBuffers();
// The n-th HalAllocateCommonBuffer from now (1 = the next) fails; 0 cancels.
void FailNthCommonBuffer(unsigned n);

}  // namespace platform
