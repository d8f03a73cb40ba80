// The chip's embedded TV encoder: its logical fields in the register block at
// MmioBase + 0xC000, its load sense and its programming for a mode.
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/tv_regs.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/tv_internal.h"
#include "platform/ddk.h"
#include "platform/threads.h"

namespace {

// Drives the chip's embedded TV encoder through memory-mapped registers, where one logical field
// may be split over two bit ranges. Apart from the start image, which goes out as whole dwords,
// its fields are reached through EmbTVField, with Field and SetField as shorthands. Programming a
// mode runs from coarse to fine: start image, source size, the standard's list, the mode's list.
// Only then are the baselines read back, from which the picture adjustments later count, and the
// scale factors computed from the totals.
volatile ULONG* BlockRegister(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

DWORD Field(DWORD field) {
    return EmbTVField(field, 0, 0);
}
void SetField(DWORD field, DWORD value) {
    EmbTVField(field, value, 1);
}

DWORD ReadRange(const tv::EmbRange& range) {
    return (READ_REGISTER_ULONG(BlockRegister(range.offset)) & range.Mask()) >> range.lo;
}

// Read-modify-write, so the other fields of the dword keep their bits; a value too wide for the
// range is cut. With lo 4 and three bits, 9 becomes 0x90 and the mask 0x70 leaves 0x10, which
// reads back as 1.
void WriteRange(const tv::EmbRange& range, DWORD value) {
    volatile ULONG* reg = BlockRegister(range.offset);
    const DWORD shifted = range.Width() >= 32 ? value : (value << range.lo) & range.Mask();
    WRITE_REGISTER_ULONG(reg, (READ_REGISTER_ULONG(reg) & ~range.Mask()) | shifted);
}

void WritePairs(const EmbPair* pairs, DWORD count) {
    for (DWORD i = 0; i < count; ++i) SetField(pairs[i].field, pairs[i].value);
}

const EmbCommonList* CommonListOf(DWORD standard) {
    for (const EmbCommonList& list : EmbCommonLists)
        if (list.standard == standard) return &list;
    return nullptr;
}

const EmbModeSet* ModeSetOf(ResolutionCode code, DWORD standard) {
    for (const EmbModeRow& row : EmbModeTable) {
        if (row.code != code) continue;
        for (DWORD c = 0; c < EMB_STANDARD_COLUMNS; ++c)
            if (EmbStandardColumns[c] == standard) return row.sets[c];
        return nullptr;
    }
    return nullptr;
}

void WriteStartImage() {
    for (DWORD i = 0; i < tv::EMB_BLOCK_DWORDS; ++i)
        WRITE_REGISTER_ULONG(BlockRegister(tv::EMB_BLOCK + 4 * i), EmbStartImage[i]);
    // The encoder's line buffers lie in its 3 MB of video memory, in 16-byte
    // units, 512 KB apart.
    const DWORD base = TvEncoderBufferOffset / 16;
    const DWORD buffers[] = {tv::EMB_BUFFER_0, tv::EMB_BUFFER_1, tv::EMB_BUFFER_2,
                             tv::EMB_BUFFER_3, tv::EMB_BUFFER_4, tv::EMB_BUFFER_5};
    // 512 KB is 0x8000 units of 16 bytes. This follows the image, which would otherwise overwrite
    // the buffer fields.
    for (DWORD i = 0; i < 6; ++i) SetField(buffers[i], base + i * 0x8000);
}

// Composite and S-video share type 0 and differ in the SR5E path bits; component and RGB clear the
// path and differ in the type. An unknown signal gets type 0 and leaves SR5E as it was.
void SetSignalPath(DWORD signalType) {
    DWORD type = 0;
    BYTE path = 0;
    switch (signalType) {
        case TV_SIGNAL_COMPOSITE: path = 6; break;
        case TV_SIGNAL_SVIDEO: path = 8; break;
        case TV_SIGNAL_COMPONENT: type = 2; break;
        case TV_SIGNAL_RGB: type = 3; break;
        default: SetField(tv::EMB_SIGNAL_TYPE, 0); return;
    }
    SetField(tv::EMB_SIGNAL_TYPE, type);
    WriteRegMask(tv::SR5E, path, tv::SR5E_SIGNAL_MASK);
}

}  // namespace

DWORD EmbTVField(DWORD field, DWORD value, DWORD write) {
    if (field >= tv::EMB_FIELDS) return 0;
    const tv::EmbField& f = tv::EMB_FIELD[field];
    const unsigned lowWidth = f.first.Width();
    if (write) {
        WriteRange(f.first, value);
        // An offset of 0 marks a field without a second range. With a first range of 8 bits, 0x123
        // puts 0x23 there and 1 here. The width test avoids a shift by 32, which C++ leaves
        // undefined.
        if (f.second.offset) WriteRange(f.second, lowWidth >= 32 ? 0 : value >> lowWidth);
        return 0;
    }
    DWORD result = ReadRange(f.first);
    if (f.second.offset) result |= ReadRange(f.second) << lowWidth;
    return result;
}

bool SenseEmbeddedTv() {
    const BYTE cr30 = ReadReg(tv::CR30);
    const BYTE cr37 = ReadReg(tv::CR37);
    const BYTE cr43 = ReadReg(tv::CR43);
    const BYTE sr5e = ReadReg(tv::SR5E);
    const DWORD senseEnable = Field(tv::EMB_SENSE_ENABLE);
    const DWORD senseClock = Field(tv::EMB_SENSE_CLOCK);
    WriteRegMask(tv::CR37, 0x04, tv::CR37_SENSE_MASK);
    WriteRegMask(tv::CR30, 0x08, tv::CR30_SENSE_MASK);
    WriteRegMask(tv::CR43, 0x10, tv::CR43_SENSE_MASK);
    WriteRegMask(tv::SR5E, 0x01, tv::SR5E_SENSE_MASK);
    SetField(tv::EMB_DAC_POWER_DOWN, 0);
    SetField(tv::EMB_SENSE_PATH, 0);
    SetField(tv::EMB_SENSE_ENABLE, 1);
    SetField(tv::EMB_SENSE_LEVEL, 66);
    SetField(tv::EMB_SENSE_CLOCK, 1);
    SetField(tv::EMB_SENSE_MODE, 2);
    // The results are read after this wait, once mode and clock are back at 0 but before the old
    // enable value returns.
    Sleep(5);
    SetField(tv::EMB_SENSE_MODE, 0);
    SetField(tv::EMB_SENSE_CLOCK, 0);
    const DWORD chroma = Field(tv::EMB_SENSE_CHROMA);
    const DWORD luma = Field(tv::EMB_SENSE_LUMA);
    const DWORD composite = Field(tv::EMB_SENSE_COMPOSITE);
    SetField(tv::EMB_SENSE_ENABLE, senseEnable);
    SetField(tv::EMB_SENSE_CLOCK, senseClock);
    WriteReg(tv::CR30, cr30);
    WriteReg(tv::CR37, cr37);
    WriteReg(tv::CR43, cr43);
    WriteReg(tv::SR5E, sr5e);
    // S-video needs both its lines loaded; luma or chroma alone reports no TV.
    return composite || (luma && chroma);
}

void ProgramEmbeddedTv(TvDeviceInfo& r, const PipeGeometry& g, int pipe) {
    WriteStartImage();
    const DWORD w = g.sourceWidth;
    const DWORD h = g.sourceHeight;
    SetField(tv::EMB_ACTIVE_H, w - 1);
    SetField(tv::EMB_ACTIVE_V, h - 1);
    SetField(tv::EMB_WINDOW_H_START, 0);
    SetField(tv::EMB_WINDOW_V_START, 0);
    SetField(tv::EMB_WINDOW_H_END, w - 1);
    SetField(tv::EMB_WINDOW_V_END, h - 1);
    // An eighth of the width, rounded up to a multiple of 4: 1366 gives 170, then 172.
    const DWORD fetch = ((w >> 3) + 3) & ~3u;
    for (DWORD field : {tv::EMB_FETCH, tv::EMB_FETCH_OUT, tv::EMB_FETCH_SCALER}) SetField(field, fetch);
    if (w == 1920 && h == 1080) SetField(tv::EMB_FETCH_OUT, 0x1DF);

    const EmbModeSet* set = ModeSetOf(g.sourceCode, r.standard);
    // Without a set the start image and sizes stay in place, but baselines, CRTC timing and signal
    // path are left untouched.
    if (!set) return;
    UnlockCRTC();
    if (const EmbCommonList* common = CommonListOf(r.standard)) WritePairs(common->pairs, common->count);
    // Written second, so the mode's pairs win where both lists name a field.
    WritePairs(set->pairs, set->count);
    r.posXBaseline = Field(tv::EMB_POS_H);
    r.posYBaseline = Field(tv::EMB_POS_V);
    r.brightnessBaseline = Field(tv::EMB_BRIGHTNESS);
    r.contrastBaseline = Field(tv::EMB_CONTRAST);
    r.colourBaselineA = Field(tv::EMB_COLOUR_A);
    r.colourBaselineB = Field(tv::EMB_COLOUR_B);
    r.saturationBaseline = r.colourBaselineA;
    r.totalHBaseline = Field(tv::EMB_TOTAL_H);
    r.totalVBaseline = Field(tv::EMB_TOTAL_V);
    r.posStepH = 1;
    r.posStepV = 3;
    // The totals come back from the hardware: a zero one leaves the scale
    // factor as it was rather than dividing by it.
    const DWORD hTotal = r.totalHBaseline;
    const DWORD vTotal = r.totalVBaseline;
    const bool interlacedSd = r.standard == TV_STANDARD_NTSC || r.standard == TV_STANDARD_PAL;
    // A ratio with 11 fraction bits. NTSC and PAL divide by twice the horizontal total: active 719
    // and total 858 give 1472512 / 1716 = 858. WriteEmbeddedScaler repeats this formula, so the
    // two must stay alike.
    if (hTotal) SetField(tv::EMB_SCALE_H, (Field(tv::EMB_ACTIVE_H) << 11) / (interlacedSd ? 2 * hTotal : hTotal));
    if (vTotal) SetField(tv::EMB_SCALE_V, (Field(tv::EMB_ACTIVE_V) << 11) / vTotal);
    const WORD* t = set->timing;
    SetCRTCTiming(PackTiming(t[0], t[1]), PackTiming(t[2], t[3]), PackTiming(t[4], t[5]), PackTiming(t[6], t[7]),
                  PackTiming(t[8], t[9]), PackTiming(t[10], t[11]), pipe);
    SetSignalPath(r.signalType);
}
