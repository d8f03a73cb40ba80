/*
 * Switches each pipe by one masked enable bit, and both starts share one helper that polls SR3C
 * first, so a caller stops a pipe, reprograms its PLL and then starts it.
 */
#include "driver/display/pipe_control.h"

#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/crtc_regs.h"

namespace {

// Up to 50 waits of 20000 reads of port 0x3C3 for the lock bit.
constexpr int LOCK_WAITS = 50;
constexpr DWORD LOCK_WAIT_READS = 20000;

void StartPipe(UCHAR lockBit, WORD enableReg, UCHAR enableBit) {
    // The lock bit is tested before each wait, so a PLL already locked costs no delay.
    for (int wait = 0; wait < LOCK_WAITS && !(ReadReg(crtc::SR3C) & lockBit); ++wait) I2CDelay(LOCK_WAIT_READS);
    WriteRegMask(enableReg, enableBit, enableBit);
}

}  // namespace

void StopIGA1() {
    WriteRegMask(crtc::CR17, 0, crtc::CR17_IGA1_ENABLE);
}

void StartIGA1() {
    StartPipe(crtc::SR3C_IGA1_LOCKED, crtc::CR17, crtc::CR17_IGA1_ENABLE);
}

void StopIGA2() {
    WriteRegMask(crtc::CR6A, 0, crtc::CR6A_IGA2_ENABLE);
}

void StartIGA2() {
    StartPipe(crtc::SR3C_IGA2_LOCKED, crtc::CR6A, crtc::CR6A_IGA2_ENABLE);
}
