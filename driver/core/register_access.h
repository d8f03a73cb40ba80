// Register and port access. Every display register of the chip is reached
// through the 8 MB register window mapped at start-up (MmioBase): engine and
// overlay registers as 32-bit words at their offsets, the VGA I/O ports through
// the port image at MmioBase + 0x8000 + port. Indexed CRTC and sequencer
// registers are named by a register number (driver/core/regs/vga_ports.h):
// 0x00-0xFF is CRnn behind index port 0x3D4, 0x100 + n is SRnn behind 0x3C4.
//
// No lock: an indexed write is one 16-bit access, so it cannot be split, and an
// indexed read checks the echoed index and repeats when another thread moved
// the index in between. The refresh, shrink and poll threads call these freely.
#pragma once

#include "platform/types.h"

// One row of a start-up register table: a masked write of one indexed register.
struct RegisterTableRow {
    WORD reg;    // register number: high byte 0 = CRTC, 1 = sequencer
    BYTE mask;
    BYTE value;
};

// Extra engine-status bits that mean busy besides bits 0 and 1 of MMIO 0x400;
// set by the rotation set-up per chip (0x80 on RK10/RK20, 0x10 on RK50-RK80).
extern DWORD EngineBusyMask;

UCHAR ReadPortByte(WORD port);
void WritePortByte(WORD port, UCHAR value);
USHORT ReadPortWord(WORD port);
void WritePortWord(WORD port, USHORT value);

// Writes the index, reads the 16-bit word back and takes its high byte once the
// low byte echoes the index; 20 tries, then 0.
UCHAR ReadIndexedPort(WORD indexPort, UCHAR index);
// One 16-bit write of (value << 8) | index to the index port.
void WriteIndexedPort(WORD indexPort, UCHAR index, UCHAR value);

UCHAR ReadReg(WORD reg);
void WriteReg(WORD reg, UCHAR value);
// new = (value & mask) | (old & ~mask); the old value is read first.
void WriteRegMask(WORD reg, UCHAR value, UCHAR mask);

// One masked write per row, in order. A row whose register number has a high
// byte other than 0 or 1 keeps the index port of the row before it.
void ApplyRegisterTable(const RegisterTableRow* table, DWORD count);

// MMIO 0x400 & (EngineBusyMask | 3): the engines are idle when it is 0.
DWORD EngineBusyBits();

// Waits before a blit until the pipe(s) showing the desktop report idle: MMIO
// 0x204 bit 1 for the pipe of PrimaryOnIGA1, CR61 bit 5 for the other, both with
// several active outputs. No time limit: the hardware clears the bits.
void WaitBlitterIdle();

void SetMmioBase(PUCHAR address);
