// The CRT output: sensing, port masks, the plain set-mode that the other
// outputs vary, and the DACs' power.
#include "driver/display/crt.h"

#include <algorithm>
#include <iterator>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "driver/display/monitor_name.h"
#include "driver/display/output_kinds.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/pipe_depth.h"
#include "driver/display/pll.h"
#include "platform/threads.h"

// Runs the analog outputs, whose DAC sits in the chipset, in the kind-4 transmitter or in the
// TE10; the kind in each CrtDevices record picks the path. InitCrt appends a record, DetectCrt
// turns sensing into bits of ConnectedDevices, and SetCrtInfo adds SupportedDevices and the port
// masks. SetCrtMode then programs whichever of the two IGAs feeds the output from the row that
// DisplayModeNum selects, while EnableCrt and DisableCrt switch the DAC. Callers pass a device
// mask, which CrtIndexOfMask turns into a record index. CrtOperations offers these functions to
// the code that handles outputs in general.
CrtDeviceInfo CrtDevices[MAX_OUTPUT_INSTANCES];
DWORD CrtDeviceCount;

namespace {

constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr DWORD HIGH_CLOCK_HZ = 65000000;
constexpr int DAC_START_PULSES = 20;

// Gives the device bit of a record, the opposite direction to CrtIndexOfMask.
DWORD BitOf(DWORD index) {
    return InstanceBit(CRT_BIT, index);
}

bool OnIGA2(DWORD mask) {
    return IGAFromDeviceMask(mask) == 2;
}

// An analog monitor answers with the EDID header's first two bytes and the
// digital-input bit of byte 20 clear.
bool AnalogMonitorOn(BYTE port) {
    if (I2CReadByte(port, EDID_ADDRESS, 0) != 0x00) return false;
    if (I2CReadByte(port, EDID_ADDRESS, 1) != 0xFF) return false;
    return !(I2CReadByte(port, EDID_ADDRESS, 20) & 0x80);
}

// The first port in list order that answers wins. Zero stands for no monitor, and Sense relies on
// that.
BYTE FindAnalogMonitor() {
    for (BYTE port : DdcPortList)
        if (AnalogMonitorOn(port)) return port;
    return 0;
}

// The kind-4 transmitter's DAC reports a load on its outputs after a sense pulse.
bool SenseTransmitterDac(DWORD bit) {
    // Both registers are changed for the measurement and written back whole afterwards, so sensing
    // does not disturb a running output. Register 0x20 is not saved; the pulse leaves its bit 0
    // clear.
    const BYTE saved49 = I2CDevRead(bit, 0x49);
    const BYTE saved21 = I2CDevRead(bit, 0x21);
    I2CDevUpdate(bit, 0x49, 0, 0x0F);
    I2CDevUpdate(bit, 0x21, 0, 0x01);
    I2CDevUpdate(bit, 0x20, 0x01, 0x01);
    I2CDevUpdate(bit, 0x20, 0, 0x01);
    // Any one of the three bits 1 to 3 counts as a load.
    const bool present = (I2CDevRead(bit, 0x20) & 0x0E) != 0;
    I2CDevWrite(bit, 0x49, saved49);
    I2CDevWrite(bit, 0x21, saved21);
    return present;
}

// For the chipset DAC this also stores the port found, or 0 when the monitor has gone. The TE10 is
// probed on the port its record already holds, and an unknown kind counts as absent.
bool Sense(CrtDeviceInfo& record, DWORD bit) {
    switch (record.kind) {
        case CRT_KIND_CHIPSET_DAC: record.i2cPort = FindAnalogMonitor(); return record.i2cPort != 0;
        case CRT_KIND_TRANSMITTER_DAC: return SenseTransmitterDac(bit);
        case CRT_KIND_TE10_DAC: return FindEdidAddress(record.i2cPort) != 0;
        default: return false;
    }
}

// Port masks by DAC kind, chip, port and AMRDigitalInterface; the first
// matching row decides, and a combination no row names keeps the masks.
enum class Port { Any, Is31, Not31, Is25, Not25 };
// An AMRDigitalInterface other than 0 or 1 matches only the rows marked Any.
enum class Amr { Any, Zero, One };
struct PortMaskRow {
    BYTE kind;
    // An empty list leaves chips[0] at 0, which Matches takes as every chip.
    DWORD chips[3];
    Port port;
    Amr amr;
    DWORD power;
    DWORD source;
};
// For example, a TE10 on CHIP_RK40 at port 0x25 gets power 8 and source 10, and at any other port
// 1 and 1. On CHIP_RK20 at port 0x31 with AMRDigitalInterface 2 no row matches.
constexpr PortMaskRow PORT_MASKS[] = {
    {CRT_KIND_CHIPSET_DAC, {}, Port::Any, Amr::Any, 0, 0},
    {CRT_KIND_TRANSMITTER_DAC, {CHIP_RK60, CHIP_RK70, CHIP_RK80}, Port::Any, Amr::Any, 2, 2},
    {CRT_KIND_TRANSMITTER_DAC, {CHIP_RK50}, Port::Any, Amr::Any, 1, 1},
    {CRT_KIND_TE10_DAC, {CHIP_RK10}, Port::Is31, Amr::Any, 1, 1},
    {CRT_KIND_TE10_DAC, {CHIP_RK10}, Port::Not31, Amr::Any, 4, 5},
    {CRT_KIND_TE10_DAC, {CHIP_RK20, CHIP_RK30}, Port::Is31, Amr::Zero, 1, 1},
    {CRT_KIND_TE10_DAC, {CHIP_RK20, CHIP_RK30}, Port::Is31, Amr::One, 2, 2},
    {CRT_KIND_TE10_DAC, {CHIP_RK20, CHIP_RK30}, Port::Not31, Amr::Any, 2, 2},
    {CRT_KIND_TE10_DAC, {CHIP_RK40, CHIP_RK50}, Port::Is25, Amr::Any, 8, 10},
    {CRT_KIND_TE10_DAC, {CHIP_RK40, CHIP_RK50}, Port::Not25, Amr::Any, 1, 1},
    {CRT_KIND_TE10_DAC, {CHIP_RK60, CHIP_RK70, CHIP_RK80}, Port::Any, Amr::Any, 2, 2},
};

bool Matches(const PortMaskRow& row, const CrtDeviceInfo& record) {
    if (row.kind != record.kind) return false;
    if (row.chips[0] != 0 && std::find(std::begin(row.chips), std::end(row.chips), ChipId) == std::end(row.chips))
        return false;
    switch (row.port) {
        case Port::Any: break;
        case Port::Is31: if (record.i2cPort != 0x31) return false; break;
        case Port::Not31: if (record.i2cPort == 0x31) return false; break;
        case Port::Is25: if (record.i2cPort != 0x25) return false; break;
        case Port::Not25: if (record.i2cPort == 0x25) return false; break;
    }
    switch (row.amr) {
        case Amr::Any: return true;
        case Amr::Zero: return AMRDigitalInterface == 0;
        case Amr::One: return AMRDigitalInterface == 1;
    }
    return false;
}

void SetPortMasks(CrtDeviceInfo& record) {
    for (const PortMaskRow& row : PORT_MASKS) {
        if (!Matches(row, record)) continue;
        record.PortPowerMask = row.power;
        record.PortSourceMask = row.source;
        return;
    }
}

// A monitor's own timing (the custom row) has no table word: it is computed.
DWORD PllWordFor(DWORD clockHz) {
    return SetModeByEDID == 2 ? ComputePLL(clockHz) : LookupPixelClock(clockHz);
}

void ProgramIGA1(const PipeGeometry& g, const ModeTimingRow& row) {
    SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 1);
    DWORD pitch = 0;
    ComputePipePitch(1, &pitch, 0);
    SetPipeOffset(pitch / 8, 1);
    // The product is formed before the shift, giving units of 16 bytes: 640 pixels at 16 bpp are
    // 1,280 bytes, so 80.
    SetPipeFetch((g.bpp / 8) * g.sourceWidth >> 4, 1);
    SetPipeDepth(1, g.bpp);
    SetPLLWord(PllWordFor(row.pixelClockHz), 1);
    // The double-scan modes (resolution codes 0-4) repeat every line.
    const bool doubleScan = g.sourceCode <= 4;
    // The flag and both registers are written in either case, so a larger mode clears the doubling
    // that a small one left behind.
    SmallModeFlag = doubleScan ? 1 : 0;
    WriteRegMask(outputs::CR09, doubleScan ? outputs::CR09_DOUBLE_SCAN : 0, outputs::CR09_DOUBLE_SCAN);
    WriteRegMask(outputs::CR33, doubleScan ? outputs::CR33_DOUBLE_SCAN : 0, outputs::CR33_DOUBLE_SCAN);
    LockCRTC();
}

void ProgramIGA2(const PipeGeometry& g, const ModeTimingRow& row) {
    SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 2);
    DWORD pitch = 0;
    ComputePipePitch(2, &pitch, 0);
    // This pipe's pitch goes up to a multiple of 16 bytes before it is turned into 8-byte units:
    // 1,284 becomes 1,296, so 162.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, 2);
    SetPipeFetch((g.bpp / 8) * g.sourceWidth >> 4, 2);
    SetPipeDepth(2, g.bpp);
    SetPLLWord(PllWordFor(row.pixelClockHz), 2);
    // The reset comes last, once timing, pitch, fetch, depth and clock are in place.
    ResetIGA2();
}

// Only the transmitter's DAC has settings here; with other kinds or chips CR9B keeps its value.
void SetCrtDriveRegisters(const CrtDeviceInfo& record) {
    if (record.kind != CRT_KIND_TRANSMITTER_DAC) return;
    if (ChipId == CHIP_RK60 || ChipId == CHIP_RK70 || ChipId == CHIP_RK80)
        WriteRegMask(outputs::CR9B, 0x0A, outputs::CR9B_DRIVE_MASK);
    else if (ChipId == CHIP_RK50)
        WriteRegMask(outputs::CR9B, 0x01, outputs::CR9B_DRIVE_MASK);
}

// The TE10's second DAC on, in its register order.
void StartTe10Dac(DWORD bit) {
    static constexpr BYTE SCRIPT[][2] = {{0x6E, 0x00}, {0x72, 0x00}, {0x00, 0x03}, {0x02, 0xA0},
                                         {0x0E, 0x38}, {0x1C, 0x20}, {0x1E, 0x40}};
    for (const auto& step : SCRIPT) I2CDevWrite(bit, step[0], step[1]);
}

// The register bit means off, so powering on writes zero under the mask.
void DacPower(bool on) {
    WriteRegMask(outputs::CR36, on ? 0 : outputs::CR36_DAC_OFF, outputs::CR36_DAC_POWER_MASK);
}

DWORD Count() {
    return CrtDeviceCount;
}

// The view points at the monitor inside the global record and does not copy it. The index is not
// checked, so it must be below Count().
OutputRecordView Record(DWORD i) {
    CrtDeviceInfo& r = CrtDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

// The mask is ignored: every CRT record is sensed again.
void Detect(DWORD /*mask*/) {
    DetectCrt();
}

}  // namespace

void InitCrt() {
    // With the table full the call does nothing, which keeps the count within the array.
    if (CrtDeviceCount >= MAX_OUTPUT_INSTANCES) return;
    CrtDeviceInfo& record = CrtDevices[CrtDeviceCount++];
    record = CrtDeviceInfo{};
    record.kind = CRT_KIND_CHIPSET_DAC;
    record.linkedRecord = -1;
}

void DetectCrt() {
    for (DWORD i = 0; i < CrtDeviceCount; ++i) {
        const DWORD bit = BitOf(i);
        // Only this record's bit changes, so the bits of other outputs in the shared mask survive.
        if (Sense(CrtDevices[i], bit)) ConnectedDevices |= bit;
        else ConnectedDevices &= ~bit;
    }
}

void SetCrtInfo() {
    // Detection has to come first: the supported bits are copied from the connected ones, and the
    // port mask rows compare the port that sensing may just have changed.
    DetectCrt();
    for (DWORD i = 0; i < CrtDeviceCount; ++i) {
        const DWORD bit = BitOf(i);
        SupportedDevices = (SupportedDevices & ~bit) | (ConnectedDevices & bit);
        SetPortMasks(CrtDevices[i]);
    }
}

void SetCrtMode(DWORD mask) {
    const int index = CrtIndexOfMask(mask);
    if (index < 0) return;
    const PipeGeometry g = GetDeviceTiming(mask);
    // A mode number outside the table falls back to row 0, so the reference is always valid.
    const ModeTimingRow& row = ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0];
    UnlockCRTC();
    if (OnIGA2(mask)) ProgramIGA2(g, row);
    else ProgramIGA1(g, row);
    // ProgramIGA1 has already locked the registers at its end; ProgramIGA2 has not, so this call
    // closes them on that path.
    LockCRTC();
    SetCrtDriveRegisters(CrtDevices[index]);
}

void EnableCrt(DWORD mask) {
    const int index = CrtIndexOfMask(mask);
    if (index < 0) return;
    // Rebuilt from the index, so the steps below address the record that was found and not other
    // bits the mask may hold.
    const DWORD bit = BitOf(index);
    switch (CrtDevices[index].kind) {
        case CRT_KIND_CHIPSET_DAC:
            DacPower(true);
            // Written for both pipes, so a DAC that moves back to IGA1 loses the IGA2 setting.
            WriteRegMask(outputs::SR16, OnIGA2(bit) ? outputs::SR16_DAC_FROM_IGA2 : 0, outputs::SR16_DAC_FROM_IGA2);
            break;
        case CRT_KIND_TRANSMITTER_DAC: StartKind4Transmitter(bit, 0x09, 0x00); break;
        case CRT_KIND_TE10_DAC: StartTe10Dac(bit); break;
        default: DacPower(true); break;
    }
}

void DisableCrt(DWORD mask) {
    const int index = CrtIndexOfMask(mask);
    if (index < 0) return;
    const DWORD bit = BitOf(index);
    switch (CrtDevices[index].kind) {
        case CRT_KIND_CHIPSET_DAC: DacPower(false); break;
        case CRT_KIND_TRANSMITTER_DAC: I2CDevUpdate(bit, 0x49, 0x01, 0x01); break;
        case CRT_KIND_TE10_DAC:
            // The second pipe is touched only if it feeds this output; on IGA1 just the TE10's own
            // registers are written.
            if (OnIGA2(bit)) {
                ResetIGA2();
                WriteRegMask(outputs::CR6A, 0, outputs::CR6A_IGA2_RESET);
                WriteRegMask(outputs::CR91, outputs::CR91_IGA2_OUTPUT_OFF, outputs::CR91_IGA2_OUTPUT_OFF);
            }
            I2CDevWrite(bit, 0x0E, 0x3F);
            I2CDevWrite(bit, 0x1D, 0x00);
            I2CDevWrite(bit, 0x1D, 0x80);
            break;
        default: DacPower(false); break;
    }
}

void SaveCrtMonitorName(DWORD mask) {
    const int index = CrtIndexOfMask(mask);
    if (index >= 0) SaveMonitorNameValue(u"MonitorNameCrt", static_cast<DWORD>(index), CrtDevices[index].monitor);
}

// Clears the control bits, loads clock-dependent values, then pulses the DAC until it reports
// ready. Only the low four bits of reg21Low are used, and final49 leaves bits 4 and 5 of register
// 0x49 as they are.
void StartKind4Transmitter(DWORD bit, BYTE reg21Low, BYTE final49) {
    I2CDevUpdate(bit, 0x1C, 0, 0x05);
    I2CDevUpdate(bit, 0x1F, 0, 0x5F);
    I2CDevUpdate(bit, 0x49, 0, 0xC0);
    const ModeTimingRow& row = ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0];
    // A clock of exactly 65 MHz already takes the high settings.
    const bool low = row.pixelClockHz < HIGH_CLOCK_HZ;
    I2CDevUpdate(bit, 0x31, 0x00, 0xFF);
    I2CDevUpdate(bit, 0x33, low ? 0x08 : 0x06, 0xFD);
    I2CDevUpdate(bit, 0x34, low ? 0x16 : 0x26, 0x3F);
    I2CDevUpdate(bit, 0x36, low ? 0x60 : 0xA0, 0xF0);
    Sleep(50);
    I2CDevUpdate(bit, 0x21, reg21Low & 0x0F, 0x0F);
    I2CDevUpdate(bit, 0x49, 0xC0, 0xC0);
    Sleep(10);
    auto pulse = [bit] {
        I2CDevUpdate(bit, 0x48, 0, 0x08);
        I2CDevUpdate(bit, 0x48, 0x08, 0x08);
    };
    pulse();
    // The status is read before each further pulse, so there are at most 21 with the first.
    // Running out is not reported, and the final write to 0x49 happens either way.
    for (int i = 0; i < DAC_START_PULSES; ++i) {
        if (I2CDevRead(bit, 0x4D) & 0x04) break;
        pulse();
    }
    I2CDevUpdate(bit, 0x49, final49 & 0xCF, 0xCF);
}

// A negative result means that the mask names no CRT record; the callers here test for it before
// they index CrtDevices.
int CrtIndexOfMask(DWORD mask) {
    return InstanceOfMask(CRT_BIT, CrtDeviceCount, mask);
}

// The entries are matched by position, so their order must follow the members of OutputOperations.
const OutputOperations CrtOperations = {
    CRT_BIT, Count, Record, InitCrt, Detect, SetCrtInfo, SetCrtMode, EnableCrt, DisableCrt, SaveCrtMonitorName,
};
