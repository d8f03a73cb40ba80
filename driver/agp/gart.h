// GART set-up: the table through which the engine fetches the 8 MB ring, in
// video memory (PCIe GART, RK60-RK80) or in the host bridge (AGP GART, RK20
// and RK50). Success lets the ring start; failure leaves the manager
// disabled and the driver programming the engines directly.
#pragma once

#include "platform/types.h"

struct CmdManager;

// The AGP host bridge found by the set-up and what was programmed into it.
struct AgpBridge {
    DWORD bus;
    DWORD slot;           // device in bits 0-4, function in bits 5-7
    WORD vendorId;
    WORD deviceId;
    BYTE capability;      // offset of the AGP capability
    BYTE headerType;      // low 7 bits
    DWORD apertureBase;
    DWORD tablePhysical;
    DWORD* tableAddress;
    DWORD ringPhysical;
    BYTE* ringAddress;
    DWORD apertureSize;   // bytes
    DWORD savedControl;   // bridge registers 0x90 and 0x98 before the set-up
    DWORD savedTableBase;
};

// 1 success, 0 failure.
DWORD pcieInitGart(CmdManager* manager);
DWORD agpInitGart(CmdManager* manager);

// Give back what a successful set-up took: the table is switched off before
// the ring and table memory are freed.
void pcieReleaseGart(CmdManager* manager);
void agpReleaseGart(CmdManager* manager);

// The AGP command word negotiated from the requested mode and the command
// word so far, against the bridge's status.
DWORD agpNegotiateMode(const AgpBridge& bridge, DWORD requested, DWORD command);

// Configuration space of bus/slot, any offset and 1, 2 or 4 bytes, each done
// as aligned 4-byte accesses (a narrow write reads the dword and writes it back).
DWORD ReadBridgeConfig(DWORD bus, DWORD slot, DWORD offset, unsigned width);
void WriteBridgeConfig(DWORD bus, DWORD slot, DWORD offset, unsigned width, DWORD value);
