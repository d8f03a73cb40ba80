/*
 * Turns programmed display registers back into timings in pixels and lines, and into pitches,
 * fetch sizes and start addresses in bytes. DecodeTimingField gathers a value whose bits are
 * spread over CRTC and sequencer registers, and its callers undo the offset and unit of each
 * register. DecodeMmioTiming fills the same structure from the memory-mapped block instead.
 * Nothing here keeps state or writes a register. The low bit of the pipe number picks IGA1 (0) or
 * IGA2 (1).
 */
#include "sim/display/crtc_decode.h"

#include "driver/core/regs/crtc_regs.h"

namespace sim::display {

namespace {

// The answer depends on the chip's row: RK60 has the offset bit but not the extended timing bits,
// while RK80 has both.
bool LastFieldPresent(crtc::LastField last, const DisplayFeatures& chip) {
    switch (last) {
    case crtc::LastField::EXTENDED_TIMING: return chip.extendedTimingBits;
    case crtc::LastField::IGA2_OFFSET_BIT10: return chip.iga2OffsetBit10;
    case crtc::LastField::ALWAYS: break;
    }
    return true;
}

// The counter runs on from the start value; the end comparison sees only the
// low `bits` bits, so the end is 1 to 2^bits counts after the start.
DWORD EndAfter(DWORD start, DWORD endField, unsigned bits) {
    // With start 100 and 5 bits, a field of 16 gives (16 - 100 - 1) & 31 = 11, so the end is 112.
    // A field of 4, equal to the start's low bits, gives 132, a whole period later and not a zero
    // length. The subtraction relies on unsigned wrap-around.
    const DWORD period = 1u << bits;
    return start + ((endField - start - 1) & (period - 1)) + 1;
}

DWORD Iga1HTotalRemainder(BYTE cr47) {
    DWORD pixels = 0;
    if (cr47 & crtc::CR47_HTOTAL_REMAINDER_2) pixels += 2;
    if (cr47 & crtc::CR47_HTOTAL_REMAINDER_4) pixels += 4;
    if (cr47 & crtc::CR47_HTOTAL_REMAINDER_6) pixels += 6;
    return pixels;
}

void SetPolarity(PipeTiming& t, BYTE misc) {
    t.hSyncNegative = misc & vga::MISC_HSYNC_NEGATIVE;
    t.vSyncNegative = misc & vga::MISC_VSYNC_NEGATIVE;
}

}  // namespace

// Fields are listed from the low bits up, each placed above those before it: an 8-bit field of
// 0x20 followed by a 2-bit field of 3 gives 0x320. The total width goes out through bits, when
// asked for, because EndAfter needs to know how much of an end value the registers hold.
DWORD DecodeTimingField(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe,
                        crtc::TimingValue which, const DisplayFeatures& chip, unsigned* bits) {
    const crtc::TimingFieldList& entry = crtc::TIMING_FIELD_BANK[pipe & 1][which];
    const RegisterFieldList list = entry.On(LastFieldPresent(entry.last, chip));
    DWORD value = 0;
    unsigned shift = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const RegisterField& f = list.fields[i];
        const BYTE reg = vga::IsSequencer(f.reg) ? sr.Get(vga::IndexOf(f.reg)) : cr.Get(vga::IndexOf(f.reg));
        value |= static_cast<DWORD>((reg & f.Mask()) >> f.firstBit) << shift;
        shift += f.Width();
    }
    if (bits) *bits = shift;
    return value;
}

PipeTiming DecodeCrtcTiming(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, BYTE misc,
                            unsigned pipe, const DisplayFeatures& chip) {
    using namespace crtc;
    auto value = [&](TimingValue which, unsigned* bits = nullptr) {
        return DecodeTimingField(cr, sr, pipe, which, chip, bits);
    };
    PipeTiming t{};
    unsigned bits = 0;

    // Horizontal: IGA1 counts characters of 8 pixels, IGA2 pixels. Each
    // register holds its count minus one (IGA1's H total minus five).
    const DWORD unit = (pipe & 1) ? 1 : IGA1_CHARACTER_WIDTH;
    // The starts are kept as raw counts, since the end fields compare against the raw counter. The
    // plus one and the unit are applied only after EndAfter.
    const DWORD hBlankStart = value(H_BLANK_START);
    const DWORD hSyncStart = value(H_SYNC_START);
    if (pipe & 1) {
        t.hTotal = value(H_TOTAL) + 1;
    } else {
        // A register value of 16 means 21 characters, or 168 pixels. The remainder adds what whole
        // characters can't express, so 172 needs the 4-pixel bit.
        t.hTotal = (value(H_TOTAL) + 5) * unit + Iga1HTotalRemainder(cr.Get(vga::IndexOf(CR47)));
    }
    t.hActive = (value(H_DISPLAY_END) + 1) * unit;
    t.hBlankStart = (hBlankStart + 1) * unit;
    // Read in a statement of its own because it also sets bits. Inside the call to EndAfter, the
    // order of the two arguments would be unspecified, and a stale width could be used.
    const DWORD hBlankEnd = value(H_BLANK_END, &bits);
    t.hBlankEnd = (EndAfter(hBlankStart, hBlankEnd, bits) + 1) * unit;
    t.hSyncStart = (hSyncStart + 1) * unit;
    // On IGA1, a sync start of 100 with an end worked out as 112 becomes pixels 808 to 904, a
    // pulse of 96.
    const DWORD hSyncEnd = value(H_SYNC_END, &bits);
    t.hSyncEnd = (EndAfter(hSyncStart, hSyncEnd, bits) + 1) * unit;

    // Vertical, in lines: IGA1's V total register holds the total minus two.
    t.vTotal = value(V_TOTAL) + ((pipe & 1) ? 1 : 2);
    t.vActive = value(V_DISPLAY_END) + 1;
    const DWORD vBlankStart = value(V_BLANK_START);
    t.vBlankStart = vBlankStart + 1;
    const DWORD vBlankEnd = value(V_BLANK_END, &bits);
    t.vBlankEnd = EndAfter(vBlankStart, vBlankEnd, bits) + 1;
    const DWORD vSyncStart = value(V_SYNC_START);
    t.vSyncStart = vSyncStart + 1;
    const DWORD vSyncEnd = value(V_SYNC_END, &bits);
    t.vSyncEnd = EndAfter(vSyncStart, vSyncEnd, bits) + 1;

    SetPolarity(t, misc);
    return t;
}

// Unlike the CRTC registers, this block counts horizontal values in pixels for whichever pipe it
// describes, and its end fields are taken as full positions, except for the vertical sync end.
PipeTiming DecodeMmioTiming(const RegisterWindow& window, BYTE misc) {
    auto get = [&](const mmio_timing::Field& field) {
        return (window.Peek(field.offset) & field.Mask()) >> field.firstBit;
    };
    PipeTiming t{};
    t.hTotal = get(mmio_timing::H_TOTAL) + 1;
    t.hActive = get(mmio_timing::H_ACTIVE) + 1;
    t.hBlankStart = get(mmio_timing::H_BLANK_START) + 1;
    t.hBlankEnd = get(mmio_timing::H_BLANK_END) + 1;
    t.hSyncStart = get(mmio_timing::H_SYNC_START) + 1;
    t.hSyncEnd = get(mmio_timing::H_SYNC_END) + 1;
    t.vTotal = get(mmio_timing::V_TOTAL) + 2;
    t.vActive = get(mmio_timing::V_ACTIVE) + 1;
    t.vBlankStart = get(mmio_timing::V_BLANK_START) + 1;
    t.vBlankEnd = get(mmio_timing::V_BLANK_END) + 1;
    const DWORD vSyncStart = get(mmio_timing::V_SYNC_START);
    t.vSyncStart = vSyncStart + 1;
    // The vertical sync end holds only low bits, so it is extended from the start. Both bit
    // positions are inclusive, hence the plus one in the width.
    const unsigned syncEndBits = mmio_timing::V_SYNC_END.lastBit - mmio_timing::V_SYNC_END.firstBit + 1;
    t.vSyncEnd = EndAfter(vSyncStart, get(mmio_timing::V_SYNC_END), syncEndBits) + 1;
    SetPolarity(t, misc);
    return t;
}

DWORD DecodeLineOffsetBytes(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe,
                            const DisplayFeatures& chip) {
    // The register counts units of 8 bytes, so 0x100 means a pitch of 2048 bytes.
    return DecodeTimingField(cr, sr, pipe, crtc::LINE_OFFSET, chip) * 8;
}

DWORD DecodeFetchBytes(const IndexedRegisterFile& cr, const IndexedRegisterFile& sr, unsigned pipe) {
    const DWORD units = DecodeTimingField(cr, sr, pipe, crtc::FETCH_COUNT, DisplayFeatures{});
    // IGA1's register includes a fixed extra count, which must come off before scaling to bytes;
    // IGA2's is used as it stands.
    return ((pipe & 1) ? units : units - crtc::IGA1_FETCH_EXTRA) * 16;
}

DWORD DecodeStartAddress(const IndexedRegisterFile& cr, unsigned pipe) {
    using namespace crtc;
    const uint16_t* regs = (pipe & 1) ? IGA2_START_REGS : IGA1_START_REGS;
    const BYTE topMask = (pipe & 1) ? IGA2_START_TOP_MASK : IGA1_START_TOP_MASK;
    // The registers are listed low byte first: 0x12, 0x34, 0x56 and a top of 0 give 0x563412. The
    // mask keeps bits of the fourth register that are not part of the address out of it.
    const DWORD units = cr.Get(vga::IndexOf(regs[0])) | cr.Get(vga::IndexOf(regs[1])) << 8 |
                        cr.Get(vga::IndexOf(regs[2])) << 16 | (cr.Get(vga::IndexOf(regs[3])) & topMask) << 24;
    // The two pipes count the address in units of their own, so each has its own shift to bytes.
    return units << ((pipe & 1) ? IGA2_START_UNIT_SHIFT : IGA1_START_UNIT_SHIFT);
}

}  // namespace sim::display
