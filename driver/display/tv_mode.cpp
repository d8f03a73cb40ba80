// The TV's mode set: the external encoders' register sets and the embedded
// encoder's fields, the pipe's pitch, fetch and depth, the shrink sizes and
// the TE10 drive records; the register-set lookups and the standards a mode
// has sets for.
#include <span>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/skew_regs.h"
#include "driver/core/regs/tv_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/panel_scaler.h"
#include "driver/display/pipe_depth.h"
#include "driver/display/tv_internal.h"
#include "platform/debug.h"

namespace {

// Turns a TV output's record and the current mode into hardware state. SetTvMode programs the
// encoder, through embedded fields or a register list sent over I2C, then the pipe's pitch, fetch
// and depth, and last the drive fields of the TE10 outputs. Lists are looked up by encoder kind,
// mode code, standard, group and scale level; a code without a row takes the table's last row,
// while other misses give null. Programming an external encoder also refreshes the baselines in
// its record, which the picture settings use as defaults. The remaining functions report which
// lists, standards and scale levels a mode has.
std::span<const TvModeRow> FamilyTable(BYTE kind) {
    switch (kind) {
        case TV_KIND_2: return TvModesKind2;
        case TV_KIND_3:
        case TV_KIND_4: return TvModesKind3And4;
        case TV_KIND_TE10: return TvModesTe10;
        // The embedded encoder has no table here. Callers must test for the empty span before
        // RowOf, which would take the last row of nothing.
        default: return {};
    }
}

// Null means the mode has no row of its own. TvStandardsForMode uses this strict search so that it
// does not report the standards of the fallback row that RowOf would pick.
template <typename Row>
const Row* ExactRowOf(std::span<const Row> table, ResolutionCode code) {
    for (const Row& row : table)
        if (row.code == code) return &row;
    return nullptr;
}

// The row of a code; a code the table lacks takes its last row.
template <typename Row>
const Row& RowOf(std::span<const Row> table, ResolutionCode code) {
    const Row* row = ExactRowOf(table, code);
    return row ? *row : table.back();
}

// HD scale levels are 0, 2, 3 and 4; the index of the list of a level.
bool HdLevelIndex(DWORD level, DWORD* index) {
    // The position in this list is the index into a set's levels: level 3 gives index 2. Level 1
    // is absent, so it returns false and leaves *index unchanged.
    static constexpr DWORD LEVELS[TV_HD_LEVELS] = {0, 2, 3, 4};
    for (DWORD i = 0; i < TV_HD_LEVELS; ++i)
        if (LEVELS[i] == level) return *index = i, true;
    return false;
}

// Every standard other than 720P selects the 1080 set, so TvMainList tests TvIsHdStandard before
// it asks here. The chosen set can itself be null.
const TvHdSet* HdSetFor(const TvDeviceInfo& r, ResolutionCode code) {
    if (r.kind != TV_KIND_TE10) return nullptr;
    const TvHdModeRow& row = RowOf(std::span<const TvHdModeRow>(TvHdModesTe10), code);
    return r.standard == TV_STANDARD_720P ? row.hd720 : row.hd1080;
}

// The patch group of a signal type (4 or 8) with a standard; 0 for none.
DWORD PatchGroup(DWORD standard, DWORD signalType) {
    // Composite and S-Video take no patch. Component gets the odd groups and RGB the even ones:
    // PAL over RGB is 2, 576P over component is 3. HD standards also end at 0, because
    // ProgramExternalEncoder patches them from fixed lists.
    const bool component = signalType == TV_SIGNAL_COMPONENT;
    if (!component && signalType != TV_SIGNAL_RGB) return 0;
    if (standard == TV_STANDARD_NTSC || standard == TV_STANDARD_PAL) return component ? 1 : 2;
    if (standard == TV_STANDARD_480P || standard == TV_STANDARD_576P) return component ? 3 : 4;
    return 0;
}

// The low byte of an entry is the register and the high byte its value, so 0x1234 writes 0x12 to
// register 0x34. A list has to end with TV_LIST_END. Null writes nothing, which lets callers pass
// a lookup's result straight in.
void WritePatch(DWORD bit, const WORD* list) {
    if (!list) return;
    for (; *list != TV_LIST_END; ++list)
        I2CDevWrite(bit, static_cast<BYTE>(*list & 0xFF), static_cast<BYTE>(*list >> 8));
}

// Needs twelve readable words at t, used in pairs. ProgramExternalEncoder calls this between
// UnlockCRTC and LockCRTC.
void SetTiming(const WORD* t, int pipe) {
    SetCRTCTiming(PackTiming(t[0], t[1]), PackTiming(t[2], t[3]), PackTiming(t[4], t[5]), PackTiming(t[6], t[7]),
                  PackTiming(t[8], t[9]), PackTiming(t[10], t[11]), pipe);
}

void ReadBaselines(TvDeviceInfo& r, DWORD bit) {
    auto reg = [bit](BYTE n) { return static_cast<DWORD>(I2CDevRead(bit, n)); };
    if (r.kind == TV_KIND_TE10) {
        // The low four bits of the high register become bits 8-11: 0x02 there and 0x34 in the low
        // register give 0x234.
        r.posXBaseline = (reg(tv::TE10_REG_POS_H_HIGH) & 0x0F) << 8 | reg(tv::REG_POS_H);
        // Bits 1-3 of the shared register land on bits 8-10, so 0x06 contributes 0x300; bit 0 is
        // masked out.
        r.posYBaseline = (reg(tv::REG_POS_HIGH) & 0x0E) << 7 | reg(tv::REG_POS_V);
        r.posStepH = 0;
        r.posStepV = 2;
    } else {
        // One register carries the ninth bit of both positions: bit 2 moves to bit 8 of X (0x04 <<
        // 6 is 0x100) and bit 1 to bit 8 of Y (0x02 << 7 is 0x100).
        r.posXBaseline = (reg(tv::REG_POS_HIGH) & 0x04) << 6 | reg(tv::REG_POS_H);
        r.posYBaseline = (reg(tv::REG_POS_HIGH) & 0x02) << 7 | reg(tv::REG_POS_V);
        r.posStepH = 1;
        r.posStepV = 2;
    }
    r.brightnessBaseline = reg(tv::REG_BRIGHTNESS);
    const bool componentTe10 =
        r.kind == TV_KIND_TE10 && (r.signalType == TV_SIGNAL_COMPONENT || r.signalType == TV_SIGNAL_RGB);
    // With these signals tint is an angle, not a register value, so its baseline is 0 degrees; at
    // that angle WriteMixedColour puts the plain saturation into both registers.
    if (componentTe10) {
        r.saturationBaseline = reg(tv::TE10_REG_COMPONENT_SATURATION);
        r.hueBaseline = 0;
        r.contrastBaseline = reg(tv::TE10_REG_COMPONENT_CONTRAST);
    } else {
        r.saturationBaseline = reg(tv::REG_SATURATION_HIGH) << 8 | reg(tv::REG_SATURATION_LOW);
        // Only three bits of the high register belong to the hue, which makes it eleven bits wide.
        // The same register holds the dot crawl flag, so the mask is needed.
        r.hueBaseline = (reg(tv::REG_HUE_HIGH) & 7) << 8 | reg(tv::REG_HUE_LOW);
        r.contrastBaseline = reg(tv::REG_CONTRAST);
    }
}

void ProgramExternalEncoder(TvDeviceInfo& r, DWORD bit, const PipeGeometry& g, int pipe) {
    const WORD* list = TvMainList(r, g.outputCode);
    // A missing or empty list leaves the encoder, the CRTC timing and the baselines as they were;
    // SetTvMode still sets up the pipe afterwards.
    if (!list || list[0] == TV_LIST_END) return;
    UnlockCRTC();
    if (r.kind == TV_KIND_TE10) {
        I2CDevWrite(bit, tv::TE10_REG_PRE_6E, 0);
        I2CDevWrite(bit, tv::TE10_REG_PRE_72, 0);
    }
    // The DAC power register is left for the enable.
    for (DWORD i = 0; i < TV_MAIN_ENTRIES; ++i) {
        const BYTE reg = static_cast<BYTE>(list[i] & 0xFF);
        if (reg != tv::REG_DAC_POWER) I2CDevWrite(bit, reg, static_cast<BYTE>(list[i] >> 8));
    }
    // Has to follow the main list, whose brightness entry would otherwise overwrite the 0.
    // ReadBaselines then sees the 0 as this mode's brightness, unless a patch writes the register
    // again.
    if (r.noSetupMark == TV_NO_SETUP) I2CDevWrite(bit, tv::REG_BRIGHTNESS, 0);
    if (g.upscale) {
        ScalingFactors f{};
        CalcScalingFactors(g.sourceWidth, g.sourceHeight, g.outputWidth, g.outputHeight, &f);
        ProgramPanelScaling(pipe, 1, &f);
    }
    // The timing words sit directly behind the register entries in the same array, so each main
    // list must be at least TV_MAIN_ENTRIES + 12 words long.
    SetTiming(list + TV_MAIN_ENTRIES, pipe);
    const DWORD level = TvScaleLevel(r);
    if (TvIsHdStandard(r.standard)) {
        if (r.signalType == TV_SIGNAL_COMPONENT) WritePatch(bit, TvHdPatchComponent);
        else if (r.signalType == TV_SIGNAL_RGB) WritePatch(bit, TvHdPatchRgb);
    } else if (const DWORD group = PatchGroup(r.standard, r.signalType)) {
        // The patch comes from the same set and scale level as the main list and is written after
        // it, so its values win where both name a register.
        WritePatch(bit, TvSdList(TvSdSetFor(r, g.outputCode), group, level));
        // On the TE10, 480P and 576P take the HD patch of their signal type on top of the level's
        // own patch.
        if (r.kind == TV_KIND_TE10 && group == 3) WritePatch(bit, TvHdPatchComponent);
        if (r.kind == TV_KIND_TE10 && group == 4) WritePatch(bit, TvHdPatchRgb);
    }
    LockCRTC();
    // The dot crawl patch is written before the flag is set, and the masked update then leaves the
    // other bits of the hue register alone.
    if (r.dotCrawl && r.standard == TV_STANDARD_NTSC && r.signalType == TV_SIGNAL_COMPOSITE) {
        WritePatch(bit, TvSdList(TvSdSetFor(r, g.outputCode), TV_GROUP_DOT_CRAWL, level));
        I2CDevUpdate(bit, tv::REG_HUE_HIGH, tv::HUE_HIGH_DOT_CRAWL, tv::HUE_HIGH_DOT_CRAWL);
    }
    // Read last, so that the baselines include what the patches changed.
    ReadBaselines(r, bit);
}

void SetPipeLayout(const PipeGeometry& g, int pipe, bool shrink) {
    DWORD pitch = 0;
    ComputePipePitch(pipe, &pitch, shrink ? 1 : 0);
    // The pitch is rounded up to a multiple of 16 and passed on in units of 8: 5464 becomes 5472,
    // which gives 684.
    SetPipeOffset(((pitch + 15) & ~15u) / 8, pipe);
    // A line's bytes in units of 16: 1024 pixels at 32 bpp give 4 * 1024 / 16 = 256. The bits are
    // divided first, so a depth that is not a multiple of 8 loses its remainder.
    SetPipeFetch((g.bpp / 8) * g.sourceWidth / 16, pipe);
}

// Width in the high half, height in the low half: 720 x 480 packs to 0x02D001E0. A standard not
// listed gives 0.
DWORD ShrinkOutputSize(DWORD standard) {
    switch (standard) {
        case 1:
        case 4:
        case 8:
        case TV_STANDARD_480P: return 720u << 16 | 480;
        case 2:
        case 16:
        case 32:
        case 64:
        case TV_STANDARD_576P: return 720u << 16 | 576;
        case TV_STANDARD_720P: return 1280u << 16 | 720;
        case TV_STANDARD_1080I:
        case TV_STANDARD_1080P: return 1920u << 16 | 1072;
        default: return 0;
    }
}

void ProgramPipe(DWORD mask, const TvDeviceInfo& r, const PipeGeometry& g, int pipe, bool shrink) {
    // Both pipes take layout before depth. Pipe 2 is then reset with ResetIGA2, while pipe 1's
    // writes are made with the CRTC unlocked.
    if (pipe == 2) {
        SetPipeLayout(g, 2, shrink);
        SetPipeDepth(2, g.bpp);
        ResetIGA2();
    } else {
        UnlockCRTC();
        SetPipeLayout(g, 1, shrink);
        SetPipeDepth(1, g.bpp);
        LockCRTC();
    }
    if (!shrink || r.kind == TV_KIND_EMBEDDED) return;
    // Pipes count from 1 and the records from 0. A pipe without a record gets no shrink surface.
    ShrinkRecord* record = ShrinkRecords[pipe - 1];
    if (!record) return;
    record->Pipe = static_cast<DWORD>(pipe);
    record->OutputSize = ShrinkOutputSize(r.standard);
    AllocShrinkSurface(mask);
}

// The TE10 drive record of the chip for a code, standard and scale level;
// null when the table has none (a list that reaches code 255, a standard or
// level past the block).
const BYTE* Te10DriveRecord(ResolutionCode code, DWORD standard, DWORD level) {
    // The order is that of the columns in a drive block: 0x2000 is column 3. A column equal to the
    // count marks a standard that is not in the list.
    static constexpr DWORD STANDARDS[TE10_DRIVE_STANDARDS] = {1, 2, 0x1000, 0x2000, 0x4000, 0x8000};
    DWORD column = TE10_DRIVE_STANDARDS;
    for (DWORD i = 0; i < TE10_DRIVE_STANDARDS; ++i)
        if (STANDARDS[i] == standard) column = i;
    if (column == TE10_DRIVE_STANDARDS || level >= TE10_DRIVE_LEVELS) return nullptr;
    for (const Te10DriveRow& row : Te10DriveTable) {
        if (row.chipId != ChipId) continue;
        // NO_RESOLUTION_CODE closes every entry list, so a lookup of that code itself finds
        // nothing.
        for (const Te10DriveEntry* e = row.entries; e->code != NO_RESOLUTION_CODE; ++e)
            if (e->code == code) return e->block->records[column][level];
        // The first row of the chip decides; later rows are not tried once its entries run out.
        return nullptr;
    }
    return nullptr;
}

// The value is shifted to the field's first bit and masked, so neighbouring bits of the register
// survive: 3 in a field that starts at bit 4 is written as 0x30.
void WriteDriveField(DWORD word, BYTE value) {
    const skew::SkewField& f = skew::DVP_FIELDS[word];
    WriteRegMask(f.reg, static_cast<BYTE>(value << f.firstBit), f.Mask());
}

// The drive record's bytes by the pads the encoder is on, or zeros without
// a record. Bytes name the skew record's words: CR96, SR2A bit 5, SR1B bit
// 1, SR2A bit 4, SR1E bit 2, CR9B, SR65, CR97, CR99.
void ApplyTe10Drive(const TvDeviceInfo& r, ResolutionCode code) {
    static constexpr DWORD BYTE_WORD[TE10_DRIVE_BYTES] = {4, 6, 5, 8, 7, 2, 3, 0, 1};
    const BYTE* record = Te10DriveRecord(code, r.standard, TvScaleLevel(r));
    // Zeros are written when there is no record, so that the drive of an earlier mode does not
    // stay in the fields.
    auto write = [record](DWORD b) { WriteDriveField(BYTE_WORD[b], record ? record[b] : 0); };
    // The mask must hold exactly one of these bits; a combination such as 3 matches no case and
    // writes nothing.
    switch (r.PortPowerMask) {
        case 1:
            for (DWORD b : {4u, 3u, 2u, 1u, 0u}) write(b);
            break;
        case 2:
            for (DWORD b : {6u, 5u}) write(b);
            break;
        case 4: write(7); break;
        case 8: write(8); break;
        default: break;
    }
}

}  // namespace

// 480P and 576P count as SD here, so TvMainList takes their lists from the SD tables.
bool TvIsHdStandard(DWORD standard) {
    return standard == TV_STANDARD_720P || standard == TV_STANDARD_1080I;
}

// Null and empty lists are left out. The result is a count and not the highest level: lists for
// levels 0, 2 and 3 give 3.
DWORD TvHdLevelCount(const TvDeviceInfo& r, ResolutionCode code) {
    const TvHdSet* set = HdSetFor(r, code);
    if (!set) return 0;
    DWORD count = 0;
    for (const WORD* list : set->levels)
        if (list && list[0] != TV_LIST_END) ++count;
    return count;
}

DWORD TvScaleLevel(const TvDeviceInfo& r) {
    return r.vertScaleLevel;
}

const TvSdSet* TvSdSetFor(const TvDeviceInfo& r, ResolutionCode code) {
    const std::span<const TvModeRow> table = FamilyTable(r.kind);
    if (table.empty()) return nullptr;
    const TvModeRow& row = RowOf(table, code);
    // The first set serves NTSC, and on the TE10 also 480P; all other standards take the second.
    // Either pointer can be null, which TvSdList accepts.
    const bool first = r.standard == TV_STANDARD_NTSC || (r.kind == TV_KIND_TE10 && r.standard == TV_STANDARD_480P);
    return first ? row.first : row.second;
}

const WORD* TvSdList(const TvSdSet* set, DWORD group, DWORD level) {
    // The level comes from the record, so it is checked before it indexes the array.
    if (!set || level >= TV_SD_LEVELS) return nullptr;
    for (DWORD i = 0; i < set->count; ++i)
        if (set->groups[i].group == group) return set->groups[i].levels[level];
    return nullptr;
}

const WORD* TvMainList(const TvDeviceInfo& r, ResolutionCode code) {
    const DWORD level = TvScaleLevel(r);
    if (TvIsHdStandard(r.standard)) {
        const TvHdSet* set = HdSetFor(r, code);
        DWORD index = 0;
        // HD levels have a gap and go through HdLevelIndex, whereas TvSdList uses the level itself
        // as the index.
        return set && HdLevelIndex(level, &index) ? set->levels[index] : nullptr;
    }
    return TvSdList(TvSdSetFor(r, code), TV_GROUP_MAIN, level);
}

void SetTvMode(DWORD mask) {
    const int index = TvIndexOfMask(mask);
    if (index < 0) return;
    TvDeviceInfo& r = TvDevices[index];
    const DWORD bit = InstanceBit(TV_BIT, static_cast<DWORD>(index));
    const bool shrink = GetShrinkDevice(mask) != 0;
    const PipeGeometry g = GetDeviceTiming(mask);
    // Any answer other than 2 counts as pipe 1, which keeps ShrinkRecords[pipe - 1] at index 0 or
    // 1.
    const int pipe = IGAFromDeviceMask(bit) == 2 ? 2 : 1;

    // A TV_KIND_1 output gets no encoder programming, but its pipe is still set up below.
    if (r.kind == TV_KIND_EMBEDDED) ProgramEmbeddedTv(r, g, pipe);
    else if (r.kind != TV_KIND_1) ProgramExternalEncoder(r, bit, g, pipe);
    ProgramPipe(mask, r, g, pipe, shrink);

    // Goes over the TV records and not just the one of mask; each TE10 found is looked up with
    // this output's mode code.
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const TvDeviceInfo& t = TvDevices[i];
        if (t.kind != TV_KIND_TE10) continue;
        if (t.signalType == TV_SIGNAL_SVIDEO)
            I2CDevWrite(InstanceBit(TV_BIT, i), tv::TE10_REG_COMPONENT_CONTRAST, 0x51);
        ApplyTe10Drive(t, g.outputCode);
    }
    if (ChipId == CHIP_RK20 && AMRDigitalInterface == 0) {
        for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
            const TvDeviceInfo& t = TvDevices[i];
            // Must come after ApplyTe10Drive, which writes the same field 4 from the drive record
            // when the encoder's port mask is 1.
            if (t.kind == TV_KIND_TE10 && (ActiveDevices & InstanceBit(TV_BIT, i)) &&
                t.standard == TV_STANDARD_720P && g.outputCode == 21)
                WriteDriveField(4, 6);
        }
    }
}

// Null stands for an unknown output, the embedded encoder, or a missing or empty list. TvListValue
// accepts null, so the two can be chained.
const WORD* TvRegisterList(DWORD mask) {
    const int index = TvIndexOfMask(mask);
    if (index < 0 || TvDevices[index].kind == TV_KIND_EMBEDDED) return nullptr;
    const WORD* list = TvMainList(TvDevices[index], GetDeviceTiming(mask).outputCode);
    return list && list[0] != TV_LIST_END ? list : nullptr;
}

// Stops at TV_MAIN_ENTRIES because the words behind are timings, whose low bytes could match by
// chance. A register that is not in the list gives 0, just like one listed with the value 0.
DWORD TvListValue(const WORD* list, BYTE reg) {
    if (!list) return 0;
    for (DWORD i = 0; i < TV_MAIN_ENTRIES; ++i)
        if ((list[i] & 0xFF) == reg) return list[i] >> 8;
    return 0;
}

bool TvFamilyOf(BYTE kind, TvFamily* family) {
    switch (kind) {
        case TV_KIND_2: *family = TvFamily::Kind2; return true;
        case TV_KIND_3:
        case TV_KIND_4: *family = TvFamily::Kind3And4; return true;
        case TV_KIND_TE10: *family = TvFamily::Te10; return true;
        case TV_KIND_EMBEDDED: *family = TvFamily::Embedded; return true;
        default: return false;
    }
}

DWORD TvStandardsForMode(TvFamily family, DWORD mask) {
    const ResolutionCode code = CurrentTvModeCode();
    const bool te10 = family == TvFamily::Te10;
    DWORD standards = 0;
    if (family == TvFamily::Embedded) {
        if (const EmbModeRow* row = ExactRowOf(std::span<const EmbModeRow>(EmbModeTable), code))
            for (DWORD c = 0; c < EMB_STANDARD_COLUMNS; ++c)
                if (row->sets[c]) standards |= EmbStandardColumns[c];
        return standards;
    }
    // Kinds 3 and 4 share one table, so either one stands for the family.
    const std::span<const TvModeRow> table = FamilyTable(family == TvFamily::Kind2       ? TV_KIND_2
                                                         : family == TvFamily::Kind3And4 ? TV_KIND_3
                                                                                         : TV_KIND_TE10);
    if (const TvModeRow* row = ExactRowOf(table, code)) {
        // On the TE10 each set serves two standards, the same pairing that TvSdSetFor uses, so one
        // set adds two bits.
        if (row->first) standards |= te10 ? 0x1001 : 0x1;
        if (row->second) standards |= te10 ? 0x2002 : 0x2;
    }
    if (te10) {
        if (const TvHdModeRow* row = ExactRowOf(std::span<const TvHdModeRow>(TvHdModesTe10), code)) {
            if (row->hd720) standards |= TV_STANDARD_720P;
            if (row->hd1080) standards |= TV_STANDARD_1080I;
        }
    }
    // With a shrink device the tables do not matter: the fixed answer replaces the bits collected
    // so far.
    if (GetShrinkDevice(mask)) return te10 ? 0xF003 : 0x3;
    // With this capability a standard also counts when the mode is no larger than its picture,
    // even without a register set. On the TE10, 800 x 600 adds 720P and 1080I but neither SD pair,
    // being wider than 720.
    if (ChipCaps & 0x100) {
        const auto fits = [](DWORD w, DWORD h) { return ModeWidth <= w && ModeHeight <= h; };
        if (te10) {
            if (fits(1920, 1080)) standards |= TV_STANDARD_1080I;
            if (fits(1280, 720)) standards |= TV_STANDARD_720P;
            if (fits(720, 576)) standards |= 0x2002;
            if (fits(720, 480)) standards |= 0x1001;
        } else {
            if (fits(720, 576)) standards |= 0x2;
            if (fits(720, 480)) standards |= 0x1;
        }
    }
    return standards;
}
