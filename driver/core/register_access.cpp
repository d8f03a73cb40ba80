/*
 * Builds register access in layers: byte and word access to the port image, then indexed
 * registers, then masked writes and whole tables that read a register before writing it back.
 * Every access adds to MmioBase, so SetMmioBase must have stored the mapped window first. The
 * waits at the end poll status through the same helpers.
 */
#include "driver/core/register_access.h"

#include "driver/core/hw_globals.h"
#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/display/output_manager.h"
#include "platform/ddk.h"

// Zero until it is set, so that only the always-busy bits count in EngineBusyBits.
DWORD EngineBusyMask;

namespace {

PUCHAR PortAddress(WORD port) {
    return MmioBase + vga::PORT_IMAGE_OFFSET + port;
}

PULONG MmioWord(DWORD offset) {
    return reinterpret_cast<PULONG>(MmioBase + offset);
}

WORD IndexPortOf(WORD reg) {
    return vga::IsSequencer(reg) ? vga::SEQ_INDEX : vga::CRTC_INDEX;
}

}  // namespace

UCHAR ReadPortByte(WORD port) {
    return READ_REGISTER_UCHAR(PortAddress(port));
}

void WritePortByte(WORD port, UCHAR value) {
    WRITE_REGISTER_UCHAR(PortAddress(port), value);
}

USHORT ReadPortWord(WORD port) {
    return READ_REGISTER_USHORT(reinterpret_cast<PUSHORT>(PortAddress(port)));
}

void WritePortWord(WORD port, USHORT value) {
    WRITE_REGISTER_USHORT(reinterpret_cast<PUSHORT>(PortAddress(port)), value);
}

UCHAR ReadIndexedPort(WORD indexPort, UCHAR index) {
    // Another thread may move the index between our index write and the read;
    // the index port's 16-bit read echoes the index it used, so retry until it
    // is ours.
    for (int attempt = 0; attempt < vga::INDEXED_READ_TRIES; ++attempt) {
        WritePortByte(indexPort, index);
        // The low byte is the index and the high byte the data: for index 0x61, a word of 0x2061
        // returns 0x20.
        const USHORT word = ReadPortWord(indexPort);
        if ((word & 0xFF) == index) return static_cast<UCHAR>(word >> 8);
    }
    return 0;
}

void WriteIndexedPort(WORD indexPort, UCHAR index, UCHAR value) {
    // The low byte lands on the index port and the high byte on the data port after it; index 0x11
    // with value 0x80 is written as 0x8011.
    WritePortWord(indexPort, static_cast<USHORT>((value << 8) | index));
}

UCHAR ReadReg(WORD reg) {
    return ReadIndexedPort(IndexPortOf(reg), vga::IndexOf(reg));
}

void WriteReg(WORD reg, UCHAR value) {
    WriteIndexedPort(IndexPortOf(reg), vga::IndexOf(reg), value);
}

// Bits outside the mask keep their old state: old 0xA5, value 0x0F and mask 0x3C give 0x0C | 0x81
// = 0x8D.
void WriteRegMask(WORD reg, UCHAR value, UCHAR mask) {
    const UCHAR old = ReadReg(reg);
    WriteReg(reg, static_cast<UCHAR>((value & mask) | (old & ~mask)));
}

void ApplyRegisterTable(const RegisterTableRow* table, DWORD count) {
    // Starts at the CRTC port, which serves a first row whose high byte is neither 0 nor 1.
    WORD port = vga::CRTC_INDEX;
    for (DWORD i = 0; i < count; ++i) {
        const RegisterTableRow& row = table[i];
        switch (row.reg >> 8) {
        case 0: port = vga::CRTC_INDEX; break;
        case 1: port = vga::SEQ_INDEX; break;
        default: break;  // keeps the port of the row before
        }
        const UCHAR index = vga::IndexOf(row.reg);
        const UCHAR old = ReadIndexedPort(port, index);
        // Value bits outside the row's mask are dropped, so a row cannot disturb neighbouring
        // fields.
        WriteIndexedPort(port, index, static_cast<UCHAR>((old & ~row.mask) | (row.value & row.mask)));
    }
}

DWORD EngineBusyBits() {
    return READ_REGISTER_ULONG(MmioWord(mmio::ENGINE_STATUS)) &
           (EngineBusyMask | mmio::ENGINE_STATUS_ALWAYS_BUSY);
}

namespace {

void WaitPrimaryStatusClear() {
    while (READ_REGISTER_ULONG(MmioWord(mmio::DISPLAY_STATUS)) & mmio::DISPLAY_STATUS_PRIMARY_BUSY) {
    }
}

void WaitSecondaryStatusClear() {
    while (ReadReg(crtc::CR61) & crtc::CR61_BUSY) {
    }
}

}  // namespace

void WaitBlitterIdle() {
    // With exactly two active devices both pipes are waited for, whichever one PrimaryOnIGA1
    // names; any other count waits for just the pipe it selects.
    if (CountActiveDevices() == 2) {
        WaitPrimaryStatusClear();
        WaitSecondaryStatusClear();
    } else if (PrimaryOnIGA1) {
        WaitPrimaryStatusClear();
    } else {
        WaitSecondaryStatusClear();
    }
}

void SetMmioBase(PUCHAR address) {
    MmioBase = address;
}
