/*
 * Turns packed mode-row words, pitches and scan-out addresses into register writes for the two
 * display pipes. A timing value goes from Unpack through a pipe-specific bias into
 * WriteTimingValue, which picks the register list for that pipe and chip, and WriteRegisterFields
 * scatters its bits. SetCRTCTimingMMIO bypasses those lists and fills one MMIO block instead.
 * ChipCaps decides which fields, lock bits and timing source apply. The caller unlocks the CRTC
 * around SetCRTCTiming, while the start-address and default routines unlock and relock by
 * themselves.
 */
#include "driver/display/crtc_timing.h"

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/crtc_regs.h"
#include "driver/display/mode_table.h"
#include "platform/ddk.h"

namespace {

constexpr DWORD CAPS_EXTENDED_TIMING = 0x1000;
constexpr DWORD CAPS_IGA2_OFFSET_BIT10 = 0x20;
constexpr DWORD CAPS_EXTRA_CRTC_LOCK = 0x4000;
constexpr DWORD CAPS_MMIO_TIMING = 0x8000;

int PipeIndex(int pipe) {
    return pipe == 1 ? 0 : 1;
}

// The answer feeds On(), which gives the field list to use for this chip. The masked flag converts
// to bool, so a high bit such as 0x1000 still counts as true.
bool LastFieldPresent(crtc::LastField last) {
    switch (last) {
    case crtc::LastField::EXTENDED_TIMING: return ChipCaps & CAPS_EXTENDED_TIMING;
    case crtc::LastField::IGA2_OFFSET_BIT10: return ChipCaps & CAPS_IGA2_OFFSET_BIT10;
    case crtc::LastField::ALWAYS: break;
    }
    return true;
}

void WriteTimingValue(int pipe, crtc::TimingValue which, DWORD value) {
    const crtc::TimingFieldList& entry = crtc::TIMING_FIELD_BANK[PipeIndex(pipe)][which];
    const RegisterFieldList list = entry.On(LastFieldPresent(entry.last));
    WriteRegisterFields(value, list.count, list.fields);
}

// IGA1's H total counts whole characters; the pixels left over (an even count)
// are added by CR47. An odd remainder cannot be expressed and leaves CR47 alone.
void WriteHTotalRemainder(DWORD hTotal) {
    UCHAR bits;
    // A remainder of 0 is written too, to clear what an earlier mode left in CR47. For H total
    // 1356 the quotient is 169 and the remainder 4, so CR47 supplies the four pixels that the
    // character count drops.
    switch (hTotal % crtc::IGA1_CHARACTER_WIDTH) {
    case 0: bits = 0x00; break;
    case 2: bits = crtc::CR47_HTOTAL_REMAINDER_2; break;
    case 4: bits = crtc::CR47_HTOTAL_REMAINDER_4; break;
    case 6: bits = crtc::CR47_HTOTAL_REMAINDER_6; break;
    default: return;
    }
    WriteRegMask(crtc::CR47, bits, crtc::CR47_HTOTAL_REMAINDER_MASK);
}

// Horizontal and vertical values of one mode, in pixels and lines.
struct Timing {
    DWORD hTotal, hActive, hBlankStart, hBlankWidth, hSyncStart, hSyncWidth;
    DWORD vTotal, vActive, vBlankStart, vBlankWidth, vSyncStart, vSyncWidth;
};

// The low half of each word is the first value of a pair, the high half the second: h0 =
// 0x05000698 gives a total of 1688 and 1280 active pixels. The initialiser is positional, so its
// order must follow the members of Timing.
Timing Unpack(DWORD h0, DWORD h1, DWORD h2, DWORD v0, DWORD v1, DWORD v2) {
    return {Low16(h0), High16(h0), Low16(h1), High16(h1), Low16(h2), High16(h2),
            Low16(v0), High16(v0), Low16(v1), High16(v1), Low16(v2), High16(v2)};
}

void WriteMmioMasked(DWORD offset, DWORD value, DWORD mask) {
    const PULONG reg = reinterpret_cast<PULONG>(MmioBase + offset);
    // Masking the value as well keeps an oversized one from spilling into neighbouring fields of
    // the same register.
    WRITE_REGISTER_ULONG(reg, (READ_REGISTER_ULONG(reg) & ~mask) | (value & mask));
}

void WriteMmioTiming(const mmio_timing::Field& field, DWORD value) {
    WriteMmioMasked(field.offset, value << field.firstBit, field.Mask());
}

}  // namespace

void WriteRegisterFields(DWORD value, DWORD count, const RegisterField* fields) {
    DWORD remaining = value & 0xFFFF;
    for (DWORD i = 0; i < count; ++i) {
        const RegisterField& field = fields[i];
        const DWORD width = field.Width();
        // With an 8-bit field followed by a 2-bit one, 0x2A3 puts 0xA3 in the first and 2 in the
        // second. Bits left over after the last field are dropped without notice.
        const DWORD bits = remaining & ((1u << width) - 1);
        WriteRegMask(field.reg, static_cast<UCHAR>(bits << field.firstBit), field.Mask());
        remaining >>= width;
    }
}

void SetCRTCTiming(DWORD hWord0, DWORD hWord1, DWORD hWord2, DWORD vWord0, DWORD vWord1, DWORD vWord2,
                   int pipe) {
    using namespace crtc;
    const Timing t = Unpack(hWord0, hWord1, hWord2, vWord0, vWord1, vWord2);
    if (pipe == 1) {
        // An earlier SetCRTCTimingMMIO leaves IGA1 on the MMIO block, so the source selection is
        // cleared before the CRTC registers are loaded.
        if (ChipCaps & CAPS_MMIO_TIMING) {
            WriteRegMask(CR45, 0, CR45_TIMING_SELECT);
            WriteRegMask(CRFD, 0, CRFD_TIMING_SOURCE_BITS);
        }
        const DWORD c = IGA1_CHARACTER_WIDTH;
        // An H total of 1688 is stored as 1688 / 8 - 5 = 206. The arithmetic is unsigned, so a
        // total below 40 would wrap instead of going negative.
        WriteTimingValue(pipe, H_TOTAL, t.hTotal / c - 5);
        WriteHTotalRemainder(t.hTotal);
        WriteTimingValue(pipe, H_DISPLAY_END, t.hActive / c - 1);
        WriteTimingValue(pipe, H_BLANK_START, t.hBlankStart / c - 1);
        // End values are start plus width, less one unit: a blank start of 1280 and a width of 408
        // give 1688 / 8 - 1 = 210.
        WriteTimingValue(pipe, H_BLANK_END, (t.hBlankStart + t.hBlankWidth) / c - 1);
        WriteTimingValue(pipe, H_SYNC_START, t.hSyncStart / c - 1);
        WriteTimingValue(pipe, H_SYNC_END, (t.hSyncStart + t.hSyncWidth) / c - 1);
        WriteTimingValue(pipe, V_TOTAL, t.vTotal - 2);
    } else {
        // IGA2 counts single pixels and takes one off every value, totals included: 1688 becomes
        // 1687. It needs no remainder register.
        WriteTimingValue(pipe, H_TOTAL, t.hTotal - 1);
        WriteTimingValue(pipe, H_DISPLAY_END, t.hActive - 1);
        WriteTimingValue(pipe, H_BLANK_START, t.hBlankStart - 1);
        WriteTimingValue(pipe, H_BLANK_END, t.hBlankStart + t.hBlankWidth - 1);
        WriteTimingValue(pipe, H_SYNC_START, t.hSyncStart - 1);
        WriteTimingValue(pipe, H_SYNC_END, t.hSyncStart + t.hSyncWidth - 1);
        WriteTimingValue(pipe, V_TOTAL, t.vTotal - 1);
    }
    WriteTimingValue(pipe, V_DISPLAY_END, t.vActive - 1);
    WriteTimingValue(pipe, V_BLANK_START, t.vBlankStart - 1);
    WriteTimingValue(pipe, V_BLANK_END, t.vBlankStart + t.vBlankWidth - 1);
    WriteTimingValue(pipe, V_SYNC_START, t.vSyncStart - 1);
    WriteTimingValue(pipe, V_SYNC_END, t.vSyncStart + t.vSyncWidth - 1);
}

void SetCRTCTimingMMIO(DWORD hWord0, DWORD hWord1, DWORD hWord2, DWORD vWord0, DWORD vWord1, DWORD vWord2,
                       int interlaced) {
    using namespace crtc;
    const Timing t = Unpack(hWord0, hWord1, hWord2, vWord0, vWord1, vWord2);
    // The MMIO source is deselected while the block is being filled; the CRFD write at the end
    // selects it once every field holds the new mode.
    if (ChipCaps & CAPS_MMIO_TIMING) {
        WriteRegMask(CR32, 0, CR32_INTERLACE);
        WriteRegMask(CR45, 0, CR45_TIMING_SELECT);
        WriteRegMask(CRFD, 0, CRFD_TIMING_SOURCE_BITS);
    }
    WriteMmioTiming(mmio_timing::H_TOTAL, t.hTotal - 1);
    WriteMmioTiming(mmio_timing::H_ACTIVE, t.hActive - 1);
    WriteMmioTiming(mmio_timing::H_BLANK_START, t.hBlankStart - 1);
    WriteMmioTiming(mmio_timing::H_BLANK_END, t.hBlankStart + t.hBlankWidth - 1);
    WriteMmioTiming(mmio_timing::H_SYNC_START, t.hSyncStart - 1);
    WriteMmioTiming(mmio_timing::H_SYNC_END, t.hSyncStart + t.hSyncWidth - 1);
    // V total is reduced by two, as on IGA1's CRTC path, though the horizontal values here are in
    // pixels.
    WriteMmioTiming(mmio_timing::V_TOTAL, t.vTotal - 2);
    WriteMmioTiming(mmio_timing::V_ACTIVE, t.vActive - 1);
    WriteMmioTiming(mmio_timing::V_BLANK_START, t.vBlankStart - 1);
    WriteMmioTiming(mmio_timing::V_BLANK_END, t.vBlankStart + t.vBlankWidth - 1);
    WriteMmioTiming(mmio_timing::V_SYNC_START, t.vSyncStart - 1);
    // Only the low four bits of the end line are kept: sync start 1025 with width 3 ends at 1027,
    // stored as 3.
    WriteMmioTiming(mmio_timing::V_SYNC_END, (t.vSyncStart + t.vSyncWidth - 1) & 0xF);
    if (interlaced) {
        // Half a line less the distance from sync start to line end: total 2200 and sync start
        // 2008 give 1100 - 1 - 192 = 907. Sync must start far enough into the second half of the
        // line, or the unsigned result wraps.
        WriteMmioTiming(mmio_timing::INTERLACE_HALF_LINE, t.hTotal / 2 - 1 - (t.hTotal - t.hSyncStart));
        WriteRegMask(CR32, CR32_INTERLACE, CR32_INTERLACE);
        WriteRegMask(CR33, CR33_INTERLACE, CR33_INTERLACE);
        WriteMmioMasked(mmio_timing::INTERLACE_CONTROL, mmio_timing::INTERLACE_CONTROL_ON,
                          mmio_timing::INTERLACE_CONTROL_ON);
    } else {
        WriteMmioTiming(mmio_timing::INTERLACE_HALF_LINE, 0);
        WriteRegMask(CR33, 0, CR33_INTERLACE);
    }
    WriteRegMask(CRFD, CRFD_MMIO_TIMING, CRFD_MMIO_TIMING);
}

void SetPipeOffset(DWORD offset, int pipe) {
    WriteTimingValue(pipe, crtc::LINE_OFFSET, offset);
}

void SetPipeFetch(DWORD fetch, int pipe) {
    WriteTimingValue(pipe, crtc::FETCH_COUNT, pipe == 1 ? fetch + crtc::IGA1_FETCH_EXTRA : fetch);
}

void SetIGAStartAddress(DWORD byteOffset, int pipe) {
    using namespace crtc;
    if (pipe == 1) {
        const DWORD a = byteOffset >> IGA1_START_UNIT_SHIFT;
        // The lock does not nest: a caller that had already unlocked the CRTC finds it locked
        // again after this branch.
        UnlockCRTC();
        WriteReg(IGA1_START_REGS[0], static_cast<UCHAR>(a));
        WriteReg(IGA1_START_REGS[1], static_cast<UCHAR>(a >> 8));
        // Index 3 is written before index 2, so index 2 completes the address; keep this order.
        WriteReg(IGA1_START_REGS[3], static_cast<UCHAR>((a >> 24) & IGA1_START_TOP_MASK));
        WriteReg(IGA1_START_REGS[2], static_cast<UCHAR>(a >> 16));
        LockCRTC();
    } else if (pipe == 2) {
        const DWORD a = byteOffset >> IGA2_START_UNIT_SHIFT;
        // Bit 0 of the 4-byte unit is dropped, so IGA2 starts on 8-byte boundaries: offset 0x1004
        // gives unit 0x401 and shows from 0x1000.
        WriteReg(IGA2_START_REGS[0], static_cast<UCHAR>(a & 0xFE));
        WriteReg(IGA2_START_REGS[1], static_cast<UCHAR>(a >> 8));
        WriteReg(IGA2_START_REGS[2], static_cast<UCHAR>(a >> 16));
        WriteReg(IGA2_START_REGS[3], static_cast<UCHAR>((a >> 24) & IGA2_START_TOP_MASK));
    }
}

void SetDefaultCRTCRegisters() {
    UnlockCRTC();
    WriteRegMask(vga::CR(0x03), 0x80, 0x80);
    // CR18, CR07 bit 4 and CR09 bit 6 hold VGA line-compare bits 0-9. Setting them all moves the
    // split-screen line to the end of that range; CR09's low bits at 0 also stop scan lines from
    // being repeated.
    WriteReg(vga::CR(0x18), 0xFF);
    WriteRegMask(crtc::CR07, 0x10, 0x10);
    WriteReg(vga::CR(0x09), 0x40);
    WriteRegMask(vga::CR(0x35), 0x10, 0x10);
    WriteRegMask(crtc::CR33, 0x05, 0x07);
    WriteReg(crtc::CR17, 0xE3);
    WriteReg(vga::CR(0x08), 0x00);
    WriteReg(vga::CR(0x14), 0x00);
    LockCRTC();
}

namespace {

// Serves as both value and mask, so locking and unlocking touch the same bits and CR47's H total
// remainder survives.
UCHAR Cr47LockBits() {
    return (ChipCaps & CAPS_EXTRA_CRTC_LOCK) ? crtc::CR47_LOCK | crtc::CR47_LOCK_EXTRA : crtc::CR47_LOCK;
}

}  // namespace

void LockCRTC() {
    WriteRegMask(crtc::CR11, crtc::CR11_PROTECT, crtc::CR11_PROTECT);
    WriteRegMask(crtc::CR47, Cr47LockBits(), Cr47LockBits());
}

void UnlockCRTC() {
    WriteRegMask(crtc::CR11, 0, crtc::CR11_PROTECT);
    WriteRegMask(crtc::CR47, 0, Cr47LockBits());
}
