// The DVI output: the transmitters' probe and receiver sense, the sink's
// native size, the pipe programming of a mode (with the reduced-blanking
// timings, downscaling and shrink), and each source kind's power switching.
#include "driver/display/dvi.h"

#include <iterator>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/tmds_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crt.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/display_engine.h"
#include "driver/display/hdmi.h"
#include "driver/display/mode_table.h"
#include "driver/display/monitor_name.h"
#include "driver/display/output_kinds.h"
#include "driver/display/panel_scaler.h"
#include "driver/display/pipe_depth.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/pll.h"
#include "driver/display/tmds_transmitter.h"
#include "platform/ddk.h"
#include "platform/debug.h"

// Drives DVI outputs from a table of records whose index fixes each output's DeviceMask bit.
// InitDvi fills the table from I2C probes, and SetDviInfo then refreshes connection, native size
// and port masks and decides whether the current mode can be shown. SetDviMode turns the record
// and the current mode into one plan for a single pipe, and EnableDvi and DisableDvi switch the
// transmitter or encoder by kind. Results go to the shared ConnectedDevices and SupportedDevices
// masks. Records must exist and native sizes be known before a mode is set, because the native
// timing row is looked up from them.
DviDeviceInfo DviDevices[MAX_OUTPUT_INSTANCES];
DWORD DviDeviceCount;

// BuiltInTiming picks by position, so the 1080-line row must stay first. In each row blank start
// plus blank length gives the total: 1920 + 160 = 2080 and 1080 + 31 = 1111. The first row
// refreshes at 138400000 / (2080 * 1111), about 59.9 Hz.
const DviBuiltInTiming DviBuiltInTimings[2] = {
    {44, 138400000, PackTiming(2080, 1920), PackTiming(1920, 160), PackTiming(1968, 32), PackTiming(1111, 1080),
     PackTiming(1080, 31), PackTiming(1083, 5), 0x80},
    {45, 154600000, PackTiming(2080, 1920), PackTiming(1920, 160), PackTiming(1968, 32), PackTiming(1235, 1200),
     PackTiming(1200, 35), PackTiming(1203, 6), 0x80},
};

namespace {

constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr BYTE EDID2_SIGNATURE = 0x20;
constexpr BYTE EDID2_NATIVE_SIZE = 0x76;
constexpr BYTE EDID_INPUT = 20;
constexpr BYTE EDID_DIGITAL_INPUT = 0x80;

// Where the transmitters are looked for, in order, and what each answers.
struct DviProbeRow {
    BYTE port;
    BYTE kind;
};
// Row order decides record order, and with it which DeviceMask bit a transmitter gets. Kind 4
// tries port 0x31 last, unlike the other two kinds.
constexpr DviProbeRow DviProbeTable[] = {
    {0x25, 1}, {0x2C, 1}, {0x31, 1}, {0x26, 1}, {0x3D, 1},
    {0x25, 8}, {0x2C, 8}, {0x31, 8}, {0x26, 8}, {0x3D, 8},
    {0x25, 4}, {0x2C, 4}, {0x26, 4}, {0x3D, 4}, {0x31, 4},
};
struct DviIdRow {
    BYTE kind;
    BYTE address;
    BYTE idRegister;
    BYTE id;
};
// Kind 4 has two rows because it can answer at either address with the same id, so one probe row
// can yield two records on the same port.
constexpr DviIdRow DviIdTable[] = {
    {1, 0x10, 0x02, 0x92},
    {4, 0xEA, 0x4B, 0x17},
    {8, 0x70, 0x02, 0x06},
    {4, 0xEC, 0x4B, 0x17},
};

constexpr DWORD CODE_1920x1080 = 44;
constexpr DWORD CODE_1920x1200 = 45;
// 720 x 480, 720 x 576 and 848 x 480 are never sent to a DVI monitor as they are.
constexpr DWORD UNSENT_CODES[] = {8, 9, 12};

DWORD BitOf(DWORD index) {
    return InstanceBit(DVI_BIT, index);
}

bool OnIGA2(DWORD mask) {
    return IGAFromDeviceMask(mask) == 2;
}

// Appends a zeroed record and returns false when the table is full, which InitDvi takes as the
// signal to stop probing.
bool AddRecord(BYTE kind, BYTE port, BYTE address) {
    if (DviDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitDvi: no room for a DVI record of kind %d on port 0x%x!\n", kind, port));
        return false;
    }
    DviDeviceInfo& r = DviDevices[DviDeviceCount++];
    r = DviDeviceInfo{};
    r.kind = kind;
    r.i2cPort = port;
    r.i2cAddress = address;
    // Zero would name the first HDMI record, so an unlinked DVI has to carry -1.
    r.linkedHdmi = -1;
    return true;
}

// The kind-4 transmitter's DAC is a CRT output of its own.
void AddTransmitterDac(BYTE port, BYTE address) {
    // A full CRT table costs only the analog output; the DVI record added before stays in use.
    if (CrtDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitDvi: no room for the CRT record of the transmitter on port 0x%x!\n", port));
        return;
    }
    CrtDeviceInfo& crt = CrtDevices[CrtDeviceCount++];
    crt = CrtDeviceInfo{};
    crt.kind = CRT_KIND_TRANSMITTER_DAC;
    crt.i2cPort = port;
    crt.i2cAddress = address;
    // Links to the newest DVI record, so this must run right after the AddRecord that created it,
    // before another record is added.
    crt.linkedRecord = static_cast<INT>(DviDeviceCount - 1);
    // Found, not yet sensed: the CRT detection decides whether a monitor is on the DAC.
    ConnectedDevices &= ~InstanceBit(CRT_BIT, CrtDeviceCount - 1);
}

// On CHIP_RK60 the revision decides: 0x11 still uses port 0x3D, 0x12 and later use 0x31.
BYTE IntegratedTmdsDdcPort() {
    return (ChipId == CHIP_RK20 || (ChipId == CHIP_RK60 && ChipRevision > 0x11)) ? 0x31 : 0x3D;
}

// The sink's EDID EEPROM: kind 7 through the hardware controller, the others
// over the record's port.
BYTE DdcByte(const DviDeviceInfo& r, BYTE address, BYTE reg) {
    if (r.kind == DVI_KIND_INTEGRATED_HDMI) return HwI2CReadByte(address, reg);
    return I2CReadByte(r.i2cPort, address, reg);
}

// The kind-4 transmitter's TMDS receiver sense, with its sense path on for the read.
bool SenseTransmitterTmds(DWORD bit) {
    // The whole register is saved because bit 0, which DisableDvi sets to 1, is cleared for the
    // read. A saved 0x01 becomes 0xC0 while sensing and goes back to 0x01, so a transmitter that
    // was off is left off.
    const BYTE saved = I2CDevRead(bit, 0x49);
    I2CDevWrite(bit, 0x49, static_cast<BYTE>((saved & ~0xC1) | 0xC0));
    const bool sensed = (I2CDevRead(bit, 0x20) & 0x20) != 0;
    I2CDevWrite(bit, 0x49, saved);
    return sensed;
}

// Kinds 1 and 8 report the receiver in register 0x09 bit 2 while they are on.
bool SenseTransmitterReceiver(DWORD bit) {
    // 0x3B is the value EnableDvi writes to switch these kinds on. Restoring the saved value keeps
    // detection from leaving a disabled output running.
    const BYTE saved = I2CDevRead(bit, 0x08);
    I2CDevWrite(bit, 0x08, 0x3B);
    const bool sensed = (I2CDevRead(bit, 0x09) & 0x04) != 0;
    I2CDevWrite(bit, 0x08, saved);
    return sensed;
}

// The integrated encoders have no sense step here, so they pass and the EDID check in SinkPresent
// decides alone. Kind 3 never gets this far, since SinkPresent answers for it first.
bool ReceiverSensed(const DviDeviceInfo& r, DWORD bit) {
    switch (r.kind) {
        case DVI_KIND_INTEGRATED_TMDS:
        case DVI_KIND_INTEGRATED_HDMI: return true;
        case DVI_KIND_TRANSMITTER_DAC: return SenseTransmitterTmds(bit);
        case DVI_KIND_TRANSMITTER_1:
        case DVI_KIND_TRANSMITTER_8: return SenseTransmitterReceiver(bit);
        default: return false;
    }
}

bool SinkPresent(const DviDeviceInfo& r, DWORD bit) {
    // The HDMI transmitter answers for its own sink and no EDID is read here. When bit 0x40 of
    // register 0x41 is set, the transmitter is initialised before it is asked.
    if (r.kind == DVI_KIND_HDMI_TRANSMITTER) {
        if (I2CDevRead(bit, 0x41) & 0x40) InitTmdsTransmitter(bit);
        return IsHdmiSinkAttached(bit, 2) != 0;
    }
    // Without a receiver the slower EDID reads over I2C are skipped.
    if (!ReceiverSensed(r, bit)) return false;
    // Two bytes are enough to recognise an EDID 1.x header, which starts 00 FF; an EDID 2 block is
    // known by its first byte.
    const bool edid = (DdcByte(r, EDID_ADDRESS, 0) == 0x00 && DdcByte(r, EDID_ADDRESS, 1) == 0xFF) ||
                      DdcByte(r, EDID2_ADDRESS, 0) == EDID2_SIGNATURE;
    // Bit 7 of EDID byte 20 marks a digital input, so an analog monitor on the same DDC lines is
    // not taken for a DVI sink. Kind 7 skips this test.
    const bool digital =
        r.kind == DVI_KIND_INTEGRATED_HDMI || (DdcByte(r, EDID_ADDRESS, EDID_INPUT) & EDID_DIGITAL_INPUT) != 0;
    return edid && digital;
}

void NativeSizeFromEdid2(const DviDeviceInfo& r, DWORD* width, DWORD* height) {
    // Words are stored low byte first: 0x80 at 0x76 and 0x07 at 0x77 give a width of 0x0780, or
    // 1920.
    auto word = [&r](BYTE reg) {
        return DdcByte(r, EDID2_ADDRESS, reg) | static_cast<DWORD>(DdcByte(r, EDID2_ADDRESS, reg + 1)) << 8;
    };
    *width = word(EDID2_NATIVE_SIZE);
    *height = word(EDID2_NATIVE_SIZE + 2);
}

// Width and height each the largest of any timing the monitor lists; the two
// need not come from one mode.
void NativeSizeFromEdid1(const MonitorInfo& info, DWORD* width, DWORD* height) {
    *width = 640;
    *height = 480;
    // A record without mode lists keeps the 640 x 480 starting size, so the native size is never
    // zero after this call.
    const MonitorModes* lists = info.modeLists;
    if (!lists) return;
    for (const TimingNode* list : {lists->established, lists->standard, lists->detailed, lists->shortVideo})
        GrowToLargestTiming(list, width, height);
}

// Port masks (power, source) of an external transmitter (kinds 1, 3, 4, 8).
void TransmitterMasks(const DviDeviceInfo& r, DWORD plugSlot, DWORD* power, DWORD* source) {
    // The first matching rule wins, so the port tests further down count only on chips that are
    // not CHIP_RK10 and have neither ChipCaps bit of 0x6. Power and source masks are equal except
    // for power 8, which pairs with source 10; port 0x25 on such a chip gives 8 and 10.
    DWORD mask = 1;
    if (ChipId == CHIP_RK10) mask = r.i2cPort == 0x31 ? 1 : 2;
    else if (ChipCaps & 0x6) mask = 2;
    else if (r.i2cPort == 0x25 || (r.i2cPort == 0x31 && PCIEI2CPort == 0 && plugSlot == 0)) mask = 8;
    *power = mask;
    *source = mask == 8 ? 10 : mask;
}

// The integrated kinds have fixed masks, and plugSlot matters only to external transmitters. Kind
// 7 has no port power bits, hence its zero.
void SetPortMasks(DviDeviceInfo& r, DWORD plugSlot) {
    switch (r.kind) {
        case DVI_KIND_INTEGRATED_TMDS: r.PortPowerMask = r.PortSourceMask = 8; break;
        case DVI_KIND_INTEGRATED_HDMI:
            r.PortPowerMask = 0;
            r.PortSourceMask = 0x10;
            break;
        default: TransmitterMasks(r, plugSlot, &r.PortPowerMask, &r.PortSourceMask); break;
    }
}

bool IsUnsentCode(DWORD code) {
    for (DWORD c : UNSENT_CODES)
        if (c == code) return true;
    return false;
}

// Whether the output can show the current mode: as it is, through the
// downscaler (up to 4/3 of the native size), or through shrink.
bool ShowsMode(const DviDeviceInfo& r, DWORD bit) {
    // A record whose native size is still 0 x 0 fails both size tests, which leaves shrink as its
    // only way to show a mode.
    const DWORD w = r.nativeWidth;
    const DWORD h = r.nativeHeight;
    if (ModeWidth <= w && ModeHeight <= h && !IsUnsentCode(ModeTimingId) && SmallModeFlag == 0) return true;
    // Multiplying instead of dividing keeps the 4/3 limit exact. For a 1280 x 1024 monitor, 1600 x
    // 1200 passes (4800 <= 5120 and 3600 <= 4096), while 1920 x 1080 fails on width (5760 > 5120).
    if ((ChipCaps & 0x10) && ModeWidth >= w && ModeHeight >= h && ModeWidth * 3 <= w * 4 && ModeHeight * 3 <= h * 4)
        return true;
    return GetShrinkDevice(bit) != 0;
}

// A timing in the mode-row form with its clock.
struct Timing {
    TimingWords words;
    DWORD clockHz;
};

Timing TimingOf(const ModeTimingRow& row) {
    return {{row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync}, row.pixelClockHz};
}

Timing TimingOf(const DviBuiltInTiming& t) {
    return {{t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync}, t.pixelClockHz};
}

bool HasBuiltInTiming(DWORD code) {
    return code == CODE_1920x1080 || code == CODE_1920x1200;
}

// Every code other than 1920 x 1080 gets the 1920 x 1200 row, so callers must check
// HasBuiltInTiming first.
const DviBuiltInTiming& BuiltInTiming(DWORD code) {
    return DviBuiltInTimings[code == CODE_1920x1080 ? 0 : 1];
}

// A mode number beyond the table falls back to row 0 instead of reading past the end.
const ModeTimingRow& CurrentModeRow() {
    return ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0];
}

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

// Bits are cleared before they are set, so a bit in both masks ends up set. A field is changed by
// passing its mask as clear and its new value as set.
void UpdateMmio(DWORD offset, DWORD set, DWORD clear) {
    WRITE_REGISTER_ULONG(Mmio(offset), (READ_REGISTER_ULONG(Mmio(offset)) & ~clear) | set);
}

// The integrated HDMI encoder's clock range for the pixel clock.
void SetHdmiClockRange(DWORD clockHz) {
    // Each limit belongs to the faster range: 135 MHz itself gives 0, 108 MHz gives 1, 65 MHz
    // gives 2 and 25.2 MHz gives 3. The value lands in the register's top two bits.
    DWORD range = 3;
    if (clockHz >= 135000000) range = 0;
    else if (clockHz >= 67500000) range = 1;
    else if (clockHz >= 33750000) range = 2;
    UpdateMmio(tmds::HDMI_PHY, range << 30, tmds::HDMI_PHY_CLOCK_RANGE);
}

// What one pipe gets for a DVI mode.
struct DviPipePlan {
    PipeGeometry g;
    Timing mode;    // M: the mode's timing
    Timing native;  // N: the monitor's native timing
    Timing sent;    // T: what the pipe runs (N with shrink, else M)
    bool shrink;
    DWORD nativeOutputSize;  // native row's active width << 16 | active height
};

// SetModeByEDID 2 takes precedence and computes the word from the timing actually sent. Otherwise
// a downscaled mode runs the PLL at twice the native clock, so a 108 MHz native timing asks for
// 216 MHz, and the remaining modes use the lookup.
DWORD PllWordFor(const DviPipePlan& p) {
    if (SetModeByEDID == 2) return ComputePLL(p.sent.clockHz);
    if (p.g.downscale) return ComputePLL(2 * p.native.clockHz);
    return LookupPixelClock(p.sent.clockHz);
}

void ProgramPipe(const DviPipePlan& p, int pipe) {
    // Centred timing needs both the mode's and the native words. With shrink the pipe simply runs
    // the native timing held in sent, so this path is skipped.
    if (p.g.downscale && !p.shrink) {
        SetCenteredTiming(pipe, p.mode.words, p.native.words);
    } else {
        const TimingWords& t = p.sent.words;
        SetCRTCTiming(t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync, pipe);
    }
    DWORD pitch = 0;
    ComputePipePitch(pipe, &pitch, p.shrink ? 1 : 0);
    // The pitch is rounded up to 16 bytes and set in units of 8: 5464 becomes 5472 and is written
    // as 684.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, pipe);
    // The multiplication comes before the shift, so this is the line's bytes in units of 16: 1920
    // pixels at 32 bpp give 7680 >> 4 = 480.
    SetPipeFetch((p.g.bpp / 8) * p.g.sourceWidth >> 4, pipe);
    SetPipeDepth(pipe, p.g.bpp);
    SetPLLWord(PllWordFor(p), pipe);
}

// The pipe's shrink record takes the pipe and the size the monitor shows,
// and the shrink surface is made for the output.
void SetUpShrink(const DviPipePlan& p, int pipe, DWORD mask) {
    // Pipes are numbered from 1 and the records from 0. The record is filled before the surface is
    // requested, and a pipe without a record still gets the request.
    ShrinkRecord* record = ShrinkRecords[pipe - 1];
    if (record) {
        record->Pipe = static_cast<DWORD>(pipe);
        record->OutputSize = p.nativeOutputSize;  // SetDviShrinkOutputSize
    }
    AllocShrinkSurface(mask);
}

void EnableIntegratedHdmi() {
    UpdateMmio(tmds::HDMI_PHY, 0, tmds::HDMI_PHY_POWER_DOWN);
    UpdateMmio(tmds::HDMI_ENABLE, 0x1, 0);
    UpdateMmio(tmds::HDMI_PHY_RESET, 0, 0x1);
    UpdateMmio(tmds::HDMI_CONTROL, 0x42, 0);
    UpdateMmio(tmds::HDMI_PHY_CONTROL, 0x40, 0);
    UpdateMmio(tmds::HDMI_PHY_DRIVE, 0x00FFFF00, 0x00FFFF00);
    UpdateMmio(tmds::HDMI_PACKETS, 0, 0x2);
    // Clears everything except the clock range, which SetDviMode chose from the pixel clock. The
    // mode must therefore be set before the encoder is enabled, or an old range stays in force.
    UpdateMmio(tmds::HDMI_PHY, tmds::HDMI_PHY_DVI_SETTINGS, ~tmds::HDMI_PHY_CLOCK_RANGE);
    UpdateMmio(tmds::HDMI_PHY_CONTROL, 0x20, 0);
}

void EnableTransmitter8(DWORD bit) {
    // The first step writes 0x3A, the same value DisableDvi uses, and the last writes 0x3B.
    // Registers 0x09, 0x0A and 0x0C are thus loaded while the transmitter is off.
    static constexpr BYTE SCRIPT[][2] = {{0x08, 0x3A}, {0x09, 0x30}, {0x0A, 0x90}, {0x0C, 0x89}, {0x08, 0x3B}};
    for (const auto& step : SCRIPT) I2CDevWrite(bit, step[0], step[1]);
}

DWORD Count() {
    return DviDeviceCount;
}

// The monitor pointer refers into DviDevices itself, and the index is not checked, so callers must
// stay below Count().
OutputRecordView Record(DWORD i) {
    DviDeviceInfo& r = DviDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

}  // namespace

// Tries each port with the id rows of its kind and appends a record per match; the count is not
// reset first. A table that fills up during probing ends the function, so the integrated encoder
// is then not added either.
void InitDvi() {
    for (const DviProbeRow& probe : DviProbeTable) {
        for (const DviIdRow& id : DviIdTable) {
            if (id.kind != probe.kind) continue;
            if (I2CReadByte(probe.port, id.address, id.idRegister) != id.id) continue;
            if (!AddRecord(probe.kind, probe.port, id.address)) return;
            if (probe.kind == DVI_KIND_TRANSMITTER_DAC) AddTransmitterDac(probe.port, id.address);
        }
    }
    // The integrated encoder has no I2C address of its own, hence 0; its port serves only to read
    // the monitor's DDC.
    if (ChipCaps & 0x2) AddRecord(DVI_KIND_INTEGRATED_TMDS, IntegratedTmdsDdcPort(), 0);
}

// Bits of outputs outside the mask keep their earlier state.
void DetectDvi(DWORD mask) {
    for (DWORD i = 0; i < DviDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = BitOf(i);
        if (!(mask & bit)) continue;
        if (SinkPresent(DviDevices[i], bit)) ConnectedDevices |= bit;
        else ConnectedDevices &= ~bit;
    }
}

void UpdateDviNativeSizes() {
    for (DWORD i = 0; i < DviDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        DviDeviceInfo& r = DviDevices[i];
        const DWORD kind = r.monitor.kind;
        // The 2.0 kind must match in all its bits, and the signature is read again from the
        // monitor. If either test fails, the 1.x lists are used when that kind is flagged; with
        // neither, the stored size stays.
        if ((kind & EDID_KIND_2_0) == EDID_KIND_2_0 && DdcByte(r, EDID2_ADDRESS, 0) == EDID2_SIGNATURE) {
            NativeSizeFromEdid2(r, &r.nativeWidth, &r.nativeHeight);
            r.nativeCode = NearestResolutionCode(r.nativeWidth, r.nativeHeight);
        } else if (kind & EDID_KIND_1X) {
            NativeSizeFromEdid1(r.monitor, &r.nativeWidth, &r.nativeHeight);
            r.nativeCode = NearestResolutionCode(r.nativeWidth, r.nativeHeight);
        }
        // A DVI that shares its connector with an HDMI record shows what that record's sink is.
        const INT hdmi = r.linkedHdmi;
        // The HDMI size replaces the DVI's own only while that HDMI record counts as connected, so
        // HDMI detection has to be up to date by now.
        if (hdmi >= 0 && static_cast<DWORD>(hdmi) < HdmiDeviceCount &&
            (ConnectedDevices & InstanceBit(HDMI_BIT, static_cast<DWORD>(hdmi)))) {
            r.nativeWidth = HdmiDevices[hdmi].nativeWidth;
            r.nativeHeight = HdmiDevices[hdmi].nativeHeight;
        }
    }
}

// Sizes must be refreshed before the loop, since ShowsMode compares the current mode with them.
// The supported bit says only that the mode fits; it does not depend on the connected bit.
void SetDviInfo() {
    DetectDvi(AllInstances(DVI_BIT));
    UpdateDviNativeSizes();
    const DWORD plugSlot = ReadDriverDword(u"DVIPlugSlot");
    for (DWORD i = 0; i < DviDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        DviDeviceInfo& r = DviDevices[i];
        const DWORD bit = BitOf(i);
        SetPortMasks(r, plugSlot);
        if (ShowsMode(r, bit)) SupportedDevices |= bit;
        else SupportedDevices &= ~bit;
    }
}

// Works on the first DVI in the mask and does nothing when there is none. The plan is completed
// before any register is written, because the clock range, timing and PLL all depend on which
// timing is sent.
void SetDviMode(DWORD mask) {
    const int index = DviIndexOfMask(mask);
    if (index < 0) return;
    const DviDeviceInfo& r = DviDevices[index];
    DviPipePlan p{};
    p.g = GetDeviceTiming(mask);
    p.shrink = GetShrinkDevice(mask) != 0;
    const DWORD code = p.g.sourceCode;
    const ModeTimingRow& nativeRow = ModeTimingTable[DviNativeModeRow(static_cast<DWORD>(index))];
    p.native = HasBuiltInTiming(code) ? TimingOf(BuiltInTiming(code)) : TimingOf(nativeRow);
    // The built-in timings are 60 Hz ones, so another refresh rate has to use the current mode's
    // row.
    p.mode = (p.g.refresh == 60 && HasBuiltInTiming(code)) ? TimingOf(BuiltInTiming(code)) : TimingOf(CurrentModeRow());
    p.sent = p.shrink ? p.native : p.mode;
    // Packs the size for the shrink record, for example 1280 x 1024 as 0x05000400.
    p.nativeOutputSize = High16(nativeRow.hTotalActive) << 16 | High16(nativeRow.vTotalActive);

    if (r.kind == DVI_KIND_INTEGRATED_HDMI) SetHdmiClockRange(p.sent.clockHz);
    if (OnIGA2(mask)) {
        ProgramPipe(p, 2);
        if (p.shrink) SetUpShrink(p, 2, mask);
    } else {
        // Only the first pipe's programming is bracketed by unlock and lock; the second pipe is
        // programmed without them.
        UnlockCRTC();
        ProgramPipe(p, 1);
        LockCRTC();
        if (p.shrink) SetUpShrink(p, 1, mask);
    }
    SetDviDriveRegisters(mask);
}

void SetDviDriveRegisters(DWORD mask) {
    const int index = DviIndexOfMask(mask);
    if (index < 0) return;
    const BYTE kind = DviDevices[index].kind;
    // -1 means the register is left alone. Zero cannot serve for that, since it is a real setting
    // for kind 1 on CHIP_RK70.
    int drive = -1;
    if (ChipId == CHIP_RK60 || ChipId == CHIP_RK80) {
        if (kind != DVI_KIND_INTEGRATED_TMDS) drive = 0x0A;
    } else if (ChipId == CHIP_RK70) {
        if (kind == DVI_KIND_TRANSMITTER_1) drive = 0x00;
        else if (kind == DVI_KIND_TRANSMITTER_DAC) drive = 0x0A;
    } else if (ChipId == CHIP_RK50) {
        if (kind == DVI_KIND_TRANSMITTER_DAC) drive = 0x01;
    }
    if (drive >= 0) WriteRegMask(outputs::CR9B, static_cast<BYTE>(drive), outputs::CR9B_DRIVE_MASK);
}

void EnableDvi(DWORD mask) {
    const int index = DviIndexOfMask(mask);
    if (index < 0) return;
    // The single record's bit is used from here on, not the caller's mask, which may name several
    // outputs.
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    switch (DviDevices[index].kind) {
        case DVI_KIND_TRANSMITTER_1: I2CDevWrite(bit, 0x08, 0x3B); break;
        case DVI_KIND_INTEGRATED_TMDS:
            // Two controls gate the integrated encoder: the on bit is set and the off bit cleared.
            // DisableDvi sets only the off bit, so enabling must always clear it.
            WriteRegMask(tmds::CR6A, tmds::CR6A_TMDS_ON, tmds::CR6A_TMDS_ON);
            WriteRegMask(tmds::CR91, 0, tmds::CR91_TMDS_OFF);
            break;
        case DVI_KIND_HDMI_TRANSMITTER:
            // The switch's disable powered the transmitter down: started again
            // first, as the HDMI enable does, or the DVI stays dark until a
            // poll pass wakes it.
            InitTmdsTransmitter(bit);
            SetTmdsTransmitterMode(bit, 2);
            break;
        case DVI_KIND_TRANSMITTER_DAC: StartKind4Transmitter(bit, 0x08, 0xCE); break;
        case DVI_KIND_INTEGRATED_HDMI: EnableIntegratedHdmi(); break;
        case DVI_KIND_TRANSMITTER_8: EnableTransmitter8(bit); break;
        default: break;
    }
}

void DisableDvi(DWORD mask) {
    const int index = DviIndexOfMask(mask);
    if (index < 0) return;
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    // An output on the second pipe has that pipe reset and its output switched off before the
    // transmitter is touched. For the first pipe nothing is done here.
    if (OnIGA2(bit)) {
        ResetIGA2();
        WriteRegMask(outputs::CR91, outputs::CR91_IGA2_OUTPUT_OFF, outputs::CR91_IGA2_OUTPUT_OFF);
    }
    switch (DviDevices[index].kind) {
        case DVI_KIND_TRANSMITTER_1:
        case DVI_KIND_TRANSMITTER_8: I2CDevWrite(bit, 0x08, 0x3A); break;
        case DVI_KIND_INTEGRATED_TMDS: WriteRegMask(tmds::CR91, tmds::CR91_TMDS_OFF, tmds::CR91_TMDS_OFF); break;
        case DVI_KIND_HDMI_TRANSMITTER:
            InitTmdsTransmitter(bit);
            PowerDownTmdsTransmitter(bit, 2);
            break;
        case DVI_KIND_TRANSMITTER_DAC: I2CDevUpdate(bit, 0x49, 0x01, 0x01); break;
        case DVI_KIND_INTEGRATED_HDMI:
            UpdateMmio(tmds::HDMI_ENABLE, 0, 0x1);
            UpdateMmio(tmds::HDMI_PHY, 0, tmds::HDMI_PHY_POWER_DOWN);
            UpdateMmio(tmds::HDMI_CONTROL, 0, 0x2);
            break;
        default: break;
    }
    // Runs for every kind once a record was found, including those the switch does not handle.
    WriteRegMask(tmds::CR6B, 0, tmds::CR6B_DIGITAL_PORT);
}

void SaveDviMonitorName(DWORD mask) {
    const int index = DviIndexOfMask(mask);
    if (index >= 0) SaveMonitorNameValue(u"MonitorNameDvi", static_cast<DWORD>(index), DviDevices[index].monitor);
}

int DviIndexOfMask(DWORD mask) {
    return InstanceOfMask(DVI_BIT, DviDeviceCount, mask);
}

// Row 0 is a valid table row, so a caller cannot tell a failed lookup from a real match there.
int DviNativeModeRow(DWORD index) {
    if (index >= DviDeviceCount || index >= MAX_OUTPUT_INSTANCES) return 0;
    return FindModeRow(DviDevices[index].nativeCode);
}

// The entries are matched by position, so their order must follow the members of OutputOperations.
const OutputOperations DviOperations = {
    DVI_BIT, Count, Record, InitDvi, DetectDvi, SetDviInfo, SetDviMode, EnableDvi, DisableDvi, SaveDviMonitorName,
};
