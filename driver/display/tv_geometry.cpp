// Where the TV picture sits and how large it is: the encoders' position
// registers, the vertical register-set level (kinds 2-5), the horizontal
// scale of kinds 3 and 4, and the embedded encoder's scaler.
#include <algorithm>
#include <cstdint>

#include "driver/core/i2c.h"
#include "driver/core/regs/tv_regs.h"
#include "driver/display/display_lock.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_settings.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tv_adjust_internal.h"
#include "driver/display/tv_internal.h"

namespace {

// Moves and scales the TV picture relative to the baselines recorded at the last mode set, so a
// mode set has to come before these adjustments. Positions travel as user values around a centre
// and are converted to and from register values by ToRegister and FromRegister, which must stay
// inverses. Sizes take two routes: the embedded encoder's scaler is rewritten in place, while the
// external kinds store a level and rerun the output switch, which loads the matching register set.
// The setters hold the display engine lock, update the record and save the user's values to the
// registry.
constexpr TvValueNames POS_X = {u"TVposX", u"EmbTVposX"};
constexpr TvValueNames POS_Y = {u"TVposY", u"EmbTVposY"};
// The HD pairs are chosen only for the embedded encoder. Their external names repeat the SD ones,
// so an external encoder keeps one stored value for both.
constexpr TvValueNames HD_POS_X = {u"TVposX", u"EmbHDTVposX"};
constexpr TvValueNames HD_POS_Y = {u"TVposY", u"EmbHDTVposY"};
constexpr TvValueNames H_LEVEL = {u"TVHorzScaleLevel", u"EmbTVHorzScaleLevel"};
constexpr TvValueNames V_LEVEL = {u"TVVertScaleLevel", u"EmbTVVertScaleLevel"};
constexpr TvValueNames HD_H_LEVEL = {u"TVHorzScaleLevel", u"EmbHDTVHorzScaleLevel"};
constexpr TvValueNames HD_V_LEVEL = {u"TVVertScaleLevel", u"EmbHDTVVertScaleLevel"};

constexpr DWORD EMB_SD_CENTRE = 10;
constexpr DWORD HD_CENTRE = 5;
// The TE10's HD sets: a non-zero request takes level 2.
constexpr DWORD TE10_HD_LEVEL = 2;

bool Embedded(const TvDeviceInfo& r) {
    return r.kind == TV_KIND_EMBEDDED;
}
bool EmbeddedHd(const TvDeviceInfo& r) {
    return Embedded(r) && TvIsHdStandard(r.standard);
}

// The position registers count one way or the other from the baseline:
// steps 0 (horizontal) and 2 (vertical) count down as the user's value goes
// up, steps 1 and 3 count up. Below the centre the baseline is not used.
bool CountsDown(DWORD step) {
    return step == 0 || step == 2;
}

// The user's distance from the centre is added to or taken from the baseline. With baseline 100
// and centre 5, user 7 gives 102 when counting up and 98 when counting down.
DWORD ToRegister(DWORD user, DWORD baseline, DWORD step, DWORD centre) {
    const int64_t d = static_cast<int64_t>(static_cast<int32_t>(user)) - centre;
    const int64_t b = baseline;
    if (baseline < centre) return CountsDown(step) ? 10 - user : user;
    // Only a user value that is negative as a signed number gets here, since the baseline is at
    // least the centre by now: baseline 6, centre 5 and user -3 would give -2.
    if (b + d < 0) return 0;
    return static_cast<DWORD>(CountsDown(step) ? b - d : b + d);
}

// The inverse of ToRegister, so that a position read back is the one set
// whichever way the encoder counts (a clipped 0 reads as the value that
// reaches it).
DWORD FromRegister(DWORD reg, DWORD baseline, DWORD step, DWORD centre) {
    // Unsigned wrap-around in the middle of the sum cancels out: register 98, baseline 100 and
    // centre 5 give 3 when counting up, and 7 when counting down.
    if (baseline < centre) return CountsDown(step) ? 10 - reg : reg;
    return CountsDown(step) ? centre + baseline - reg : reg - baseline + centre;
}

struct Pair {
    DWORD h, v;
};

Pair ReadPositionRegisters(const TvDeviceInfo& r, DWORD bit) {
    if (Embedded(r)) return {EmbTVField(tv::EMB_POS_H, 0, 0), EmbTVField(tv::EMB_POS_V, 0, 0)};
    const DWORD low8h = I2CDevRead(bit, tv::REG_POS_H);
    const DWORD low8v = I2CDevRead(bit, tv::REG_POS_V);
    const DWORD high = I2CDevRead(bit, tv::REG_POS_HIGH);
    if (r.kind == TV_KIND_TE10)
        return {(I2CDevRead(bit, tv::TE10_REG_POS_H_HIGH) & 0x0Fu) << 8 | low8h, (high & 0x0Eu) << 7 | low8v};
    // Nine bits each: bit 2 of the high register is bit 8 of the horizontal position, and bit 1 is
    // bit 8 of the vertical.
    return {(high & 0x04u) << 6 | low8h, (high & 0x02u) << 7 | low8v};
}

void WritePositionRegisters(const TvDeviceInfo& r, DWORD bit, DWORD h, DWORD v) {
    if (Embedded(r)) {
        EmbTVField(tv::EMB_POS_H, h, 1);
        EmbTVField(tv::EMB_POS_V, v, 1);
        return;
    }
    if (r.kind == TV_KIND_TE10) {
        I2CDevUpdate(bit, tv::TE10_REG_POS_H_HIGH, static_cast<BYTE>((h >> 8) & 0x0F), 0x0F);
        I2CDevUpdate(bit, tv::REG_POS_HIGH, static_cast<BYTE>(((v >> 8) & 0x07) << 1), 0x0E);
    } else {
        const BYTE high = static_cast<BYTE>(((h >> 8) & 1) << 2 | ((v >> 8) & 1) << 1);
        // The mask limits the change to the two position bits, as the register is shared.
        I2CDevUpdate(bit, tv::REG_POS_HIGH, high, 0x06);
    }
    I2CDevWrite(bit, tv::REG_POS_H, static_cast<BYTE>(h & 0xFF));
    I2CDevWrite(bit, tv::REG_POS_V, static_cast<BYTE>(v & 0xFF));
}

// The stored position of the record: the HD one for the embedded encoder at
// an HD standard.
DWORD& StoredH(TvDeviceInfo& r) {
    return EmbeddedHd(r) ? r.hdPosX : r.posX;
}
DWORD& StoredV(TvDeviceInfo& r) {
    return EmbeddedHd(r) ? r.hdPosY : r.posY;
}

void SavePosition(const TvDeviceInfo& r, DWORD h, DWORD v) {
    SaveTvValue(r, EmbeddedHd(r) ? HD_POS_X : POS_X, h);
    SaveTvValue(r, EmbeddedHd(r) ? HD_POS_Y : POS_Y, v);
}

// ---- Size ----

DWORD ReadHorizontalLevel(DWORD bit) {
    const DWORD x = ((I2CDevRead(bit, tv::REG_HSCALE_HIGH) & tv::HIGH_BITS_MASK) >> 4) << 8 |
                    I2CDevRead(bit, tv::REG_HSCALE_LOW);
    // Undoes the conversion in WriteHorizontalLevel: x = 560 gives 35, so level 28. Ten bits of x
    // keep the result within 0-63.
    return 63 - (x >> 4);
}

DWORD EmbeddedCentre(const TvDeviceInfo& r) {
    return TvIsHdStandard(r.standard) ? HD_CENTRE : EMB_SD_CENTRE;
}

// The embedded encoder's SD or HD levels, an unset one becoming the centre.
DWORD& EmbeddedLevelH(TvDeviceInfo& r) {
    DWORD& level = TvIsHdStandard(r.standard) ? r.hdHorzScaleLevel : r.horzScaleLevel;
    // The centre is stored through the reference, so even GetTvSize turns an unset level into a
    // set one.
    if (level == TV_UNSET) level = EmbeddedCentre(r);
    return level;
}
DWORD& EmbeddedLevelV(TvDeviceInfo& r) {
    DWORD& level = TvIsHdStandard(r.standard) ? r.hdVertScaleLevel : r.vertScaleLevel;
    if (level == TV_UNSET) level = EmbeddedCentre(r);
    return level;
}

void SaveLevels(const TvDeviceInfo& r, DWORD h, DWORD v, bool withH) {
    const bool hd = EmbeddedHd(r);
    if (withH) SaveTvValue(r, hd ? HD_H_LEVEL : H_LEVEL, h);
    SaveTvValue(r, hd ? HD_V_LEVEL : V_LEVEL, v);
}

// Switching to the devices already active reloads the register set for the new level. That resets
// the encoder's other adjustments, so they are applied again afterwards.
void SwitchAndApply() {
    SetActiveOutputDevices(ActiveDevices);
    ApplyTVSettings();
}

// Both values must be unset; a single TV_UNSET is passed on as an ordinary value.
bool Reset(const DWORD in[2]) {
    return in[0] == TV_UNSET && in[1] == TV_UNSET;
}

}  // namespace

DWORD TvPositionCentre(const TvDeviceInfo& r) {
    return Embedded(r) && !TvIsHdStandard(r.standard) ? EMB_SD_CENTRE : HD_CENTRE;
}

void WriteTvPosition(const AdjustableTv& tv, DWORD h, DWORD v) {
    const TvDeviceInfo& r = *tv.record;
    const DWORD c = TvPositionCentre(r);
    WritePositionRegisters(r, tv.bit, ToRegister(h, r.posXBaseline, r.posStepH, c),
                           ToRegister(v, r.posYBaseline, r.posStepV, c));
}

bool WriteEmbeddedScaler(TvDeviceInfo& r, DWORD h, DWORD v) {
    const bool hd = TvIsHdStandard(r.standard);
    const int64_t c = EmbeddedCentre(r);
    const int64_t interval = hd ? r.hdContractionInterval : r.sdContractionInterval;
    // Each level away from the centre changes the total by one interval: level 13, centre 10,
    // interval 4 and baseline 858 give 870. A larger total means a smaller scale factor.
    const int64_t hTotal = (static_cast<int64_t>(h) - c) * interval + r.totalHBaseline;
    const int64_t vTotal = (static_cast<int64_t>(v) - c) * interval + r.totalVBaseline;
    // A level far below the centre leaves no line to divide by.
    if (hTotal <= 0 || vTotal <= 0) return false;
    const bool interlacedSd = r.standard == TV_STANDARD_NTSC || r.standard == TV_STANDARD_PAL;
    const DWORD th = static_cast<DWORD>(hTotal);
    const DWORD tvTotal = static_cast<DWORD>(vTotal);
    // Reached only when both totals are positive, so a refused level leaves the registers and the
    // record alike unchanged.
    EmbTVField(tv::EMB_SCALE_H, (EmbTVField(tv::EMB_ACTIVE_H, 0, 0) << 11) / (interlacedSd ? 2 * th : th), 1);
    EmbTVField(tv::EMB_TOTAL_H, th, 1);
    EmbTVField(tv::EMB_SCALE_V, (EmbTVField(tv::EMB_ACTIVE_V, 0, 0) << 11) / tvTotal, 1);
    EmbTVField(tv::EMB_TOTAL_V, tvTotal, 1);
    DWORD& levelH = hd ? r.hdHorzScaleLevel : r.horzScaleLevel;
    DWORD& levelV = hd ? r.hdVertScaleLevel : r.vertScaleLevel;
    levelH = h;
    levelV = v;
    return true;
}

void WriteHorizontalLevel(DWORD bit, DWORD level) {
    // The clamp keeps the unsigned subtraction from wrapping; anything above 63 ends as x = 0.
    const DWORD x = (63 - std::min<DWORD>(level, 63)) << 4;
    // The line length is ten bits: 0x52 bits 4-5 above the eight of 0x51.
    const DWORD line = (I2CDevRead(bit, tv::REG_HLINE_HIGH) & tv::HIGH_BITS_MASK) << 4 |
                       I2CDevRead(bit, tv::REG_HLINE_LOW);
    // The line length scaled by 1024 / (x + 1024): level 28 gives x = 560, and a line of 800
    // becomes 819200 / 1584 = 517. The result fits ten bits because the divisor is at least 1024
    // and the line below it.
    const DWORD k = (line << 10) / (x + 1024);
    I2CDevWrite(bit, tv::REG_HSCALE_LOW, static_cast<BYTE>(x & 0xFF));
    I2CDevUpdate(bit, tv::REG_HSCALE_HIGH, static_cast<BYTE>(((x >> 8) & 3) << 4), tv::HIGH_BITS_MASK);
    I2CDevWrite(bit, tv::REG_HRATIO_LOW, static_cast<BYTE>(k & 0xFF));
    I2CDevUpdate(bit, tv::REG_HRATIO_HIGH, static_cast<BYTE>(((k >> 8) & 3) << 4), tv::HIGH_BITS_MASK);
}

// ---- Position ----

void GetTvPositionRange(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    // A count of positions, not a maximum: centre 10 gives 21, for 0 to 20.
    out[0] = out[1] = TvPositionCentre(*tv.record) * 2 + 1;
}

void GetTvPosition(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    const DWORD c = TvPositionCentre(r);
    const Pair reg = ReadPositionRegisters(r, tv.bit);
    // The answer comes from the encoder and also replaces the stored position, so this getter
    // changes the record.
    out[0] = StoredH(r) = FromRegister(reg.h, r.posXBaseline, r.posStepH, c);
    out[1] = StoredV(r) = FromRegister(reg.v, r.posYBaseline, r.posStepV, c);
}

void SetTvPosition(DWORD dev, const DWORD in[2]) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    if (Reset(in)) {
        // Back to where the mode's register set put the picture: the centre,
        // which the conversion turns into the baselines.
        const DWORD c = TvPositionCentre(r);
        StoredH(r) = c;
        StoredV(r) = c;
        // Written without ToRegister, which ignores a baseline below the centre: baseline 3 with
        // centre 5 would come out as 5.
        WritePositionRegisters(r, tv.bit, r.posXBaseline, r.posYBaseline);
    } else {
        StoredH(r) = in[0];
        StoredV(r) = in[1];
        WriteTvPosition(tv, in[0], in[1]);
    }
    SavePosition(r, StoredH(r), StoredV(r));
}

// ---- Size ----

void GetTvSizeRange(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    const TvDeviceInfo& r = *tv.record;
    switch (r.kind) {
        case TV_KIND_2: out[1] = 2; break;
        case TV_KIND_3:
        case TV_KIND_4:
            // Matches the 0-63 that WriteHorizontalLevel accepts. Kinds that leave this count at 0
            // have no horizontal size.
            out[0] = 64;
            out[1] = 3;
            break;
        case TV_KIND_TE10:
            out[1] = TvIsHdStandard(r.standard) ? TvHdLevelCount(r, GetDeviceTiming(tv.bit).outputCode) : 3;
            break;
        default: out[0] = out[1] = TvIsHdStandard(r.standard) ? 11 : 21; break;
    }
}

void GetTvSize(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    switch (r.kind) {
        case TV_KIND_2: out[1] = r.vertScaleLevel; break;
        case TV_KIND_3:
        case TV_KIND_4:
            out[0] = r.horzScaleLevel = ReadHorizontalLevel(tv.bit);
            out[1] = r.vertScaleLevel;
            break;
        case TV_KIND_TE10:
            // The HD level is stored as 2 but shown to the user as 1, the reverse of the mapping
            // in SetTvSize.
            out[1] = TvIsHdStandard(r.standard) ? (r.vertScaleLevel ? 1 : 0) : r.vertScaleLevel;
            break;
        default:
            out[0] = EmbeddedLevelH(r);
            out[1] = EmbeddedLevelV(r);
            break;
    }
}

void SetTvSize(DWORD dev, const DWORD in[2]) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    const bool reset = Reset(in);
    if (Embedded(r)) {
        const DWORD c = EmbeddedCentre(r);
        // No output switch is needed here, and a level the scaler refuses is not saved.
        if (WriteEmbeddedScaler(r, reset ? c : in[0], reset ? c : in[1]))
            SaveLevels(r, EmbeddedLevelH(r), EmbeddedLevelV(r), true);
        return;
    }
    const bool hd = r.kind == TV_KIND_TE10 && TvIsHdStandard(r.standard);
    const bool withH = r.kind == TV_KIND_3 || r.kind == TV_KIND_4;
    if (reset) {
        r.vertScaleLevel = 0;
        // Unset, so that re-applying the settings leaves the register set's own horizontal scale
        // alone.
        if (withH) r.horzScaleLevel = TV_UNSET;
    } else {
        r.vertScaleLevel = hd ? (in[1] ? TE10_HD_LEVEL : 0) : in[1];
        if (withH) r.horzScaleLevel = in[0];
    }
    // The levels must be in the record before this call, because the vertical one selects the
    // register set to load.
    SwitchAndApply();
    // After a reset the horizontal level is what the register set gave.
    if (reset && withH) r.horzScaleLevel = ReadHorizontalLevel(tv.bit);
    SaveLevels(r, r.horzScaleLevel, r.vertScaleLevel, withH);
}
