// The AUX channel of the two DisplayPort transmitters: native DPCD reads and
// writes and I2C-over-AUX reads, each one transaction tried up to five times.
#include "driver/core/hw_globals.h"
#include "driver/core/regs/dp_regs.h"
#include "driver/display/dp.h"
#include "platform/ddk.h"

namespace {

constexpr WORD DELAY_PORT = 0xED;
constexpr DWORD ATTEMPT_DELAY = 1000;

bool IsPortKind(BYTE kind) {
    return kind == DP_KIND_DP1 || kind == DP_KIND_DP2;
}

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

// The register of the port of the kind, named by its port-1 offset.
volatile ULONG* PortRegister(BYTE kind, DWORD port1Offset) {
    return Mmio(dp_regs::PortRegister(kind - DP_KIND_DP1, port1Offset));
}

DWORD ReadControl(BYTE kind) {
    return READ_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_CONTROL));
}

void WriteControl(BYTE kind, DWORD value) {
    WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_CONTROL), value);
}

void LoadCommand(BYTE kind, DWORD address, DWORD count, DWORD request) {
    WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_COMMAND), dp_regs::AuxCommand(address, count, request));
}

bool Acceptable(DWORD count, const BYTE* buffer, BYTE kind) {
    return count <= AUX_MAX_BYTES && buffer != nullptr && IsPortKind(kind);
}

// The outcome of the transaction just run. The read window is copied only
// when it completed, and only the bytes asked for: a failed transaction leaves
// the previous message in the window, which must not pass for data.
DWORD TakeReadWindow(BYTE kind, DWORD count, BYTE* buffer) {
    const DWORD done = DpAuxResult(kind);
    DWORD word = 0;
    for (DWORD k = 0; k < count; ++k) {
        if (done && k % 4 == 0) word = READ_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_READ_DATA + k));
        buffer[k] = done ? static_cast<BYTE>(word >> (8 * (k % 4))) : 0;
    }
    return done;
}

}  // namespace

void DpDelay(DWORD n) {
    for (DWORD i = 0; i < n; ++i) WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(static_cast<ULONG_PTR>(DELAY_PORT)), 0);
}

void DpAuxTransaction(BYTE kind) {
    if (!IsPortKind(kind)) return;
    for (int attempt = 1; attempt <= AUX_MAX_ATTEMPTS; ++attempt) {
        WriteControl(kind, (ReadControl(kind) & ~dp_regs::AUX_CONTROL_MASK) | dp_regs::AUX_CONTROL_RUN);
        DpDelay(ATTEMPT_DELAY);
        const DWORD status = ReadControl(kind);
        if (status & dp_regs::AUX_STATUS_ERROR_MASK) {
            WriteControl(kind, 0);
            continue;
        }
        if ((status & dp_regs::AUX_STATUS_DEFER) && !(status & dp_regs::AUX_STATUS_DONE)) continue;
        return;
    }
}

DWORD DpAuxResult(BYTE kind) {
    if (!IsPortKind(kind)) return 0;
    return (ReadControl(kind) & dp_regs::AUX_STATUS_DONE) ? 1 : 0;
}

void DpAuxIdle(BYTE kind) {
    if (!IsPortKind(kind)) return;
    WriteControl(kind, (ReadControl(kind) & ~dp_regs::AUX_CONTROL_MASK) | dp_regs::AUX_CONTROL_IDLE);
}

void DpAuxClearData(BYTE kind) {
    if (!IsPortKind(kind)) return;
    for (DWORD i = 0; i < dp_regs::AUX_WINDOW_DWORDS; ++i) {
        WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_WRITE_DATA + 4 * i), 0);
        WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_READ_DATA + 4 * i), 0);
    }
}

DWORD DpAuxReadDpcd(DWORD address, DWORD count, BYTE* buffer, BYTE kind) {
    if (!Acceptable(count, buffer, kind)) return 0;
    LoadCommand(kind, address, count, dp_regs::AUX_NATIVE_READ);
    DpAuxTransaction(kind);
    const DWORD done = TakeReadWindow(kind, count, buffer);
    DpAuxIdle(kind);
    return done;
}

DWORD DpAuxWriteDpcd(DWORD address, DWORD count, const BYTE* buffer, BYTE kind) {
    if (!Acceptable(count, buffer, kind)) return 0;
    // The whole window is loaded, the bytes past count as 0, before the command.
    for (DWORD i = 0; i < dp_regs::AUX_WINDOW_DWORDS; ++i) {
        DWORD word = 0;
        for (DWORD k = 0; k < 4; ++k)
            if (4 * i + k < count) word |= static_cast<DWORD>(buffer[4 * i + k]) << (8 * k);
        WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_WRITE_DATA + 4 * i), word);
    }
    LoadCommand(kind, address, count, dp_regs::AUX_NATIVE_WRITE);
    DpAuxTransaction(kind);
    const DWORD done = DpAuxResult(kind);
    DpAuxIdle(kind);
    return done;
}

DWORD DpAuxReadI2C(BYTE i2cAddress, BYTE offset, DWORD count, BYTE* buffer, BYTE kind) {
    if (!Acceptable(count, buffer, kind)) return 0;
    const DWORD device = i2cAddress >> 1;
    // The offset goes out as a one-byte I2C write that keeps the transaction
    // open; its outcome is not acted on: a device that did not take it fails
    // the read that follows.
    WRITE_REGISTER_ULONG(PortRegister(kind, dp_regs::AUX_WRITE_DATA), offset);
    LoadCommand(kind, device, 1, dp_regs::AUX_I2C_WRITE_MOT);
    DpAuxTransaction(kind);
    LoadCommand(kind, device, count, dp_regs::AUX_I2C_READ);
    DpAuxTransaction(kind);
    const DWORD done = TakeReadWindow(kind, count, buffer);
    DpAuxIdle(kind);
    return done;
}
