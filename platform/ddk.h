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
