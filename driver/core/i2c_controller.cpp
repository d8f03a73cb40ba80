// The hardware I2C controller in the register window. Each step is a command
// written to the control register; the controller clears the step's busy bits
// when it is done, and a step that takes longer than 25 ms counts as failed.
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/regs/i2c_regs.h"
#include "platform/ddk.h"
#include "platform/threads.h"

using namespace i2c_regs;

namespace {

constexpr int WAIT_SLEEPS = 5;
constexpr DWORD WAIT_SLEEP_MS = 5;

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(MmioBase + offset));
}
void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
}

void Command(DWORD value) {
    WriteMmio(HW_CONTROL, value);
}
void SetSendByte(BYTE value) {
    WriteMmio(HW_DATA, (ReadMmio(HW_DATA) & ~(0xFFu << HW_DATA_SEND_SHIFT)) | DWORD{value} << HW_DATA_SEND_SHIFT);
}
BYTE ReceivedByte() {
    return static_cast<BYTE>(ReadMmio(HW_DATA) >> HW_DATA_RECEIVE_SHIFT);
}

bool HwI2CWait(DWORD mask, bool untilClear) {
    for (int sleeps = 0; sleeps < WAIT_SLEEPS; ++sleeps) {
        const DWORD bits = ReadMmio(HW_CONTROL) & mask;
        if (untilClear ? bits == 0 : bits == mask) return true;
        Sleep(WAIT_SLEEP_MS);
    }
    return false;
}

// A run of steps whose waits stop once one has failed.
class Steps {
public:
    void Wait(DWORD mask, bool untilClear = true) {
        if (ok_) ok_ = HwI2CWait(mask, untilClear);
    }
    // A wait whose outcome does not count.
    void WaitIgnored(DWORD mask) {
        if (ok_) HwI2CWait(mask, true);
    }
    bool Ok() const { return ok_; }

private:
    bool ok_ = true;
};

void Enable() {
    WriteMmio(HW_ENABLE, ReadMmio(HW_ENABLE) | HW_ENABLE_BIT);
    WriteMmio(HW_CONFIG, (ReadMmio(HW_CONFIG) & ~HW_CONFIG_SPEED_MASK) | HW_CONFIG_SPEED);
}

void Start(Steps& steps) {
    Command(HW_CMD_ENABLE);
    Command(HW_CMD_START);
    Command(HW_CMD_START_GO);
    steps.Wait(HW_CTRL_START | HW_CTRL_GO);
}

void RepeatedStart(Steps& steps) {
    Command(HW_CMD_START);
    Command(HW_CMD_START_GO);
    steps.Wait(HW_CTRL_START | HW_CTRL_GO);
}

void Send(Steps& steps, BYTE value) {
    SetSendByte(value);
    Command(HW_CMD_TRANSFER);
    steps.Wait(HW_CTRL_GO);
}

// Start, address, register; repeated start and the read address.
void AddressForRead(Steps& steps, BYTE address, BYTE reg) {
    Enable();
    Start(steps);
    Send(steps, address);
    Send(steps, reg);
    RepeatedStart(steps);
    Send(steps, static_cast<BYTE>(address + 1));
}

void Stop(Steps& steps) {
    Command(HW_CMD_STOP);
    Command(HW_CMD_STOP_GO);
    steps.Wait(HW_CTRL_BUS_BUSY | HW_CTRL_STOP | HW_CTRL_GO);
}

void ClearReceived() {
    Command(ReadMmio(HW_CONTROL) & ~HW_CTRL_RECEIVED);
}

void ResetPulse() {
    WriteMmio(HW_CONFIG, ReadMmio(HW_CONFIG) | HW_CONFIG_RESET);
    WriteMmio(HW_CONFIG, ReadMmio(HW_CONFIG) & ~HW_CONFIG_RESET);
}

}  // namespace

BYTE HwI2CReadByte(BYTE address, BYTE reg) {
    I2CBusLock lock;
    Steps steps;
    AddressForRead(steps, address, reg);
    Command(HW_CMD_TRANSFER);
    steps.WaitIgnored(HW_CTRL_GO);
    steps.Wait(HW_CTRL_RECEIVED, false);
    ClearReceived();
    Stop(steps);
    if (steps.Ok()) return ReceivedByte();
    ResetPulse();
    return 0;
}

void HwI2CReadBlock(BYTE address, BYTE first, DWORD count, BYTE* buffer) {
    I2CBusLock lock;
    Steps addressing;
    AddressForRead(addressing, address, first);
    // The bytes are read whatever the addressing steps gave; once a byte's
    // wait has failed the rest are taken without waiting, so a controller
    // that never finishes costs 25 ms, not 25 ms per byte.
    Steps bytes;
    for (DWORD i = 0; i < count; ++i) {
        Command(HW_CMD_TRANSFER);
        bytes.Wait(HW_CTRL_GO);
        bytes.Wait(HW_CTRL_RECEIVED, false);
        buffer[first + i] = ReceivedByte();
        ClearReceived();
    }
    Steps stop;
    Stop(stop);
    if (!stop.Ok()) ResetPulse();
}

void HwI2CWriteByte(BYTE address, BYTE value) {
    I2CBusLock lock;
    Steps steps;
    Enable();
    Start(steps);
    Send(steps, address);
    Send(steps, value);
}
