// PCI configuration reads of the start-up: finding the display function and
// the memory-size strap of the host bridge.
#pragma once

#include "platform/types.h"

constexpr DWORD PCI_VENDOR_CHIP_MAKER = 0x1106;

// One configuration DWORD of bus/device/function through the bus-data call;
// 0 when nothing answers.
DWORD ReadPciConfig(DWORD bus, DWORD device, DWORD function, DWORD offset);

// True when the n-th display function (from 0) of the chip maker exists:
// vendor 0x1106, base class 3, sub-class 0 or 0x80, on any bus, device, function.
bool FindGraphicsFunction(DWORD n);

// The first VGA-class function 0 of the chip maker on buses 0-15, devices
// 0-15: keeps its location in GraphicsPciLocation and its device id in ChipId.
// Both stay 0 when none matches.
void FindGraphicsDevice();

// Video memory in bytes from the host bridge's memory-size strap, read through
// configuration mechanism 1 on ports 0xCF8/0xCFC; 32 MB without a known bridge.
DWORD ProbeVideoMemorySize();
