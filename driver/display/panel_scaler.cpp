// The panel scaler: a pipe's picture enlarged (or, on chips with ChipCaps
// 0x10, reduced) to a panel's native timing.
#include "driver/display/panel_scaler.h"

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "platform/debug.h"

namespace {

// A missing factor record is reported as the display engine's own check.
constexpr char CHECK_SOURCE[] = "driver/display/dispenginectrl";
constexpr int CHECK_LINE = 3417;

constexpr DWORD WIDE_PANEL = 1025;

// The bits serve as their own write mask, so the rest of the register is kept.
void SetBits(WORD reg, BYTE bits, bool on) {
    WriteRegMask(reg, on ? bits : 0, bits);
}

// (numerator << shift) / (destination - 1); 0 where no ratio exists.
DWORD Ratio(int numerator, int shift, int destination) {
    // A destination of 1 would divide by zero, and a source of 0 arrives here as -1; both give 0,
    // which callers read as no scaling.
    if (numerator <= 0 || destination <= 1) return 0;
    return static_cast<DWORD>((numerator << shift) / (destination - 1));
}

}  // namespace

// Changes only the CRFD bits the chip has: without ChipCaps 0x10 or 0x100 the value goes back as
// it was read. Any pipe other than 1 counts as IGA2.
void SelectScalerPipe(int pipe, int mode) {
    BYTE value = ReadReg(outputs::CRFD);
    if (ChipCaps & 0x110) {
        if (pipe == 1) {
            value |= outputs::CRFD_SCALER_IGA1;
            if (mode == 1) value &= ~outputs::CRFD_BIT5;
        } else {
            value &= ~outputs::CRFD_SCALER_IGA1;
        }
    }
    if (ChipCaps & 0x10) {
        if (mode == 2) value |= outputs::CRFD_PANEL_TIMING;
        else if (mode == 0 || mode == 1) value &= ~outputs::CRFD_PANEL_TIMING;
    }
    WriteReg(outputs::CRFD, value);
}

// The factor is spread over its register fields before the direction's enable bit is set.
void WriteScalingFactor(DWORD factor, int horizontal) {
    const RegisterFieldList& fields = horizontal ? outputs::SCALER_HORIZONTAL : outputs::SCALER_VERTICAL;
    WriteRegisterFields(factor, fields.count, fields.fields);
    SetBits(outputs::CRA2, horizontal ? outputs::CRA2_HORIZONTAL : outputs::CRA2_VERTICAL, true);
}

// Null factors count as two zeros, which switch the scaler off; the factor registers and CRA2 then
// keep their old contents.
void ProgramPanelScaling(int pipe, int mode, const ScalingFactors* factors) {
    const ScalingFactors f = factors ? *factors : ScalingFactors{0, 0};
    SelectScalerPipe(pipe, mode);
    const bool downscaler = ChipCaps & 0x10;
    if (f.horizontal == 0 && f.vertical == 0) {
        if (downscaler) SetBits(outputs::CR89, outputs::CR89_DOWNSCALE | outputs::CR89_WIDE_PANEL, false);
        SetBits(outputs::CR79, outputs::CR79_SCALER_ON, false);
        return;
    }
    if (downscaler)
        WriteRegMask(outputs::CR89, mode == 2 ? outputs::CR89_DOWNSCALE : 0,
                     outputs::CR89_DOWNSCALE | outputs::CR89_WIDE_PANEL);
    // In mode 2 a chip with ChipCaps 0x10 runs on the CR89 downscale bit instead, so this bit goes
    // off; other chips use it in every mode.
    SetBits(outputs::CR79, outputs::CR79_SCALER_ON, !(mode == 2 && downscaler));

    if (f.horizontal) {
        WriteScalingFactor(f.horizontal, 1);
        SetBits(outputs::CRA2, outputs::CRA2_HORIZONTAL | outputs::CRA2_HORIZONTAL_EXTRA, true);
        SetBits(outputs::CR79, outputs::CR79_HORIZONTAL_ON, true);
    } else {
        // Clearing the enable keeps a factor left from an earlier mode from being applied in this
        // direction.
        SetBits(outputs::CRA2, outputs::CRA2_HORIZONTAL, false);
    }
    if (f.vertical) {
        WriteScalingFactor(f.vertical, 0);
        SetBits(outputs::CRA2, outputs::CRA2_VERTICAL, true);
        if (ChipCaps & 0x100) SetBits(outputs::CR79, outputs::CR79_VERTICAL_ON, true);
    } else {
        SetBits(outputs::CRA2, outputs::CRA2_VERTICAL, false);
    }
}

void CalcScalingFactors(DWORD srcW, DWORD srcH, DWORD dstW, DWORD dstH, ScalingFactors* factors) {
    if (!factors) {
        platform::DebugCheckFailed(CHECK_SOURCE, CHECK_LINE);
        return;
    }
    // Signed values let a zero source turn into -1 below, which Ratio rejects, instead of a huge
    // unsigned number.
    const int sw = static_cast<int>(srcW), sh = static_cast<int>(srcH);
    const int dw = static_cast<int>(dstW), dh = static_cast<int>(dstH);
    *factors = {0, 0};
    // Enlarging 640x480 to 1024x768 gives (639 << 12) / 1023 = 2558 across and (479 << 11) / 767 =
    // 1278 down, both truncated. Equal sizes leave 0.
    if (sw < dw) factors->horizontal = Ratio(sw - 1, 12, dw);
    if (sh < dh) factors->vertical = Ratio(sh - 1, 11, dh);
    // Reduction is tried only when neither direction enlarges. From 1280x1024 to 1024x768 the
    // excess counts: (256 << 12) / 1023 = 1025 and (256 << 11) / 767 = 683.
    if ((ChipCaps & 0x10) && factors->horizontal == 0 && factors->vertical == 0) {
        if (sw > dw) factors->horizontal = Ratio(sw - dw, 12, dw);
        if (sh > dh) factors->vertical = Ratio(sh - dh, 11, dh);
    }
}

void SetCenteredTiming(int pipe, const TimingWords& mode, const TimingWords& panel) {
    auto centred = [](DWORD modeTotalActive, DWORD panelTotalActive, DWORD syncDelay, DWORD* totalActive,
                      DWORD* blank, DWORD* sync) {
        // The mode's active size is joined to the panel's blanking length. A 640 mode on a panel
        // of 1024 active and 1344 total gets 320 of blanking, so a total of 960, with sync at 642
        // for a delay of 2.
        const DWORD active = High16(modeTotalActive);
        const DWORD total = Low16(panelTotalActive) - High16(panelTotalActive) + active;
        *totalActive = PackTiming(total, active);
        *blank = PackTiming(active, total - active);
        *sync = PackTiming(active + syncDelay, 1);
    };
    TimingWords t{};
    centred(mode.hTotalActive, panel.hTotalActive, 2, &t.hTotalActive, &t.hBlank, &t.hSync);
    centred(mode.vTotalActive, panel.vTotalActive, 1, &t.vTotalActive, &t.vBlank, &t.vSync);

    // On chips with ChipCaps 0x10, mode 0 clears the panel timing bit for the pipe's own timing,
    // and mode 2 sets it before the panel's timing is written.
    SelectScalerPipe(pipe, 0);
    SetCRTCTiming(t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync, pipe);
    SelectScalerPipe(pipe, 2);
    SetCRTCTiming(panel.hTotalActive, panel.hBlank, panel.hSync, panel.vTotalActive, panel.vBlank, panel.vSync, 2);
    ScalingFactors f{};
    CalcScalingFactors(High16(mode.hTotalActive), High16(mode.vTotalActive), High16(panel.hTotalActive),
                       High16(panel.vTotalActive), &f);
    ProgramPanelScaling(pipe, 2, &f);
    // Has to follow ProgramPanelScaling, which clears this bit on chips with ChipCaps 0x10. A
    // width of 1024 leaves it clear, 1280 sets it.
    SetBits(outputs::CR89, outputs::CR89_WIDE_PANEL, High16(panel.hTotalActive) >= WIDE_PANEL);
    // Ends with the pipe's own timing selected again, undoing the mode 2 selection made above.
    SelectScalerPipe(pipe, 0);
}
