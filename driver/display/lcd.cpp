// The LCD output: the panel records, their settings for the current mode, the
// pipe programmed for the panel's own timing, and the panel paths on and off.
#include "driver/display/lcd.h"

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/panel_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"
#include "driver/display/panel_scaler.h"
#include "driver/display/pipe_depth.h"
#include "driver/display/pll.h"
#include "platform/debug.h"

// Keeps the table of up to MAX_OUTPUT_INSTANCES panel records and drives the hardware from it.
// InitLvds has to run first, as it appends the records the other functions work on. SetLcdInfo
// then fills each from the registry's panel index and sets the device bits. SetLcdMode needs the
// native timing row found there and returns without one; it chooses between shrink, downscaling,
// centring and scaling for the pipe. EnableLcd and DisableLcd pick their registers by record kind
// and PortPowerMask. The output manager reaches all this through LcdOperations at the end.
LcdDeviceInfo LcdDevices[MAX_OUTPUT_INSTANCES];
DWORD LcdDeviceCount;

namespace {

using namespace panel;

DWORD BitOf(DWORD index) {
    return InstanceBit(LCD_BIT, index);
}

bool OnIGA2(DWORD mask) {
    return IGAFromDeviceMask(mask) == 2;
}

// The bits double as the write mask, so the register's other bits stay. Several of them switch
// something off; enabling an output then means passing false.
void SetBits(WORD reg, BYTE bits, bool on) {
    WriteRegMask(reg, on ? bits : 0, bits);
}

// A DeviceMask has one byte per instance: a fifth panel has no bit to be
// switched by, so it is not recorded.
LcdDeviceInfo* AppendRecord(BYTE kind, BYTE port, BYTE address) {
    if (LcdDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitLvds: more than %u LCD records, kind %u on port 0x%x ignored\n", MAX_OUTPUT_INSTANCES,
                      kind, port));
        return nullptr;
    }
    LcdDeviceInfo& r = LcdDevices[LcdDeviceCount++];
    // The slot is cleared whole, so fields set only under a condition, such as centre and
    // ttlPanel, start at 0.
    r = LcdDeviceInfo{};
    r.kind = kind;
    r.i2cPort = port;
    r.i2cAddress = address;
    r.nativeModeRow = MODE_TIMING_ROWS;  // no panel until SetLcdInfo reads one
    return &r;
}

// The settings of one panel as the registry gives them.
struct PanelSettings {
    DWORD sizeIndex;
    DWORD expand;
    DWORD lsb;
};

struct DelayRegistry {
    DWORD useRegistry;
    DWORD td[5];
};

DelayRegistry ReadDelays(const char16_t* use, const char16_t* const names[], DWORD count) {
    DelayRegistry d{ReadDriverDword(use), {}};
    for (DWORD i = 0; i < count; ++i) d.td[i] = ReadDriverDword(names[i]);
    return d;
}

// The panel row of an index, or null with a debug line for an index past the
// table or a row whose delay set does not exist.
const PanelTableRow* PanelRowOf(DWORD index) {
    const PanelTableRow* row = FindPanelTableRow(index);
    if (!row || !FindPanelDelaySet(*row)) {
        RETAILMSG(1, (u"SetLcdInfo: panel size index %u names no panel\n", index));
        return nullptr;
    }
    return row;
}

// The first sequencer counts in steps of FIRST_SEQUENCER_UNIT. Multiplying by 10000 before
// dividing keeps the precision, and the division rounds down. The product is 32 bits wide, which
// holds delays up to 429496. The second sequencer takes the delay as given.
void WriteDelayFields(const DWORD td[4], bool firstSequencer) {
    for (DWORD k = 0; k < 4; ++k) {
        const DWORD value = firstSequencer ? td[k] * 10000 / FIRST_SEQUENCER_UNIT : td[k];
        WriteRegisterFields(value, POWER_DELAY[k].count, POWER_DELAY[k].fields);
    }
}

// Both sequencers: from the registry when it says so, else the panel's set;
// without either nothing is written.
void ProgramPowerSequencers(const PanelTableRow* row) {
    static const char16_t* const GFX1[] = {u"Gfx1TD0", u"Gfx1TD1", u"Gfx1TD2", u"Gfx1TD3"};
    static const char16_t* const GFX2[] = {u"Gfx2TD0", u"Gfx2TD1", u"Gfx2TD2", u"Gfx2TD3"};
    const DelayRegistry gfx1 = ReadDelays(u"Gfx1UseRegTD", GFX1, 4);
    const DelayRegistry gfx2 = ReadDelays(u"Gfx2UseRegTD", GFX2, 4);
    const DWORD* set = row ? FindPanelDelaySet(*row) : nullptr;
    // The argument is taken by reference because the result may point into it; a copy would be
    // gone before WriteDelayFields reads it.
    auto delays = [set](const DelayRegistry& reg) { return reg.useRegistry ? reg.td : set; };

    if (const DWORD* td = delays(gfx1)) WriteDelayFields(td, true);
    if (ChipCaps & 0x4) {
        // The bank select stays set: the second sequencer is what later
        // writes of these fields reach.
        SetBits(CRD4, CRD4_SECOND_SEQUENCER, true);
        if (const DWORD* td = delays(gfx2)) WriteDelayFields(td, false);
    }
}

// EnableLcd and DisableLcd choose registers by the power mask made here, so a new value needs a
// branch in both. With SupportDualLVDS the first integrated record gets 8, or 10 with TTL, and the
// second 4. Otherwise dualChannel counts, so TakePanelRow must have run.
void SetIntegratedMasks(LcdDeviceInfo& r, DWORD integratedSeen, DWORD supportTtl) {
    if (SupportDualLVDS) {
        if (integratedSeen == 0) {
            r.PortPowerMask = r.PortSourceMask = 8;
            if (supportTtl) {
                r.ttlPanel = 1;
                r.PortPowerMask |= 0x02;
                r.PortSourceMask |= 0x02;
            }
        } else if (integratedSeen == 1) {
            r.PortPowerMask = r.PortSourceMask = 4;
        }
        return;
    }
    // With TTL, a single-channel panel ends as power 14 and source 6, but as 10 in both on RK60. A
    // dual-channel one gets 14 in both.
    const DWORD mask = r.dualChannel ? 12 : (ChipCaps & 0x2) ? 4 : 8;
    r.PortPowerMask = r.PortSourceMask = mask;
    if (!supportTtl) return;
    r.ttlPanel = 1;
    r.PortPowerMask |= 0x0A;
    r.PortSourceMask |= 0x0A;
    if (r.dualChannel) return;
    if (ChipId == CHIP_RK60) {
        r.PortPowerMask &= ~0x04u;
        r.PortSourceMask &= ~0x04u;
    } else {
        r.PortPowerMask |= 0x04;
        r.PortSourceMask |= 0x04;
        r.PortSourceMask &= ~0x08u;
    }
}

struct Masks {
    DWORD power;
    DWORD source;
};

// The LT10's pads by chip and port; false for a chip that has no LT10 rows.
bool Lt10Masks(const LcdDeviceInfo& r, DWORD plugSlot, Masks* m) {
    switch (ChipId) {
        case CHIP_RK10:
            // On RK10 port 0x2C alone does not settle the pads: a second LT10 answering on 0x3D
            // turns {8, 10} into {4, 5}.
            if (r.i2cPort == 0x31) *m = {1, 1};
            else if (r.i2cPort == 0x2C && I2CReadByte(0x3D, lt10::ADDRESS, lt10::ID) == lt10::ID_VALUE) *m = {4, 5};
            else *m = {8, 10};
            return true;
        case CHIP_RK20:
        case CHIP_RK30:
        case CHIP_RK60:
        case CHIP_RK70:
        // A power mask of 2 is what makes EnableLcd and DisableLcd switch CRD3_DVP1_OFF for an
        // LT10.
        case CHIP_RK80: *m = {2, 2}; return true;
        case CHIP_RK40:
        case CHIP_RK50:
            if (r.i2cPort == 0x25 || (r.i2cPort == 0x31 && PCIEI2CPort == 0 && plugSlot == 0)) *m = {8, 10};
            else *m = {1, 1};
            return true;
        default: return false;
    }
}

void TakePanelRow(LcdDeviceInfo& r, const PanelTableRow* row, const PanelSettings& s) {
    // A size of 0 makes ModeFits refuse every mode, and the row past the table makes SetLcdMode
    // return, so the old panel's timing is not used again.
    if (!row) {
        r.panelCode = NO_RESOLUTION_CODE;
        r.panelWidth = r.panelHeight = 0;
        r.dualChannel = r.flagBit0 = 0;
        r.nativeModeRow = MODE_TIMING_ROWS;
        return;
    }
    r.panelCode = row->code;
    r.panelWidth = row->width;
    r.panelHeight = row->height;
    r.nativeModeRow = row->nativeModeRow;
    r.dualChannel = (row->flags & 0x10) ? 1 : 0;
    r.flagBit0 = row->flags & 0x01;
    // Expand values above 2 leave centre as it was, which is 0 for a new record.
    if (s.expand == 0) r.centre = 1;
    else if (s.expand == 1 || s.expand == 2) r.centre = 0;
}

// The current mode fits the panel, or the panel's scaler or shrink output
// can bring it there.
bool ModeFits(const LcdDeviceInfo& r, DWORD bit) {
    const DWORD w = r.panelWidth;
    const DWORD h = r.panelHeight;
    if (w == 0 || h == 0) return false;
    bool fits = ModeWidth <= w && ModeHeight <= h;
    // 1400x1050 is taken only by a panel of exactly that size, unless one of the later tests lets
    // it through.
    if (ModeWidth == 1400 && ModeHeight == 1050) fits = w == 1400 && h == 1050;
    // Chips with this bit take modes up to 4/3 of the panel: 1280x1024 fits 1024x768, since 3 *
    // 1280 = 3840 is within 4 * 1024 = 4096 and 3 * 1024 equals 4 * 768.
    if ((ChipCaps & 0x10) && ModeWidth >= w && ModeHeight >= h && 3 * ModeWidth <= 4 * w &&
        3 * ModeHeight <= 4 * h)
        fits = true;
    return fits || GetShrinkDevice(bit);
}

TimingWords WordsOf(const ModeTimingRow& row) {
    return {row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync};
}

void SetTiming(const TimingWords& t, int pipe) {
    SetCRTCTiming(t.hTotalActive, t.hBlank, t.hSync, t.vTotalActive, t.vBlank, t.vSync, pipe);
}

// The mode's own words; a double-scan mode's rows are sent once each, so its
// vertical active size and blank start are halved.
TimingWords ModeTiming(const PipeGeometry& g, bool iga2) {
    // Source codes up to 4 take their row from DisplayModeNum instead, or row 0 when that is past
    // the table. They also set SmallModeFlag to tell the pipe; other modes leave the flag alone.
    // An active height of 400 becomes 200 below, while the total stays.
    if (g.sourceCode > 4) return WordsOf(ModeTimingTable[FindModeRow(g.sourceCode)]);
    TimingWords m = WordsOf(ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0]);
    m.vTotalActive = PackTiming(Low16(m.vTotalActive), High16(m.vTotalActive) / 2);
    m.vBlank = PackTiming(Low16(m.vBlank) / 2, High16(m.vBlank));
    SmallModeFlag = iga2 ? 1 : 0;
    return m;
}

void SetPipeLayout(const PipeGeometry& g, int pipe, bool shrink) {
    DWORD pitch = 0;
    ComputePipePitch(pipe, &pitch, shrink ? 1 : 0);
    // The offset is the pitch in steps of 8, the fetch the row's bytes in steps of 16. A pitch of
    // 5600 gives 700; a 1400-pixel source at 32 bpp rounds up to 1408, and 1408 * 4 >> 4 is 352.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, pipe);
    SetPipeFetch(((g.sourceWidth + 15) & ~15u) * (g.bpp / 8) >> 4, pipe);
}

void SetPanelClock(const ModeTimingRow& panel, const PipeGeometry& g, int pipe) {
    // The clock comes from the panel's row, not the mode's. Downscaling asks for twice that: a 65
    // MHz panel makes ComputePLL work out 130 MHz.
    SetPLLWord(g.downscale ? ComputePLL(2 * panel.pixelClockHz) : LookupPixelClock(panel.pixelClockHz), pipe);
}

// The pipe shows the shrink surface of the panel's size: the shrink refresh
// fills it from the desktop.
void StartShrink(DWORD mask, int pipe) {
    WriteRegMask(outputs::CR79, 0, CR79_FACTORS_ON);
    // Pipes count from 1, records from 0. With no record the scaling factors are already off and
    // nothing more is done.
    ShrinkRecord* record = ShrinkRecords[pipe - 1];
    if (!record) return;
    record->Pipe = static_cast<DWORD>(pipe);
    SetShrinkOutputSize(mask, record);
    AllocShrinkSurface(mask);
}

void ScaleToPanel(const PipeGeometry& g, int pipe) {
    ScalingFactors f{};
    CalcScalingFactors(g.sourceWidth, g.sourceHeight, g.outputWidth, g.outputHeight, &f);
    ProgramPanelScaling(pipe, 1, &f);
}

// Shrink wins over downscaling, and that over centring. A mode that needs no upscaling is centred
// even when centre is 0; if it matches the panel, the border is 0. Timing and layout are written
// between UnlockCRTC and LockCRTC, and the shrink surface is set up after the lock.
void ProgramIGA1(DWORD mask, const LcdDeviceInfo& r, const PipeGeometry& g, const ModeTimingRow& panel,
                 const TimingWords& m, bool shrink) {
    const TimingWords p = WordsOf(panel);
    UnlockCRTC();
    if (shrink) {
        SetTiming(p, 1);
    } else if (g.downscale) {
        SetCenteredTiming(1, m, p);
    } else if (!g.upscale || r.centre) {
        SetTiming(CentreModeInPanelTiming(m, p), 1);
    } else {
        ScaleToPanel(g, 1);
        SetTiming(p, 1);
    }
    SetPipeLayout(g, 1, shrink);
    SetPipeDepth(1, g.bpp);
    SetPanelClock(panel, g, 1);
    LockCRTC();
    if (shrink) StartShrink(mask, 1);
}

// Unlike ProgramIGA1, layout and depth come before the timing, and centre alone decides between
// centring and scaling, whatever g.upscale says. On RK50 the scaling is done by
// SetRK50PanelScaling, which takes the geometry from PipeGeometries.
void ProgramIGA2(DWORD mask, const LcdDeviceInfo& r, const PipeGeometry& g, const ModeTimingRow& panel,
                 const TimingWords& m, bool shrink) {
    const TimingWords p = WordsOf(panel);
    SetPipeLayout(g, 2, shrink);
    SetPipeDepth(2, g.bpp);
    if (shrink) {
        WriteRegMask(outputs::CR79, 0, CR79_FACTORS_ON);
        SetTiming(p, 2);
        StartShrink(mask, 2);
    } else if (g.downscale) {
        SetCenteredTiming(2, m, p);
    } else if (r.centre == 0) {
        SetTiming(p, 2);
        if (ChipId == CHIP_RK50) SetRK50PanelScaling(mask);
        else ScaleToPanel(g, 2);
    } else {
        SetTiming(CentreModeInPanelTiming(m, p), 2);
    }
    SetPanelClock(panel, g, 2);
}

}  // namespace

int LcdIndexOfMask(DWORD mask) {
    return InstanceOfMask(LCD_BIT, LcdDeviceCount, mask);
}

// Record order fixes each panel's DeviceMask bit: integrated ports come first, then LT10s in probe
// order, and the chipset's LVDS only when neither gave a record. The count is not reset here, so a
// second call would append the panels again.
void InitLvds() {
    if (!IsMobile) return;
    static const char16_t* const LVDS1[] = {u"Lvds1TD0", u"Lvds1TD1", u"Lvds1TD2", u"Lvds1TD3", u"Lvds1TD4"};
    static const char16_t* const LVDS2[] = {u"Lvds2TD0", u"Lvds2TD1", u"Lvds2TD2", u"Lvds2TD3", u"Lvds2TD4"};
    const DelayRegistry lvds1 = ReadDelays(u"Lvds1UseRegTD", LVDS1, 5);
    const DelayRegistry lvds2 = ReadDelays(u"Lvds2UseRegTD", LVDS2, 5);

    if (ChipCaps & 0x4) {
        AppendRecord(LCD_KIND_INTEGRATED, 0, 0);
        if (SupportDualLVDS) AppendRecord(LCD_KIND_INTEGRATED, 0, 0);
    }
    for (BYTE port : LT10ProbeTable)
        if (I2CReadByte(port, lt10::ADDRESS, lt10::ID) == lt10::ID_VALUE)
            AppendRecord(LCD_KIND_LT10, port, lt10::ADDRESS);
    if (LcdDeviceCount == 0) {
        if (LcdDeviceInfo* r = AppendRecord(LCD_KIND_CHIPSET_LVDS, 0, 0)) {
            const bool bothPads = ReadReg(SR12) & SR12_LVDS_ON_BOTH_PADS;
            r->PortPowerMask = bothPads ? 12 : 8;
            r->PortSourceMask = bothPads ? 12 : 10;
        }
    }

    // The first LT10 takes the Lvds1 delays and each later one the Lvds2 delays, whatever the
    // record index. InitLT10 goes first because its script writes the same delay registers and
    // would undo the registry's values.
    bool first = true;
    for (DWORD i = 0; i < LcdDeviceCount; ++i) {
        if (LcdDevices[i].kind != LCD_KIND_LT10) continue;
        const DWORD bit = BitOf(i);
        InitLT10(bit);
        const DelayRegistry& delays = first ? lvds1 : lvds2;
        if (delays.useRegistry)
            WriteLT10PowerSequence(bit, delays.td[0], delays.td[1], delays.td[2], delays.td[3], delays.td[4]);
        first = false;
    }
}

void SetLcdInfo() {
    const PanelSettings lcd1{ReadDriverDword(u"LCD1PanelSizeIndex"), ReadDriverDword(u"LCD1Expand"),
                             ReadDriverDword(u"LCD1IsLSBPanel")};
    const PanelSettings lcd2{ReadDriverDword(u"LCD2PanelSizeIndex"), ReadDriverDword(u"LCD2Expand"),
                             ReadDriverDword(u"LCD2IsLSBPanel")};
    const DWORD plugSlot = ReadDriverDword(u"LCDPlugSlot");
    const DWORD supportTtl = ReadDriverDword(u"SupportTTLPanel");
    if (LcdDeviceCount == 0) return;

    // The sequencers and CR88 are programmed once, from the first panel's row, even when a second
    // panel has its own settings.
    const PanelTableRow* row1 = PanelRowOf(lcd1.sizeIndex);
    ProgramPowerSequencers(row1);
    if (row1) WriteRegMask(CR88, static_cast<BYTE>(row1->flags), CR88_FLAGS_MASK);

    DWORD integratedSeen = 0;
    for (DWORD i = 0; i < LcdDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        LcdDeviceInfo& r = LcdDevices[i];
        const DWORD bit = BitOf(i);
        // The second set serves every record after the first, on chips with ChipCaps 0x2000.
        // Comparing addresses tells which set is in use, so row1 is reused and a bad first index
        // is reported once.
        const PanelSettings& s = ((ChipCaps & 0x2000) && i > 0) ? lcd2 : lcd1;
        const PanelTableRow* row = &s == &lcd1 ? row1 : PanelRowOf(s.sizeIndex);
        TakePanelRow(r, row, s);
        // With no sink detection, a valid panel index is what makes an LCD count as connected.
        if (row) ConnectedDevices |= bit;
        else ConnectedDevices &= ~bit;

        if (r.kind == LCD_KIND_INTEGRATED) {
            SetIntegratedMasks(r, integratedSeen++, supportTtl);
            r.lsbPanel = s.lsb ? 1 : 0;
        } else if (r.kind == LCD_KIND_LT10) {
            Masks m{};
            if (Lt10Masks(r, plugSlot, &m)) {
                r.PortPowerMask = m.power;
                r.PortSourceMask = m.source;
            } else {
                RETAILMSG(1, (u"Not supported chip for LT10!\n"));
            }
            r.lsbPanel = s.lsb ? 1 : 0;
        }

        if (ModeFits(r, bit)) SupportedDevices |= bit;
        // Comes after the fit test so that it wins: chips with this bit do not support a
        // dual-channel panel on the integrated ports in any mode.
        if (r.kind == LCD_KIND_INTEGRATED && r.dualChannel && (ChipCaps & 0x80)) SupportedDevices &= ~bit;
    }
}

// Each axis is worked out alone. A 1024-wide mode in a 1400-wide panel with blank start 1400 and
// sync start 1448 keeps the panel's total and gets active 1024, blank start 1024 + 188 = 1212 and
// sync start 1212 + 48 = 1260. The high halves of the blank and sync words are copied.
TimingWords CentreModeInPanelTiming(const TimingWords& m, const TimingWords& p) {
    auto centre = [](DWORD modeTotalActive, DWORD panelTotalActive, DWORD panelBlank, DWORD panelSync,
                     DWORD* totalActive, DWORD* blank, DWORD* sync) {
        // Signed, because a mode larger than the panel makes the difference negative, which would
        // wrap in a DWORD before the division.
        const int modeActive = static_cast<int>(High16(modeTotalActive));
        const int panelActive = static_cast<int>(High16(panelTotalActive));
        const int blankStart = modeActive + (panelActive - modeActive) / 2;
        const int syncStart = blankStart + (static_cast<int>(Low16(panelSync)) - static_cast<int>(Low16(panelBlank)));
        *totalActive = PackTiming(Low16(panelTotalActive), static_cast<DWORD>(modeActive));
        *blank = PackTiming(static_cast<DWORD>(blankStart), High16(panelBlank));
        *sync = PackTiming(static_cast<DWORD>(syncStart), High16(panelSync));
    };
    TimingWords out{};
    centre(m.hTotalActive, p.hTotalActive, p.hBlank, p.hSync, &out.hTotalActive, &out.hBlank, &out.hSync);
    centre(m.vTotalActive, p.vTotalActive, p.vBlank, p.vSync, &out.vTotalActive, &out.vBlank, &out.vSync);
    return out;
}

void SetLcdMode(DWORD mask) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0) return;
    const LcdDeviceInfo& r = LcdDevices[index];
    if (r.nativeModeRow >= MODE_TIMING_ROWS) return;
    const PipeGeometry g = GetDeviceTiming(mask);
    const ModeTimingRow& panel = ModeTimingTable[r.nativeModeRow];
    const bool shrink = GetShrinkDevice(mask) != 0;
    const bool iga2 = OnIGA2(mask);
    const TimingWords m = ModeTiming(g, iga2);
    if (iga2) ProgramIGA2(mask, r, g, panel, m, shrink);
    else ProgramIGA1(mask, r, g, panel, m, shrink);
    // Both calls act only on an LT10. The patches go last and so have the final say over the
    // CHANNEL and SKEW bits that both may write on RK20.
    SetLcdDriveRegisters(mask);
    ApplyLT10PanelPatches(mask);
}

// Each factor is (source - 1) / (output - 1), a 12-bit fraction across and an 11-bit one down,
// split over several registers. 1024 to 1400 gives 1023 * 4096 / 1399 = 2995 = 0xBB3: CR77 takes
// bits 2-9 (0xEC), CR9F bits 0-1 (3), and bits 10-11 (2) go to bits 4-5 of CR79. An axis that is
// not enlarged has its CRA2 bit cleared.
void SetRK50PanelScaling(DWORD mask) {
    const PipeGeometry g = PipeGeometries[OnIGA2(mask) ? 1 : 0];
    BYTE cr77 = 0, cr78 = 0, cr79 = 0, cr9f = 0, cra2 = 0;
    if (g.sourceWidth < g.outputWidth && g.outputWidth > 1) {
        const DWORD h = ((g.sourceWidth - 1) << 12) / (g.outputWidth - 1);
        cr77 = static_cast<BYTE>((h & 0x3FC) >> 2);
        cr9f = static_cast<BYTE>(h & 3);
        cr79 = static_cast<BYTE>(((h & 0xC00) >> 10) << 4 | CR79_FACTORS_ON);
        cra2 |= CRA2_HORIZONTAL;
    }
    if (g.sourceHeight < g.outputHeight && g.outputHeight > 1) {
        // 768 to 1050 gives 767 * 2048 / 1049 = 1497 = 0x5D9: CR78 takes bits 1-8 (0xEC), bit 0
        // goes to bit 3 of CR79 and bits 9-10 (2) to its bits 6-7.
        const DWORD v = ((g.sourceHeight - 1) << 11) / (g.outputHeight - 1);
        cr78 = static_cast<BYTE>((v & 0x1FE) >> 1);
        cr79 |= static_cast<BYTE>((v & 1) << 3 | ((v & 0x600) >> 9) << 6 | CR79_FACTORS_ON);
        cra2 |= CRA2_VERTICAL;
    }
    WriteReg(CR77, cr77);
    WriteReg(CR78, cr78);
    WriteReg(CR79, cr79);
    WriteRegMask(CR9F, cr9f, CR9F_FACTOR_MASK);
    WriteRegMask(CRA2, cra2, CRA2_HORIZONTAL | CRA2_VERTICAL);
}

void SetLcdDriveRegisters(DWORD mask) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0 || LcdDevices[index].kind != LCD_KIND_LT10) return;
    switch (ChipId) {
        case CHIP_RK60: WriteRegMask(CR9B, 0x0C, DRIVE_MASK); break;
        case CHIP_RK70:
        case CHIP_RK80: WriteRegMask(CR9B, 0x09, DRIVE_MASK); break;
        case CHIP_RK20:
            if (LcdDevices[index].panelCode == 40) {
                const DWORD bit = BitOf(static_cast<DWORD>(index));
                I2CDevUpdate(bit, lt10::CHANNEL, 0x03, 0x03);
                I2CDevUpdate(bit, lt10::SKEW, 0x0B, 0x0B);
                WriteRegMask(CR9B, 0x08, DRIVE_MASK);
                WriteRegMask(SR65, 0x0E, DRIVE_MASK);
            } else {
                WriteRegMask(CR9B, 0x03, DRIVE_MASK);
            }
            break;
        default: break;
    }
}

void SetShrinkOutputSize(DWORD mask, ShrinkRecord* record) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0 || !record) return;
    // Width goes in the high half: 1400x1050 is stored as 0x0578041A.
    record->OutputSize = LcdDevices[index].panelWidth << 16 | LcdDevices[index].panelHeight;
}

void EnableLcd(DWORD mask) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0) return;
    const LcdDeviceInfo& r = LcdDevices[index];
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    switch (r.kind) {
        case LCD_KIND_CHIPSET_LVDS:
            if (ReadReg(SR12) & SR12_LVDS_ON_BOTH_PADS) SetBits(CR91, CR91_LVDS_OFF, false);
            else SetBits(CR91, CR91_IGA2_OUTPUT_OFF, false);
            SetBits(CR6A, CR6A_LVDS_ON | CR6A_IGA2_RUN, true);
            break;
        case LCD_KIND_LT10:
            // This write replaces the whole CHANNEL register, so the bit order has to be set after
            // it; the other way round it would be lost.
            I2CDevWrite(bit, lt10::CHANNEL, r.dualChannel ? lt10::CHANNEL_DUAL : 0x00);
            I2CDevUpdate(bit, lt10::CHANNEL, r.lsbPanel ? 0 : lt10::CHANNEL_MSB_FIRST, lt10::CHANNEL_MSB_FIRST);
            I2CDevWrite(bit, lt10::FLAG, r.flagBit0 ? lt10::FLAG_BIT0_VALUE : 0x00);
            if (r.PortPowerMask == 2) SetBits(CRD3, CRD3_DVP1_OFF, false);
            SetBits(CR91, CR91_IGA2_OUTPUT_OFF, false);
            I2CDevWrite(bit, lt10::POWER, lt10::POWER_ON);
            break;
        case LCD_KIND_INTEGRATED:
            WriteRegMask(CRD2, r.lsbPanel ? CRD2_LSB_MASK : 0, CRD2_LSB_MASK);
            // Tested before the mask, because a dual-channel record may hold 14, which
            // single-channel TTL panels use too.
            if (r.dualChannel) {
                SetBits(CR91, CR91_LVDS_OFF, false);
                SetBits(CR6A, CR6A_LVDS_ON, true);
            } else if (r.PortPowerMask == 4) {
                SetBits(CRD3, CRD3_PORT_A_OFF, false);
                SetBits(CRD4, CRD4_PORT_A_ON | CRD4_PORT_A_CLOCK, true);
            } else if (r.PortPowerMask == 8 || r.PortPowerMask == 14) {
                SetBits(CR91, CR91_LVDS_OFF, false);
                SetBits(CR6A, CR6A_LVDS_ON, true);
            } else if (r.PortPowerMask == 10) {
                SetBits(CR6A, CR6A_LVDS_ON, true);
            }
            if (r.ttlPanel) SetBits(CRF3, CRF3_TTL, true);
            break;
        default: break;
    }
}

void DisableLcd(DWORD mask) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0) return;
    const LcdDeviceInfo& r = LcdDevices[index];
    const DWORD bit = BitOf(static_cast<DWORD>(index));
    // A panel still in ActiveDevices keeps its LT10 powered, and its chipset LVDS too when that is
    // not on both pads. The integrated ports are switched off either way.
    const bool active = (ActiveDevices & bit) != 0;
    if (OnIGA2(mask)) {
        ResetIGA2();
        SetBits(CR91, CR91_IGA2_OUTPUT_OFF, true);
    }
    switch (r.kind) {
        case LCD_KIND_CHIPSET_LVDS:
            if (ReadReg(SR12) & SR12_LVDS_ON_BOTH_PADS) {
                SetBits(CR91, CR91_LVDS_OFF, true);
            } else if (!active) {
                WriteRegMask(SR2A, 0, SR2A_LVDS_PADS);
                SetBits(CR6A, CR6A_LVDS_ON, false);
            }
            break;
        case LCD_KIND_LT10:
            if (active) break;
            if (r.PortPowerMask == 2) SetBits(CRD3, CRD3_DVP1_OFF, true);
            else I2CDevWrite(bit, lt10::POWER, lt10::POWER_OFF);
            break;
        case LCD_KIND_INTEGRATED:
            if (r.dualChannel) {
                SetBits(CR91, CR91_LVDS_OFF, true);
                if (r.ttlPanel) WriteRegMask(SR1E, 0, SR1E_DVP1_PADS);
            } else if (r.PortPowerMask == 4) {
                SetBits(CRD3, CRD3_PORT_A_OFF, true);
            } else if (r.PortPowerMask == 8) {
                SetBits(CR91, CR91_LVDS_OFF, true);
            } else if (r.PortPowerMask == 10 || r.PortPowerMask == 14) {
                WriteRegMask(SR1E, 0, SR1E_DVP1_PADS);
                SetBits(CR6A, CR6A_LVDS_ON, false);
            }
            break;
        default: break;
    }
    SetBits(CR79, CR79_SCALER_ON, false);
    SetBits(SR16, SR16_BIT6, false);
    SetBits(CR6B, CR6B_BIT3, false);
}

namespace {

DWORD Count() {
    return LcdDeviceCount;
}

OutputRecordView Record(DWORD i) {
    const LcdDeviceInfo& r = LcdDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, nullptr};
}

}  // namespace

// Entries go by position. The two nulls are the detect and monitor-name slots, so a user of the
// table has to test them before calling.
const OutputOperations LcdOperations = {
    LCD_BIT, Count, Record, InitLvds, nullptr, SetLcdInfo, SetLcdMode, EnableLcd, DisableLcd, nullptr,
};
