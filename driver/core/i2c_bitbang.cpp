// Bit-banged I2C on the sequencer port registers. The chip drives a line low
// or lets it float high; what is read back is the line itself, so a device
// holding a line low is seen and every protocol step checks the lines it set.
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/i2c_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "platform/threads.h"

using namespace i2c_regs;

BYTE I2CPort;

namespace {

constexpr int ATTEMPTS = 20;
constexpr int BLOCK_READ_STOP_FAILURES = 128;
constexpr DWORD BIT_DELAY = 200;
constexpr DWORD DATA_SETUP_DELAY = 40;
constexpr BYTE NO_ANSWER = 0xFF;

CRITICAL_SECTION& Lock() {
    // Made on first use, so no transaction can come before it exists.
    static struct Holder {
        CRITICAL_SECTION cs;
        Holder() { InitializeCriticalSection(&cs); }
        ~Holder() { DeleteCriticalSection(&cs); }
    } holder;
    return holder.cs;
}

bool IsI2CPort(BYTE port) {
    for (BYTE p : PORTS)
        if (p == port) return true;
    return false;
}

BYTE ReadPort() {
    return ReadReg(vga::SR(I2CPort));
}
void WritePort(BYTE value) {
    WriteReg(vga::SR(I2CPort), value);
}

// Line control on I2CPort, one read-modify-write each.
void ReleasePort() {
    const BYTE v = ReadPort();
    WritePort(HasLineEnables(I2CPort) ? v & ~(SCL_ENABLE | SDA_ENABLE) : v & ~PORT_ENABLE);
}

void DriveScl(bool level) {
    const BYTE enable = HasLineEnables(I2CPort) ? SCL_ENABLE : PORT_ENABLE;
    const BYTE v = ReadPort() & ~enable;
    WritePort(level ? v | enable | SCL_OUT : (v | enable) & ~SCL_OUT);
}

void DriveSda(bool level) {
    BYTE v = ReadPort();
    BYTE enable = PORT_ENABLE;
    if (HasLineEnables(I2CPort)) {
        enable = SDA_ENABLE;
        v &= ~SDA_ENABLE;
    }
    WritePort(level ? v | enable | SDA_OUT : (v | enable) & ~SDA_OUT);
}

// Lets SDA float so that the device can drive it.
void ReleaseSda() {
    const BYTE v = ReadPort();
    WritePort(HasLineEnables(I2CPort) ? v & ~SDA_ENABLE : v | PORT_ENABLE | SDA_OUT);
}

bool GetSda() {
    return (ReadPort() & SDA_IN) != 0;
}
bool GetScl() {
    return (ReadPort() & SCL_IN) != 0;
}

void I2CSetScl(bool level) {
    DriveScl(level);
    if (level) I2CDelay(BIT_DELAY);
}

void I2CSetSda(bool level) {
    DriveSda(level);
    I2CDelay(BIT_DELAY);
}

bool I2CStart() {
    I2CSetSda(true);
    if (!GetSda()) return false;
    I2CSetScl(true);
    if (!GetScl()) return false;
    I2CSetSda(false);
    if (GetSda()) return false;
    I2CSetScl(false);
    return !GetScl();
}

bool I2CStop() {
    I2CSetSda(false);
    if (GetSda()) return false;
    I2CSetScl(true);
    if (!GetScl()) return false;
    I2CSetSda(true);
    if (!GetSda()) return false;
    ReleasePort();
    return true;
}

// True when the device acknowledged.
bool I2CReadAck() {
    ReleaseSda();
    I2CDelay(BIT_DELAY);
    I2CSetScl(true);
    const bool level = GetSda();
    DriveSda(level);
    I2CSetScl(false);
    I2CDelay(BIT_DELAY);
    return !level;
}

bool I2CSendByte(BYTE value) {
    for (int bit = 7; bit >= 0; --bit) {
        I2CDelay(DATA_SETUP_DELAY);
        I2CSetSda((value >> bit) & 1);
        I2CDelay(DATA_SETUP_DELAY);
        I2CSetScl(true);
        I2CSetScl(false);
    }
    return I2CReadAck();
}

BYTE I2CRecvByte() {
    BYTE value = 0;
    for (int i = 0; i < 8; ++i) {
        value = static_cast<BYTE>(value << 1);
        ReleaseSda();
        I2CSetScl(true);
        if (GetSda()) value |= 1;
        I2CSetScl(false);
        I2CDelay(BIT_DELAY);
    }
    return value;
}

void I2CSendNack() {
    I2CSetSda(true);
    I2CSetScl(true);
    I2CSetScl(false);
    I2CDelay(BIT_DELAY);
}

void I2CWriteReg(BYTE address, BYTE reg, BYTE value) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        I2CStart();
        if (I2CSendByte(address) && I2CSendByte(reg) && I2CSendByte(value)) break;
        I2CStop();
    }
    I2CStop();
}

// The stop of a read: a plain one, or for EDID reads one retried until it
// succeeds within a budget of failures shared by the whole read.
class ReadStop {
public:
    explicit ReadStop(bool retried) : retried_(retried) {}
    void operator()() {
        if (!retried_) {
            I2CStop();
            return;
        }
        while (failures_ < BLOCK_READ_STOP_FAILURES && !I2CStop()) ++failures_;
    }
    bool Retried() const { return retried_; }

private:
    bool retried_;
    int failures_ = 0;
};

BYTE I2CReadReg(BYTE address, BYTE reg, ReadStop stop) {
    // Phase 1: the register pointer. A phase that never succeeds still goes on.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (I2CStart()) {
            if (I2CSendByte(address & 0xFE) && I2CSendByte(reg)) break;
        } else if (!stop.Retried()) {
            continue;
        }
        stop();
    }
    // Phase 2: the read address, after a repeated start.
    int attempt = 0;
    for (; attempt < ATTEMPTS; ++attempt) {
        if (I2CStart()) {
            if (I2CSendByte(address | 1)) break;
        } else if (!stop.Retried()) {
            continue;
        }
        stop();
    }
    if (attempt == ATTEMPTS) return NO_ANSWER;
    const BYTE value = I2CRecvByte();
    I2CSendNack();
    stop();
    return value;
}

}  // namespace

I2CBusLock::I2CBusLock() {
    EnterCriticalSection(&Lock());
}
I2CBusLock::~I2CBusLock() {
    LeaveCriticalSection(&Lock());
}

void I2CDelay(DWORD n) {
    for (DWORD i = 0; i < n; ++i) ReadPortByte(vga::VIDEO_ENABLE);
}

BYTE I2CReadByte(BYTE port, BYTE address, BYTE reg) {
    if (!IsI2CPort(port)) return NO_ANSWER;
    I2CBusLock lock;
    I2CPort = port;
    return I2CReadReg(address, reg, ReadStop(false));
}

void I2CWriteByte(BYTE port, BYTE address, BYTE reg, BYTE value) {
    if (!IsI2CPort(port)) return;
    I2CBusLock lock;
    I2CPort = port;
    I2CWriteReg(address, reg, value);
}

BYTE I2CReadBlock(BYTE port, BYTE address, BYTE reg) {
    if (!IsI2CPort(port)) return NO_ANSWER;
    I2CBusLock lock;
    I2CPort = port;
    return I2CReadReg(address, reg, ReadStop(true));
}
