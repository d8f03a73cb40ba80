// 32-bit access to the engine registers of the register window, and the
// engine-status wait the rings use.
#pragma once

#include "driver/core/hw_globals.h"
#include "platform/ddk.h"
#include "platform/types.h"

inline DWORD ReadEngineRegister(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(MmioBase + offset));
}

inline void WriteEngineRegister(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
}

// Spins until (register 0x400 & mask) is 0. No time limit: the engines
// always finish what they were given.
void WaitEngineIdle(DWORD mask);
