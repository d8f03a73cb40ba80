// The HDMI output: the transmitters' and the integrated encoder's records,
// sink detection, the pipe programming of a fixed CEA format with the desktop
// mode scaled, centred, contracted or shrunk into it, and each kind's power
// switching. The InfoFrames are in hdmi_infoframes.cpp, the audio clock in
// hdmi_audio.cpp.
#include "driver/display/hdmi.h"

#include <algorithm>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/hdmi_regs.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/display_engine.h"
#include "driver/display/dvi.h"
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
#include "platform/threads.h"

// Only the first HdmiDeviceCount records are valid. A record's position also picks its device bit
// through BitOf, so records must not be reordered once bits have been handed out.
HdmiDeviceInfo HdmiDevices[MAX_OUTPUT_INSTANCES];
DWORD HdmiDeviceCount;

namespace {

using namespace hdmi_regs;

// Ports are probed in this order, which decides the index, and so the device bit, of each
// transmitter found.
constexpr BYTE TRANSMITTER_PORTS[] = {0x31, 0x25, 0x26, 0x2C, 0x3D};
constexpr BYTE TRANSMITTER_ADDRESS = 0x72;

constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr BYTE EDID2_SIGNATURE = 0x20;
constexpr BYTE EDID2_NATIVE_SIZE = 0x76;

// The first extension block as the integrated encoder's detection reads it.
constexpr DWORD CEA_TAG_AT = 128;
constexpr DWORD CEA_REVISION_AT = 129;
constexpr DWORD CEA_DATA_END_AT = 130;
constexpr DWORD CEA_FIRST_BLOCK_AT = 132;
constexpr DWORD CEA_CHECKSUM_AT = 255;
constexpr BYTE VENDOR_BLOCK_TAG = 3;
constexpr BYTE HDMI_OUI[3] = {0x03, 0x0C, 0x00};

constexpr DWORD INTERLACED_FORMAT = 6;

DWORD BitOf(DWORD index) {
    return InstanceBit(HDMI_BIT, index);
}

// Callers treat every answer other than 2 as IGA1.
bool OnIGA2(DWORD mask) {
    return IGAFromDeviceMask(mask) == 2;
}

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(Mmio(offset));
}

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(Mmio(offset), value);
}

// Clearing comes before setting, so a bit named in both masks ends up set. The read and the write
// are separate accesses, and a change made between them would be lost.
void UpdateMmio(DWORD offset, DWORD set, DWORD clear) {
    WriteMmio(offset, (ReadMmio(offset) & ~clear) | set);
}

// An HDMI record and its DVI twin on the same device; neither when either
// table is full.
void AddPair(BYTE kind, BYTE port, BYTE address) {
    // Both tables are checked before either is written, so a record never exists without its twin.
    if (HdmiDeviceCount >= MAX_OUTPUT_INSTANCES || DviDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitHdmi: no room for an HDMI record of kind %d on port 0x%x!\n", kind, port));
        return;
    }
    HdmiDeviceInfo& h = HdmiDevices[HdmiDeviceCount];
    h = HdmiDeviceInfo{};
    h.kind = kind;
    h.i2cPort = port;
    h.i2cAddress = address;
    DviDeviceInfo& d = DviDevices[DviDeviceCount++];
    d = DviDeviceInfo{};
    d.kind = kind;
    d.i2cPort = port;
    d.i2cAddress = address;
    // Stores the index of the HDMI record filled above, which is why HdmiDeviceCount is raised
    // only afterwards.
    d.linkedHdmi = static_cast<INT>(HdmiDeviceCount);
    ++HdmiDeviceCount;
}

// Clearing the active bit as well keeps an output without a sink from still counting as in use.
void SinkGone(DWORD bit) {
    ConnectedDevices &= ~bit;
    ActiveDevices &= ~bit;
}

BYTE EdidByte(DWORD at) {
    return HwI2CReadByte(EDID_ADDRESS, static_cast<BYTE>(at));
}

// The integrated encoder's sink. The data-block walk ends where the
// extension's detailed timings start (128 + its byte 2), clamped to the
// checksum byte, so detailed-timing bytes are never taken for block headers.
void DetectIntegratedSink(HdmiDeviceInfo& r, DWORD bit) {
    // The second byte is read only when the first one matches. Without this header, an EDID 2.0
    // identifier at the other address leaves the device bits as they were, and anything else drops
    // the sink.
    const bool edid1 = EdidByte(0) == 0x00 && EdidByte(1) == 0xFF;
    if (!edid1) {
        if (HwI2CReadByte(EDID2_ADDRESS, 0) != EDID2_SIGNATURE) SinkGone(bit);
        return;
    }
    // Without a revision 3 CEA extension the sink is taken as DVI; its connected and active bits
    // are not touched.
    if (EdidByte(CEA_TAG_AT) != 0x02 || EdidByte(CEA_REVISION_AT) != 0x03) {
        r.sinkType = HDMI_SINK_DVI;
        return;
    }
    const DWORD dataEnd = EdidByte(CEA_DATA_END_AT);
    // Offsets 0 and 4 both leave no room for data blocks, and such a sink is dropped.
    if (dataEnd == 0 || dataEnd == 4) {
        SinkGone(bit);
        return;
    }
    // An offset of 30 ends the walk at byte 158; an offset of 200 is cut to 127 and ends it at
    // byte 255.
    const DWORD end = CEA_TAG_AT + std::min<DWORD>(dataEnd, CEA_CHECKSUM_AT - CEA_TAG_AT);
    for (DWORD at = CEA_FIRST_BLOCK_AT; at < end;) {
        const BYTE header = EdidByte(at);
        // The low five bits are the payload length and the upper three the tag: 0x65 is a vendor
        // block (tag 3) with 5 payload bytes, and the next header is 6 bytes on.
        const DWORD length = header & 0x1Fu;
        // Keeps at + length within 255. The identifier reads below therefore cannot wrap round to
        // byte 0 in EdidByte's cast.
        if (at + length > CEA_CHECKSUM_AT) {
            SinkGone(bit);
            return;
        }
        if ((header >> 5) == VENDOR_BLOCK_TAG) {
            // The identifier is compared low byte first, and the loop stops at the first mismatch
            // to save bus reads. A block shorter than three bytes cannot match.
            bool hdmi = length >= 3;
            for (DWORD i = 0; hdmi && i < 3; ++i) hdmi = EdidByte(at + 1 + i) == HDMI_OUI[i];
            if (hdmi) {
                ConnectedDevices |= bit;
                r.sinkType = HDMI_SINK_HDMI;
            } else {
                r.sinkType = HDMI_SINK_DVI;
            }
            // The first vendor block decides the sink type; later ones are not looked at.
            return;
        }
        at += length + 1;
    }
}

// Prefers the size an EDID 2.0 device states, then the timings of an EDID 1.x. With neither, the
// record keeps the size it had.
void NativeSize(HdmiDeviceInfo& r) {
    const DWORD kind = r.monitor.kind;
    auto byte = [&r](BYTE reg) -> DWORD {
        return r.kind == HDMI_KIND_INTEGRATED ? HwI2CReadByte(EDID2_ADDRESS, reg)
                                              : I2CReadByte(r.i2cPort, EDID2_ADDRESS, reg);
    };
    // The identifier is read again from the device, so a kind bit left from an earlier detection
    // is not enough to use the size registers.
    if ((kind & EDID_KIND_2_0) == EDID_KIND_2_0 && byte(0) == EDID2_SIGNATURE) {
        // Each size is a little-endian pair: 0x80 0x07 gives 1920.
        r.nativeWidth = byte(EDID2_NATIVE_SIZE) | byte(EDID2_NATIVE_SIZE + 1) << 8;
        r.nativeHeight = byte(EDID2_NATIVE_SIZE + 2) | byte(EDID2_NATIVE_SIZE + 3) << 8;
    } else if (kind & EDID_KIND_1X) {
        // This is the starting size handed on for the four lists, and it stands when the record
        // has no mode lists.
        r.nativeWidth = 640;
        r.nativeHeight = 480;
        if (const MonitorModes* lists = r.monitor.modeLists)
            for (const TimingNode* list : {lists->established, lists->standard, lists->detailed, lists->shortVideo})
                GrowToLargestTiming(list, &r.nativeWidth, &r.nativeHeight);
    }
}

// Starts from the record's present masks, so a chip or port without an assignment below keeps what
// it has.
void SetPortMasks(HdmiDeviceInfo& r) {
    DWORD power = r.PortPowerMask;
    DWORD source = r.PortSourceMask;
    switch (ChipId) {
        case CHIP_RK10:
            if (r.i2cPort == 0x31) power = source = 1;
            break;
        case CHIP_RK20:
        case CHIP_RK30: power = source = 2; break;
        case CHIP_RK40:
        case CHIP_RK50:
            // On these two chips port 0x25 gets power mask 8 and source mask 10, while any other
            // port gets 1 for both.
            power = r.i2cPort == 0x25 ? 8 : 1;
            source = r.i2cPort == 0x25 ? 10 : 1;
            break;
        case CHIP_RK60:
        case CHIP_RK70:
        case CHIP_RK80:
            // The integrated encoder has no port power bits here. A power mask of 0 also keeps it
            // out of both pad branches in SetHdmiDriveRegisters.
            power = r.kind == HDMI_KIND_INTEGRATED ? 0 : 2;
            source = r.kind == HDMI_KIND_INTEGRATED ? 0x10 : 2;
            break;
        default: break;
    }
    r.PortPowerMask = power;
    r.PortSourceMask = source;
}

// Whether the format can carry the current mode: the format must fit the
// sink, and the mode must be its size, or smaller with the upscaler
// (ChipCaps 0x100), or up to 4/3 larger with the downscaler (0x10), or shrunk.
bool CarriesMode(const HdmiDeviceInfo& r, DWORD bit) {
    const HdmiFormat& f = HdmiFormatRow(r.modeIndex);
    const DWORD w = High16(f.hTotalActive);
    // The interlaced row counts the lines of one field, so 540 stands for a frame of 1080 lines.
    const DWORD h = High16(f.vTotalActive) * (r.modeIndex == INTERLACED_FORMAT ? 2 : 1);
    if (r.modeIndex == INTERLACED_FORMAT && !(ChipCaps & 0x200)) return false;
    // Tested before any scaling: no scaler helps when the sink itself is smaller than the format.
    if (w > r.nativeWidth || h > r.nativeHeight) return false;
    if (ModeWidth == w && ModeHeight == h) return true;
    if ((ChipCaps & 0x100) && ModeWidth <= w && ModeHeight <= h) return true;
    // The 4/3 limit is checked in whole numbers. A 1280 x 720 format takes modes up to 1706 x 960,
    // since 1706 * 3 = 5118 is within 5120 and 960 * 3 equals 720 * 4.
    if ((ChipCaps & 0x10) && ModeWidth >= w && ModeHeight >= h && ModeWidth * 3 <= w * 4 && ModeHeight * 3 <= h * 4)
        return true;
    return GetShrinkDevice(bit) != 0;
}

TimingWords WordsOf(const HdmiFormat& f) {
    return {f.hTotalActive, f.hBlank, f.hSync, f.vTotalActive, f.vBlank, f.vSync};
}

TimingWords WordsOf(const ModeTimingRow& row) {
    return {row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync};
}

// IGA2's interlaced scan: the half-line position and the enable, on the two
// chips whose IGA2 can interlace.
void SetIga2Interlace(bool interlaced, DWORD halfLine) {
    const DWORD v = interlaced ? halfLine : 0;
    const BYTE on = interlaced ? CR67_INTERLACED : 0;
    if (ChipId == CHIP_RK70) {
        // With interlacing off the position is 0, and the condition keeps v - 1 from wrapping.
        WriteRegMask(CRFC, static_cast<BYTE>(interlaced ? (v - 1) >> 8 : 0), HALF_LINE_HIGH_MASK);
        WriteReg(CRFB, static_cast<BYTE>(v & 0xFF));
        WriteRegMask(CR67, on, CR67_INTERLACED);
    } else if (ChipId == CHIP_RK80) {
        // This chip keeps the half-line position in other registers than the one above, and for
        // interlaced output it also needs the encoder's output bit.
        WriteRegMask(CRFD, 0, CRFD_IGA2);
        WriteRegMask(CRAC, static_cast<BYTE>(v >> 8), HALF_LINE_HIGH_MASK);
        WriteReg(CRAB, static_cast<BYTE>(v & 0xFF));
        WriteRegMask(CR67, on, CR67_INTERLACED);
        if (interlaced) UpdateMmio(CONTROL, CONTROL_OUTPUT, 0);
    }
}

// One pipe for the format: the mode centred in it when downscaling, else the
// format itself (contracted around a scaled-up mode); pitch, fetch, depth and
// the pixel clock.
void ProgramPipe(int pipe, const PipeGeometry& g, TimingWords mode, TimingWords format, DWORD clockHz,
                 bool interlaced) {
    // The desktop mode's own timing is used only in this branch; in the other one the format's
    // timing drives the pipe.
    if (g.downscale) {
        // Only the active lines are halved, to match one field; the vertical total in the low half
        // stays.
        if (interlaced) mode.vTotalActive = PackTiming(Low16(mode.vTotalActive), High16(mode.vTotalActive) / 2);
        SetCenteredTiming(pipe, mode, ContractTiming(g, format));
    } else {
        if (g.upscale) {
            ScalingFactors factors{};
            // The contraction is taken off both sides: an output width of 1920 with an
            // xContraction of 32 leaves 1856 pixels to scale into.
            CalcScalingFactors(g.sourceWidth, g.sourceHeight, g.outputWidth - 2 * g.xContraction,
                               g.outputHeight - 2 * g.yContraction, &factors);
            ProgramPanelScaling(pipe, 1, &factors);
            // The timing must shrink by the same contraction the factors were computed for, or the
            // scaled picture would not fill the active area.
            format = ContractTiming(g, format);
        }
        const TimingWords& t = format;
        SetCRTCTiming(t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync, pipe);
        if (pipe == 1 && (ChipCaps & 0x8000))
            SetCRTCTimingMMIO(t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync, interlaced ? 1 : 0);
    }
    DWORD pitch = 0;
    ComputePipePitch(pipe, &pitch, 0);
    // The pitch is rounded up to 16 bytes and passed in units of 8: 5464 becomes 5472, so 684.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, pipe);
    // The fetch counts units of 16 bytes: 1920 pixels at 32 bpp are 7680 bytes, so 480.
    SetPipeFetch((g.bpp / 8) * g.sourceWidth >> 4, pipe);
    SetPipeDepth(pipe, g.bpp);
    // Downscaling runs the pipe at twice the format's clock: 74250000 Hz becomes a request for
    // 148500000 Hz.
    SetPLLWord(g.downscale ? ComputePLL(2 * clockHz) : LookupPixelClock(clockHz), pipe);
}

// The pipe's shrink record takes the pipe and the format's size, and the
// shrink surface is made for the output.
void SetUpShrink(int pipe, const HdmiDeviceInfo& r, const HdmiFormat& f, DWORD mask) {
    // Pipes count from 1 and the records from 0. A pipe without a record skips this step.
    if (ShrinkRecord* record = ShrinkRecords[pipe - 1]) {
        const DWORD height = High16(f.vTotalActive) * (r.modeIndex == INTERLACED_FORMAT ? 2 : 1);
        record->Pipe = static_cast<DWORD>(pipe);
        // Width goes in the upper half and frame height in the lower: 1920 x 1080 is 0x07800438.
        record->OutputSize = High16(f.hTotalActive) << 16 | height;
    }
    AllocShrinkSurface(mask);
}

// Drive values: d for the port's drive register, b1-b3 the extra pad bits.
struct Drive {
    BYTE d, b1, b2, b3;
};

// Picks the drive values by chip and port power mask; chips without a case get zeros. On CHIP_RK20
// the call also writes SR65, so it is more than a lookup.
Drive DriveFor(const HdmiDeviceInfo& r) {
    if (ChipId == CHIP_RK60 && r.PortPowerMask == 2) return {0x0C, 0, 0, 1};
    if ((ChipId == CHIP_RK70 || ChipId == CHIP_RK80) && r.PortPowerMask == 2) return {0x0F, 8, 4, 1};
    if (ChipId == CHIP_RK20) {
        WriteRegMask(SR65, 0x0B, 0x0F);
        return {static_cast<BYTE>(r.modeIndex == 2 ? 4 : 2), 0, 0, 0};
    }
    return {0, 0, 0, 0};
}

DWORD Count() {
    return HdmiDeviceCount;
}

// The view points at the record's own monitor data, so it refers to the table entry and not to a
// snapshot. The index must be below Count.
OutputRecordView Record(DWORD i) {
    HdmiDeviceInfo& r = HdmiDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

// The manager programs an HDMI's pipe along with the output.
void ProgramMode(DWORD mask) {
    SetHdmiMode(mask, 1);
}

}  // namespace

// Finds the devices anew and starts each transmitter through its HDMI bit, then through the DVI
// table's bits. DviDeviceCount is not reset here: the twins go behind the records the DVI table
// already holds.
void InitHdmi() {
    HdmiDeviceCount = 0;
    for (BYTE port : TRANSMITTER_PORTS)
        if (ProbeTmdsTransmitter(port, TRANSMITTER_ADDRESS)) AddPair(HDMI_KIND_TRANSMITTER, port, TRANSMITTER_ADDRESS);
    // The integrated encoder comes after the transmitters and so takes the last index. Port and
    // address are 0 because its EDID is read through the hardware I2C controller.
    if (ChipCaps & 0x800) AddPair(HDMI_KIND_INTEGRATED, 0, 0);
    for (DWORD i = 0; i < HdmiDeviceCount; ++i)
        if (HdmiDevices[i].kind == HDMI_KIND_TRANSMITTER) InitTmdsTransmitter(BitOf(i));
    for (DWORD i = 0; i < DviDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i)
        if (DviDevices[i].kind == DVI_KIND_HDMI_TRANSMITTER) InitTmdsTransmitter(InstanceBit(DVI_BIT, i));
}

// For a transmitter only the connected bit follows the sink. The integrated path can also clear
// the active bit and set the sink type.
void DetectHdmi(DWORD mask) {
    for (DWORD i = 0; i < HdmiDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = BitOf(i);
        if (!(mask & bit)) continue;
        HdmiDeviceInfo& r = HdmiDevices[i];
        if (r.kind == HDMI_KIND_TRANSMITTER) {
            if (IsHdmiSinkAttached(bit, 1)) ConnectedDevices |= bit;
            else ConnectedDevices &= ~bit;
        } else if (r.kind == HDMI_KIND_INTEGRATED) {
            DetectIntegratedSink(r, bit);
        }
    }
}

void UpdateHdmiNativeSize() {
    for (DWORD i = 0; i < HdmiDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) NativeSize(HdmiDevices[i]);
}

// The steps build on each other: the configured format index, detection and the native size must
// be in place before CarriesMode can judge whether the output supports the current mode.
void SetHdmiInfo() {
    // Read once for all records: every transmitter shares one format index, and the integrated
    // encoder has its own.
    const DWORD transmitterIndex = ReadDriverDword(u"HDMIModeIndex");
    const DWORD integratedIndex = ReadDriverDword(u"InternalHDMIModeIndex");
    for (DWORD i = 0; i < HdmiDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        HdmiDeviceInfo& r = HdmiDevices[i];
        const DWORD bit = BitOf(i);
        r.modeIndex = r.kind == HDMI_KIND_INTEGRATED ? integratedIndex : transmitterIndex;
        if (r.kind == HDMI_KIND_TRANSMITTER && (I2CDevRead(bit, 0x41) & 0x40)) InitTmdsTransmitter(bit);
        DetectHdmi(bit);
        NativeSize(r);
        SetPortMasks(r);
        // Cleared first: a mode the format no longer carries takes the output away.
        SupportedDevices &= ~bit;
        if (CarriesMode(r, bit)) SupportedDevices |= bit;
    }
}

// Programs the pipe that feeds the output; the second argument has no effect. A mask without an
// HDMI device changes nothing.
void SetHdmiMode(DWORD mask, int /*programPipe*/) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    const HdmiDeviceInfo& r = HdmiDevices[index];
    const HdmiFormat& f = HdmiFormatRow(r.modeIndex);
    const PipeGeometry g = GetDeviceTiming(mask);
    const bool shrink = GetShrinkDevice(mask) != 0;
    const bool interlaced = (ChipCaps & 0x200) && r.modeIndex == INTERLACED_FORMAT;
    TimingWords format = WordsOf(f);
    const TimingWords mode = WordsOf(ModeTimingTable[FindModeRow(g.sourceCode)]);

    if (r.kind == HDMI_KIND_INTEGRATED) {
        // Picks the PHY's clock range: 148.5 MHz gives 0, 74.25 MHz gives 1 and 27 MHz gives 3.
        // StartIntegratedHdmi preserves these bits, so this must run before it.
        DWORD range = 3;
        if (f.pixelClockHz >= 135000000) range = 0;
        else if (f.pixelClockHz >= 67500000) range = 1;
        else if (f.pixelClockHz >= 33750000) range = 2;
        UpdateMmio(PHY, range << PHY_CLOCK_RANGE_SHIFT, PHY_CLOCK_RANGE);
    }
    if (OnIGA2(mask)) {
        // Also called for progressive formats, so that interlacing left on by an earlier mode is
        // switched off. The half-line position is half the line total, 1100 for a line of 2200.
        if (ChipCaps & 0x200) SetIga2Interlace(interlaced, Low16(f.hTotalActive) / 2);
        // IGA2 starts its horizontal sync one pixel early.
        format.hSync = PackTiming(Low16(format.hSync) - 1, High16(format.hSync));
        ProgramPipe(2, g, mode, format, f.pixelClockHz, interlaced);
        if (shrink) SetUpShrink(2, r, f, mask);
    } else {
        // The CRTC timing registers are write-protected, so IGA1 is programmed between unlock and
        // lock.
        UnlockCRTC();
        if (interlaced) WriteRegMask(CR33, CR33_INTERLACED, CR33_INTERLACED);
        ProgramPipe(1, g, mode, format, f.pixelClockHz, interlaced);
        LockCRTC();
        if (shrink) SetUpShrink(1, r, f, mask);
    }
    if (r.kind == HDMI_KIND_TRANSMITTER) SetHdmiDriveRegisters(mask);
}

void SetHdmiDriveRegisters(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    const HdmiDeviceInfo& r = HdmiDevices[index];
    const Drive drive = DriveFor(r);
    // Every row for the record's power mask is written, so one port may have several drive
    // registers.
    for (const DriveRegisterRow& row : DRIVE_REGISTERS)
        if (row.portPowerMask == r.PortPowerMask) WriteRegMask(row.reg, drive.d, DRIVE_MASK);
    if (r.PortPowerMask == 1) {
        // DriveFor gives no pad bits for power mask 1, so these writes clear the bits they cover.
        WriteRegMask(SR1E, drive.b1 & 0x04, 0x04);
        WriteRegMask(SR2A, drive.b2 & 0x10, 0x10);
        WriteRegMask(SR1B, 0, 0x02);
        WriteRegMask(SR2A, drive.b3 & 0x20, 0x20);
    } else if (r.PortPowerMask == 2) {
        // The three values share the low four bits: 8, 4 and 1 combine to 0x0D on CHIP_RK70 and
        // CHIP_RK80, while CHIP_RK60 gets just 1.
        WriteRegMask(SR65, static_cast<BYTE>((drive.b1 & 8) | (drive.b2 & 4) | (drive.b3 & 1)), 0x0F);
    }
}

// Switches on an output whose pipe SetHdmiMode has already programmed. For the integrated encoder
// the call blocks for at least 375 ms, because StartIntegratedHdmi sleeps.
void EnableHdmi(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    const HdmiDeviceInfo& r = HdmiDevices[index];
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    if (r.kind == HDMI_KIND_TRANSMITTER) {
        const DWORD id = HdmiFormatRow(r.modeIndex).id;
        I2CDevUpdate(bit, 0x17, (id == 0 || id == 1 || id == 5) ? 0 : 0x02, 0x02);
        InitTmdsTransmitter(bit);
        SetTmdsTransmitterMode(bit, 1);
    } else if (r.kind == HDMI_KIND_INTEGRATED) {
        StartIntegratedHdmi(bit);
        StartHdmiAudioThread();
    }
    // IGA2 has to be routed to the output explicitly; DisableHdmi takes the route away again.
    if (OnIGA2(bit)) WriteRegMask(CR8A, 1, CR8A_ROUTE_MASK);
}

// Works out the control word and the data island layout from the format first, then brings up
// encoder and PHY in a fixed order of register writes.
void StartIntegratedHdmi(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    const HdmiDeviceInfo& r = HdmiDevices[index];
    const HdmiFormat& f = HdmiFormatRow(r.modeIndex);
    const DWORD active = High16(f.hTotalActive);
    const DWORD blankStart = Low16(f.hBlank);
    const DWORD blankWidth = High16(f.hBlank);
    const DWORD syncStart = Low16(f.hSync);

    DWORD control = CONTROL_BASE;
    if (f.flags & 0x40) control |= CONTROL_H_POLARITY;
    if (f.flags & 0x80) control |= CONTROL_V_POLARITY;
    // Unless detection found an HDMI vendor block, the encoder sends plain DVI.
    if (r.sinkType != HDMI_SINK_HDMI) control |= CONTROL_DVI_MODE;
    const DWORD porch = syncStart - active;
    // A front porch below 48 pixels is made up by the preamble: a porch of 16 gives 31, and one of
    // 88 gives 0 for now.
    DWORD pre = porch < 48 ? 47 - porch : 0;
    const DWORD back = blankStart + blankWidth - syncStart;
    // Counts the 32-pixel islands that fit from sync start to the end of blanking. With 192 pixels
    // there and pre 0, (192 - 27) >> 5 is 5. The arithmetic is unsigned, so back must be at least
    // 27 + pre.
    const DWORD k = (back - 27 - pre) >> 5;
    // With a long porch the preamble takes the remainder: 192 - (32 * 5 + 27) = 5.
    if (pre == 0) pre = back - (32 * k + 27);
    const DWORD islands = k << ISLANDS_COUNT_SHIFT | ISLANDS_BASE;

    // The PHY loses power first and gets time to settle before the encoder is enabled.
    UpdateMmio(PHY, 0, PHY_POWER);
    Sleep(375);
    UpdateMmio(ENCODER_ENABLE, ENCODER_ENABLE_BIT, 0);
    // InfoFrames and audio travel in data islands, which DVI does not have.
    if (r.sinkType == HDMI_SINK_HDMI) {
        WriteInfoFrames(mask);
        StartHdmiAudio(mask);
    }
    UpdateMmio(PHY_RESET, 0, 0x1);
    WriteMmio(CONTROL, pre << CONTROL_PREAMBLE_SHIFT | control);
    UpdateMmio(PHY_CONTROL, PHY_LANES, 0);
    WriteMmio(ISLANDS, islands);
    WriteMmio(PHY_DRIVE, (ReadMmio(PHY_DRIVE) & PHY_DRIVE_KEEP) | PHY_DRIVE_HDMI);
    WriteMmio(ENCODER_START, ENCODER_START_VALUE);
    UpdateMmio(CTS_PACKET, CTS_PACKET_SEND, 0);
    WriteMmio(ISLANDS, islands);
    // Keeps only the clock range chosen by SetHdmiMode; all other PHY bits are replaced.
    WriteMmio(PHY, (ReadMmio(PHY) & PHY_CLOCK_RANGE) | PHY_HDMI_SETTINGS);
    WriteMmio(PHY_RESET, (ReadMmio(PHY_RESET) & PHY_RESET_KEEP) | PHY_RESET_HDMI);
    // Transmission starts last, when timing, lanes and drive are set.
    UpdateMmio(PHY_CONTROL, PHY_TRANSMIT, 0);
}

// Takes the IGA2 pipe and its route away before the output itself is powered down.
void DisableHdmi(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    if (OnIGA2(bit)) {
        ResetIGA2();
        WriteRegMask(outputs::CR91, outputs::CR91_IGA2_OUTPUT_OFF, outputs::CR91_IGA2_OUTPUT_OFF);
        WriteRegMask(CR8A, 0, CR8A_ROUTE_MASK);
    }
    switch (HdmiDevices[index].kind) {
        case HDMI_KIND_TRANSMITTER: PowerDownTmdsTransmitter(bit, 1); break;
        case HDMI_KIND_INTEGRATED:
            UpdateMmio(ENCODER_ENABLE, 0, ENCODER_ENABLE_BIT);
            UpdateMmio(PHY, 0, PHY_POWER);
            UpdateMmio(CONTROL, 0, CONTROL_OUTPUT);
            // Ends the thread EnableHdmi started, once the encoder and the PHY are off.
            StopHdmiAudioThread();
            break;
        default: break;
    }
}

void SaveHdmiMonitorName(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index >= 0) SaveMonitorNameValue(u"MonitorNameHdmi", static_cast<DWORD>(index), HdmiDevices[index].monitor);
}

// Callers take a negative result to mean that the mask names no HDMI device.
int HdmiIndexOfMask(DWORD mask) {
    return InstanceOfMask(HDMI_BIT, HdmiDeviceCount, mask);
}

// The entries are matched by position, so their order must follow the fields of OutputOperations.
const OutputOperations HdmiOperations = {
    HDMI_BIT, Count, Record, InitHdmi, DetectHdmi, SetHdmiInfo, ProgramMode, EnableHdmi, DisableHdmi,
    SaveHdmiMonitorName,
};
