// The DisplayPort output once its link can be trained: the pipe programmed
// for the port, the stream registers from the mode's timing, Dp1's audio
// InfoFrame and clocks, switching the port on and off, and the monitor name.
#include <algorithm>
#include <cstdint>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/dp_regs.h"
#include "driver/core/regs/hdmi_regs.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/tmds_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/dp.h"
#include "driver/display/hdmi.h"
#include "driver/display/monitor_name.h"
#include "driver/display/output_manager.h"
#include "driver/display/panel_scaler.h"
#include "driver/display/pipe_depth.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/pll.h"
#include "platform/ddk.h"
#include "platform/debug.h"

namespace {

using namespace dp_regs;

constexpr DWORD CAPS_HW_TRAINING = 0x10000;
// A LinkRate other than 1 is taken as the 2.7 Gbps rate wherever this file derives a link clock
// from it.
constexpr DWORD LINK_RATE_1_62 = 1;
constexpr DWORD TRANSFER_UNIT_VALUE = 48;
// SetDpTiming divides by the pixel clock in units of 10 kHz, so a clock below this would make the
// divisor 0.
constexpr DWORD MIN_STREAM_CLOCK_HZ = 10000;

// Maud and Naud of the audio stream: the first row whose sample rate and link
// clock both match.
struct DpAudioMN {
    DWORD sampleRate;
    DWORD linkClockHz;
    DWORD maud;
    DWORD naud;
};
// Each pair is 512 x sample rate / link clock in lowest terms: 512 x 48000 / 162000000 = 512 /
// 3375.
constexpr DpAudioMN DpAudioMNTable[] = {
    {48000, 162000000, 512, 3375},  {44100, 162000000, 784, 5625},  {32000, 162000000, 1024, 10125},
    {48000, 270000000, 512, 5625},  {44100, 270000000, 784, 9375},  {32000, 270000000, 1024, 16875},
};

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}
DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(Mmio(offset));
}
void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(Mmio(offset), value);
}
// Read-modify-write: keep masks the bits that survive and set is ORed in. A keep of ~0u therefore
// only sets bits, and a set of 0 only clears them.
void UpdateMmio(DWORD offset, DWORD keep, DWORD set) {
    WriteMmio(offset, (ReadMmio(offset) & keep) | set);
}

DWORD Reg(BYTE kind, DWORD port1Offset) {
    return dp_regs::PortRegister(kind == DP_KIND_DP2 ? 1 : 0, port1Offset);
}
const char16_t* PortName(BYTE kind) {
    return kind == DP_KIND_DP2 ? u"Dp2" : u"Dp1";
}

// The row the port shows: the native one for the shrink device, else the
// current mode's.
const ModeTimingRow& RowShown(const DpDeviceInfo& r, bool shrink) {
    const DWORD row = shrink ? static_cast<DWORD>(FindResolutionRow(r.nativeCode)) : DisplayModeNum;
    // The clamp keeps a DisplayModeNum past the table from reading beyond it; the last row is used
    // instead.
    return ModeTimingTable[std::min(row, MODE_TIMING_ROWS - 1)];
}

TimingWords WordsOf(const ModeTimingRow& row) {
    return {row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync};
}

// One pipe for the port: the row's timing (centred in the native timing
// when the pipe downscales), pitch, offset, fetch, depth and clock.
void ProgramPipe(int pipe, const PipeGeometry& g, const ModeTimingRow& row, const DpDeviceInfo& r, bool shrink) {
    const ModeTimingRow& native = ModeTimingTable[FindResolutionRow(r.nativeCode)];
    // With shrink the row passed in is already the native timing, so it is programmed as it
    // stands. Only a plain downscale needs the current mode centred inside the native one.
    if (g.downscale && !shrink) {
        SetCenteredTiming(pipe, WordsOf(ModeTimingTable[std::min(DisplayModeNum, MODE_TIMING_ROWS - 1)]),
                          WordsOf(native));
    } else {
        SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, pipe);
    }
    DWORD pitch = 0;
    ComputePipePitch(pipe, &pitch, 0);
    // The pitch is rounded up to a multiple of 16 and then given in units of 8: 5464 becomes 5472,
    // written as 684.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, pipe);
    // The multiplication binds before the shift, so this is the bytes of one source line in units
    // of 16: 1920 pixels at 32 bpp are 7680 bytes, or 480.
    SetPipeFetch((g.bpp / 8) * g.sourceWidth >> 4, pipe);
    SetPipeDepth(pipe, g.bpp);
    DWORD word = 0;
    // The order matters: a SetModeByEDID of 2 takes the row's own clock even when the pipe
    // downscales. Otherwise a downscaling pipe runs from twice the native clock, and the rest look
    // their clock up.
    if (SetModeByEDID == 2) word = ComputePLL(row.pixelClockHz);
    else if (g.downscale) word = ComputePLL(2 * native.pixelClockHz);
    else word = LookupPixelClock(row.pixelClockHz);
    SetPLLWord(word, pipe);
}

// The HD Audio stream's sample rate from the format word: multiplier x base
// / divisor.
DWORD FormatSampleRate(DWORD format) {
    using namespace hdmi_regs;
    // Both fields are stored less one. Multiplying before dividing keeps the rate exact: base
    // 48000 with multiplier field 1 and divisor field 2 gives 2 x 48000 / 3 = 32000.
    const DWORD multiplier = ((format >> FORMAT_MULTIPLIER_SHIFT) & FORMAT_FIELD_MASK) + 1;
    const DWORD divisor = ((format >> FORMAT_DIVISOR_SHIFT) & FORMAT_FIELD_MASK) + 1;
    return multiplier * ((format & FORMAT_BASE_44K1) ? 44100 : 48000) / divisor;
}

// Both arguments must equal a table row exactly. A rate the table lacks, such as 96000, writes 0
// to both fields; the bits outside AUDIO_MN_MASK are kept.
void SetDpAudioMN(DWORD rate, DWORD linkClockHz) {
    DWORD maud = 0;
    DWORD naud = 0;
    for (const DpAudioMN& row : DpAudioMNTable) {
        if (row.sampleRate == rate && row.linkClockHz == linkClockHz) {
            maud = row.maud;
            naud = row.naud;
            break;
        }
    }
    UpdateMmio(AUDIO_NAUD, ~AUDIO_MN_MASK, naud);
    UpdateMmio(AUDIO_MAUD, ~AUDIO_MN_MASK, maud);
}

}  // namespace

// The stream's 24 bits per pixel against the link's symbol rate over DpMaxLaneCount lanes, scaled
// by 4096. As a symbol carries 8 data bits, a full link gives 32768. At 148.5 MHz the clock
// truncates to 148, and four lanes at 2.7 Gbps give 148 x 24 x 4096 / 1080 = 13471. An unknown
// mask gives 0; no lanes gives DP_RATIO_UNFIT.
DWORD DpBandwidthRatio(DWORD mask, DWORD pixelClockHz) {
    const int i = DpIndexOfMask(mask);
    if (i < 0) return 0;
    if (DpMaxLaneCount == 0) return DP_RATIO_UNFIT;
    const double link = DpDevices[i].LinkRate == LINK_RATE_1_62 ? 162 : 270;
    const double ratio = static_cast<double>(pixelClockHz / 1000000) * 24 * 4096 / (link * DpMaxLaneCount);
    // The limit is applied while the value is still a double, so the cast cannot overflow a DWORD.
    return ratio > DP_RATIO_UNFIT ? DP_RATIO_UNFIT : static_cast<DWORD>(ratio);
}

void SetDpTiming(DWORD mask, const ModeTimingRow& timing) {
    const int i = DpIndexOfMask(mask);
    if (i < 0) return;
    DpDeviceInfo& r = DpDevices[i];
    const BYTE kind = r.kind;
    const DWORD clock10k = timing.pixelClockHz / 10000;
    // Both values are divisors below, so nothing is written for a port without lanes or a mode
    // without a usable clock.
    if (r.LaneCount == 0 || timing.pixelClockHz < MIN_STREAM_CLOCK_HZ) return;
    const DWORD hTotal = Low16(timing.hTotalActive);
    const DWORD hActive = High16(timing.hTotalActive);
    const DWORD hSyncStart = Low16(timing.hSync);
    const DWORD hSyncWidth = High16(timing.hSync);
    const DWORD vTotal = Low16(timing.vTotalActive);
    const DWORD vActive = High16(timing.vTotalActive);
    const DWORD vSyncStart = Low16(timing.vSync);
    const DWORD vSyncWidth = High16(timing.vSync);
    const bool slow = r.LinkRate == LINK_RATE_1_62;

    r.transferUnit = TRANSFER_UNIT_VALUE;
    // The unit and the pixels per lane are stored less one: 48 as 47, and 1920 pixels over four
    // lanes as 479.
    WriteMmio(Reg(kind, TRANSFER_UNIT), DpBandwidthRatio(mask, timing.pixelClockHz) << TRANSFER_RATIO_SHIFT |
                                            (r.transferUnit - 1) << TRANSFER_UNIT_SHIFT |
                                            (hActive / r.LaneCount - 1));
    // Link symbols per line and per blanking, at the link's symbol rate in
    // 10 kHz units against the pixel clock in the same units.
    const DWORD link = slow ? 16200 : 27000;
    // For 1920 active of 2200 total at 148.5 MHz on the fast link, blanking is 280 x 27000 / 14850
    // = 509, less 15 = 494, and the line is 4000 - 15 = 3985.
    const DWORD blank = (hTotal - hActive) * link / clock10k - 15;
    const DWORD line = hTotal * link / clock10k - 15;
    WriteMmio(Reg(kind, LINE_TIMING), (blank & LINE_BLANK_MASK) << LINE_BLANK_SHIFT | (line & LINE_TOTAL_MASK));
    const uint64_t kHz = timing.pixelClockHz / 1000;
    // Pixel clock over link symbol clock as a fixed-point fraction, 148500 / 270000 = 0.55. The
    // 64-bit type keeps the high bits of the shifted clock.
    const uint64_t ratio = (kHz << PIXEL_RATIO_SHIFT) / (slow ? 162000 : 270000);
    WriteMmio(Reg(kind, PIXEL_RATIO), (static_cast<DWORD>(ratio) & PIXEL_RATIO_MASK) | PIXEL_RATIO_FLAG);
    UpdateMmio(Reg(kind, STREAM_CONTROL), ~0u, STREAM_RATIO_SET);
    WriteMmio(Reg(kind, STREAM_TOTALS), vTotal << 16 | hTotal);
    // The distance from sync start to the end of the line or frame, that is sync plus back porch:
    // 2200 - 2008 = 192.
    WriteMmio(Reg(kind, STREAM_START), (vTotal - vSyncStart) << 16 | (hTotal - hSyncStart));
    DWORD sync = vSyncWidth << 16 | hSyncWidth;
    // The polarity is compared as a whole value: 0x80 is vertical negative, 0x40 horizontal
    // negative and 0xC0 both.
    if (timing.polarity == 0x80 || timing.polarity == 0xC0) sync |= STREAM_SYNC_V_NEGATIVE;
    if (timing.polarity == 0x40 || timing.polarity == 0xC0) sync |= STREAM_SYNC_H_NEGATIVE;
    WriteMmio(Reg(kind, STREAM_SYNC), sync);
    WriteMmio(Reg(kind, STREAM_ACTIVE), vActive << 16 | hActive);
    UpdateMmio(Reg(kind, STREAM_MISC), 0xFF000000, STREAM_MISC_VALUE);
    // The stream is switched on last, when the registers above hold the new mode.
    UpdateMmio(Reg(kind, STREAM_CONTROL), ~0u, STREAM_ON);
}

void SetDpMode(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    if (i < 0) return;
    // The mask may name several outputs; the geometry, shrink and IGA2 tests below need the bit of
    // this one port.
    const DWORD bit = InstanceBit(DP_BIT, static_cast<DWORD>(i));
    const DpDeviceInfo& r = DpDevices[i];
    const PipeGeometry g = GetDeviceTiming(bit);
    const bool shrink = GetShrinkDevice(bit) != 0;
    const ModeTimingRow& row = RowShown(r, shrink);

    // The stream enable is cleared on either port before its pipe is reprogrammed.
    if (r.kind == DP_KIND_DP1) {
        UpdateMmio(STREAM_CONTROL, ~STREAM_ENABLE, 0);
        UpdateMmio(PHY_WORD_2, ~0u, PHY_WORD_2_RESET);
    } else {
        UpdateMmio(Reg(r.kind, STREAM_CONTROL), ~STREAM_ENABLE, 0);
        UpdateMmio(Reg(r.kind, STREAM_CONTROL), ~0u, 1);
    }
    const int pipe = (bit & IGA2Devices) ? 2 : 1;
    if (pipe == 2) {
        ProgramPipe(2, g, row, r, shrink);
    } else {
        // Only pipe 1's timing is written between an unlock and a lock of the CRTC.
        UnlockCRTC();
        ProgramPipe(1, g, row, r, shrink);
        LockCRTC();
    }
    if (shrink) {
        const ModeTimingRow& native = ModeTimingTable[FindResolutionRow(r.nativeCode)];
        if (ShrinkRecord* record = ShrinkRecords[pipe - 1]) {
            record->Pipe = static_cast<DWORD>(pipe);
            // Native width in the high half, height in the low: 1366 x 768 is 0x05560300. The
            // record is filled before the surface is allocated.
            record->OutputSize = High16(native.hTotalActive) << 16 | High16(native.vTotalActive);
        }
        AllocShrinkSurface(bit);
    }
}

void SetDpAudio(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    if (i < 0 || DpDevices[i].kind != DP_KIND_DP1) return;
    using namespace hdmi_regs;
    // The output bit is raised for the register work below and dropped at the end only if it was
    // off on entry, so an output already running stays on.
    const bool outputWasOff = !(ReadMmio(CONTROL) & CONTROL_OUTPUT);
    if (outputWasOff) UpdateMmio(CONTROL, ~0u, CONTROL_OUTPUT);
    UpdateMmio(AUDIO_FORMAT_SELECT, 0x00FFFFFF, AUDIO_FORMAT_SELECT_STREAM);
    const DWORD rate = FormatSampleRate(ReadMmio(AUDIO_FORMAT));
    UpdateMmio(AUDIO_CONTROL, ~AUDIO_CONTROL_RESET, 0x2000);
    // These values are also the keys of DpAudioMNTable and must match it to the hertz.
    const DWORD linkClockHz = DpDevices[i].LinkRate == LINK_RATE_1_62 ? 162000000 : 270000000;
    SetAudioClockRatios(rate, linkClockHz);
    SetDpAudioMN(rate, linkClockHz);
    if (outputWasOff) UpdateMmio(CONTROL, ~CONTROL_OUTPUT, 0);
}

void EnableDp(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    if (i < 0) return;
    const DWORD bit = InstanceBit(DP_BIT, static_cast<DWORD>(i));
    DpDeviceInfo& r = DpDevices[i];
    const BYTE kind = r.kind;
    const ModeTimingRow& row = RowShown(r, GetShrinkDevice(bit) != 0);

    if (kind == DP_KIND_DP1) {
        WriteMmio(AUDIO_INFOFRAME, AUDIO_INFOFRAME_HEADER);
        // Dword 0 holds the header, so clearing starts at 1; the InfoFrame is enabled only once
        // its whole content is in place.
        for (DWORD k = 1; k < AUDIO_INFOFRAME_DWORDS; ++k) WriteMmio(AUDIO_INFOFRAME + 4 * k, 0);
        WriteMmio(AUDIO_INFOFRAME_ENABLE, 1);
        UpdateMmio(STREAM_CONTROL, ~STREAM_AUDIO_MASK, STREAM_AUDIO);
        SetDpAudio(bit);
    }
    DpPhyInit(kind, r.LinkRate);
    UpdateMmio(ENCODER_ENABLE, ~0u, ENCODER_ENABLE_BIT);
    if (kind == DP_KIND_DP1) UpdateMmio(PHY_WORD_0, 0x3FFFFFFF, 0);
    const BYTE d0 = DPCD_POWER_D0;
    // The sink is woken before training, which talks to it over the same channel. A failed write
    // is logged and training is still tried.
    if (!DpAuxWriteDpcd(DPCD_SET_POWER, 1, &d0, kind))
        RETAILMSG(1, (u"EnableDp: %s write DPCD 0x600 fail!.\n", PortName(kind)));
    if (ChipCaps & CAPS_HW_TRAINING) {
        RETAILMSG(1, (u"EnableDp: %s use HW link training!.\n", PortName(kind)));
        DpLinkTrainingHW(bit);
    } else {
        DpLinkTrainingSW(bit, kind);
    }
    // This has to follow training: the software path may lower LinkRate from 2.7 to 1.62 Gbps, and
    // the stream registers are computed from that rate.
    SetDpTiming(bit, row);
    DpAuxIdle(kind);
    if (kind == DP_KIND_DP1) UpdateMmio(PHY_WORD_3, 0x1F, 0);
}

void DisableDp(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    if (i < 0) return;
    const DWORD bit = InstanceBit(DP_BIT, static_cast<DWORD>(i));
    const BYTE kind = DpDevices[i].kind;
    // A port on the second pipe has that pipe reset and its output turned off before the port
    // itself goes down.
    if (bit & IGA2Devices) {
        ResetIGA2();
        WriteRegMask(outputs::CR91, outputs::CR91_IGA2_OUTPUT_OFF, outputs::CR91_IGA2_OUTPUT_OFF);
    }
    if (kind == DP_KIND_DP2) UpdateMmio(PHY2_WORD_4, ~0x000FFF00u, 0xFAA00);
    UpdateMmio(ENCODER_ENABLE, ~ENCODER_ENABLE_BIT, 0);
    UpdateMmio(Reg(kind, STREAM_CONTROL), ~STREAM_RUN_BITS, 0);
    WriteRegMask(tmds::CR6B, 0, tmds::CR6B_DIGITAL_PORT);
}

void SaveDpMonitorName(DWORD mask) {
    // A mask that names no DisplayPort record saves nothing.
    const int i = DpIndexOfMask(mask);
    if (i >= 0) SaveMonitorNameValue(u"MonitorNameDp", static_cast<DWORD>(i), DpDevices[i].monitor);
}
