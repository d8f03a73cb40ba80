// The TV output: the encoder records, their settings from the registry, the
// load sense, the port masks and supported modes, the encoders on and off and
// the TE10's clock skew.
#include "driver/display/tv.h"

#include "driver/core/clock_skew.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/tv_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/crt.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"
#include "driver/display/tv_internal.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/threads.h"

// Finds the TV encoders, keeps one table of records for them and offers the operations on them
// through the structure at the end. InitTv has to run first, as it appends the records; SetTvInfo
// then reads their settings, senses loads and fills the port masks and the connected and supported
// bits, and EnableTv and DisableTv look a record up by its mask. A record's index gives its
// DeviceMask bit, so records must keep their places once found. External encoders are reached over
// I2C by that bit, the embedded one through chip register fields.
TvDeviceInfo TvDevices[MAX_OUTPUT_INSTANCES];
// AppendTv keeps this at or below MAX_OUTPUT_INSTANCES; the loops test both limits before they
// index the table.
DWORD TvDeviceCount;

// InitTv walks the rows in this order, so it also decides the index, and with it the device bit,
// that each encoder receives.
const TvProbeRow TvProbeTable[TV_PROBE_ROWS] = {
    {0x31, 1}, {0x25, 1}, {0x26, 1}, {0x2C, 1}, {0x3D, 1},  //
    {0x31, 2}, {0x25, 2}, {0x26, 2}, {0x2C, 2}, {0x3D, 2},  //
    {0x31, 3}, {0x25, 3}, {0x26, 3}, {0x2C, 3}, {0x3D, 3},  //
    {0x2C, 4}, {0x25, 4}, {0x26, 4}, {0x31, 4}, {0x3D, 4},  //
    {0x2C, 5}, {0x31, 5}, {0x25, 5}, {0x26, 5}, {0x3D, 5},
};

namespace {

// The id each external kind answers with in register 0x1B.
constexpr BYTE KIND_ID[6] = {0, tv::ID_KIND1, tv::ID_KIND2, tv::ID_KIND3_4, tv::ID_KIND3_4, tv::ID_TE10};

// A DeviceMask has one byte per instance: a fifth TV (or a TE10's CRT past
// the fourth) has no bit to be switched by, so it is not recorded.
TvDeviceInfo* AppendTv(BYTE kind, BYTE port, BYTE address) {
    if (TvDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitTv: more than %u TV records, kind %u on port 0x%x ignored\n", MAX_OUTPUT_INSTANCES, kind,
                      port));
        return nullptr;
    }
    // The count is raised here, so after a successful return the new record is at TvDeviceCount -
    // 1, which InitTv relies on.
    TvDeviceInfo& r = TvDevices[TvDeviceCount++];
    r = TvDeviceInfo{};
    r.kind = kind;
    r.i2cPort = port;
    r.i2cAddress = address;
    // The embedded scaler's levels have no register set to select: unset,
    // they stand for the centre the mode set programs.
    if (kind == TV_KIND_EMBEDDED) r.vertScaleLevel = TV_UNSET;
    // The pointer is null when the table is full, and callers must test it before they touch
    // anything tied to the record.
    return &r;
}

// Lists the TE10's DAC as a CRT output as well, at the same port and address, with linkedRecord
// leading back to the TV record. When the CRT table is full this entry alone is dropped and the TV
// record stays.
void AppendTe10Crt(BYTE port, DWORD tvIndex) {
    if (CrtDeviceCount >= MAX_OUTPUT_INSTANCES) {
        RETAILMSG(1, (u"InitTv: more than %u CRT records, the TE10 DAC on port 0x%x ignored\n", MAX_OUTPUT_INSTANCES,
                      port));
        return;
    }
    CrtDeviceInfo& c = CrtDevices[CrtDeviceCount++];
    c = CrtDeviceInfo{};
    c.kind = CRT_KIND_TE10_DAC;
    c.i2cPort = port;
    c.i2cAddress = tv::ENCODER_ADDRESS;
    c.linkedRecord = static_cast<INT>(tvIndex);
}

DWORD ReadInto(const char16_t* name, DWORD* field) {
    // The field's present value goes in as the fallback, so a setting missing from the registry
    // keeps what the record already held.
    return *field = ReadDriverDword(name, *field);
}

// Ties a registry name to a member of the record through a member pointer, so that one loop can
// load every setting and a new one needs just a row in the right table.
struct NamedField {
    const char16_t* name;
    DWORD TvDeviceInfo::*field;
};
constexpr NamedField EXTERNAL_VALUES[] = {
    {u"TVStandard", &TvDeviceInfo::standard},
    {u"TVSignalType", &TvDeviceInfo::signalType},
    {u"TVposX", &TvDeviceInfo::posX},
    {u"TVposY", &TvDeviceInfo::posY},
    {u"Hue", &TvDeviceInfo::hue},
    {u"Brightness", &TvDeviceInfo::brightness},
    {u"Contrast", &TvDeviceInfo::contrast},
    {u"Saturation", &TvDeviceInfo::saturation},
    {u"TVFFstate", &TvDeviceInfo::ffState},
    {u"TVFFvalue", &TvDeviceInfo::ffValue},
    {u"TVAFFstate", &TvDeviceInfo::affState},
    {u"TVAFFvalue", &TvDeviceInfo::affValue},
    {u"TVHorzScaleLevel", &TvDeviceInfo::horzScaleLevel},
    {u"TVVertScaleLevel", &TvDeviceInfo::vertScaleLevel},
    {u"TVDotCrawlSetting", &TvDeviceInfo::dotCrawl},
};
// The embedded encoder has its own names, with separate position, scale and contraction values for
// HD, and no dot crawl setting.
constexpr NamedField EMBEDDED_VALUES[] = {
    {u"EmbTVStandard", &TvDeviceInfo::standard},
    {u"EmbTVSignalType", &TvDeviceInfo::signalType},
    {u"EmbTVposX", &TvDeviceInfo::posX},
    {u"EmbTVposY", &TvDeviceInfo::posY},
    {u"EmbHDTVposX", &TvDeviceInfo::hdPosX},
    {u"EmbHDTVposY", &TvDeviceInfo::hdPosY},
    {u"EmbTVHue", &TvDeviceInfo::hue},
    {u"EmbTVBrightness", &TvDeviceInfo::brightness},
    {u"EmbTVContrast", &TvDeviceInfo::contrast},
    {u"EmbTVSaturation", &TvDeviceInfo::saturation},
    {u"EmbTVFFstate", &TvDeviceInfo::ffState},
    {u"EmbTVFFvalue", &TvDeviceInfo::ffValue},
    {u"EmbTVAFFstate", &TvDeviceInfo::affState},
    {u"EmbTVAFFvalue", &TvDeviceInfo::affValue},
    {u"EmbTVHorzScaleLevel", &TvDeviceInfo::horzScaleLevel},
    {u"EmbTVVertScaleLevel", &TvDeviceInfo::vertScaleLevel},
    {u"EmbHDTVHorzScaleLevel", &TvDeviceInfo::hdHorzScaleLevel},
    {u"EmbHDTVVertScaleLevel", &TvDeviceInfo::hdVertScaleLevel},
    {u"EmbTVContractionIntervalSize", &TvDeviceInfo::sdContractionInterval},
    {u"EmbTVHDContractionIntervalSize", &TvDeviceInfo::hdContractionInterval},
};

// Kinds 1-4: a sense pulse on the DAC power register, then the reading; no
// load shows as bits 3, 1 and 0 all set.
bool SenseEncoder(DWORD bit) {
    // The power value is put back after the reading, so sensing leaves the DACs as switched
    // before.
    const BYTE saved = I2CDevRead(bit, tv::REG_DAC_POWER);
    I2CDevWrite(bit, tv::REG_DAC_POWER, 0x00);
    I2CDevWrite(bit, tv::REG_DAC_POWER, tv::DAC_SENSE_START);
    I2CDevWrite(bit, tv::REG_DAC_POWER, 0x00);
    const BYTE reading = I2CDevRead(bit, tv::REG_LOAD_SENSE);
    I2CDevWrite(bit, tv::REG_DAC_POWER, saved);
    // The mask 0x0B picks bits 3, 1 and 0: a reading of 0x0B or 0x0F means no load, while 0x0A,
    // with bit 0 clear, means a load.
    return (reading & 0x0B) != 0x0B;
}

// The TE10: ten sense pulses on register 0x1C with the sense path selected.
// No load shows as bit 3 set, bits 4 and 5 set and one of bits 0-2 set.
bool SenseTe10(DWORD bit) {
    const BYTE saved = I2CDevRead(bit, tv::REG_DAC_POWER);
    I2CDevWrite(bit, tv::TE10_SENSE_SELECT, tv::TE10_SENSE_SELECT_VALUE);
    I2CDevWrite(bit, tv::TE10_SENSE_MODE, tv::TE10_SENSE_MODE_VALUE);
    I2CDevWrite(bit, tv::REG_DAC_POWER, 0x00);
    // Read before the pulses so that they add one bit to the register's own content, and so that
    // the write after the loop can restore it.
    const BYTE saved1C = I2CDevRead(bit, tv::TE10_SENSE_PULSE_REG);
    for (unsigned i = 0; i < tv::TE10_SENSE_PULSES; ++i)
        I2CDevWrite(bit, tv::TE10_SENSE_PULSE_REG, saved1C | tv::TE10_SENSE_PULSE_BIT);
    I2CDevWrite(bit, tv::TE10_SENSE_PULSE_REG, saved1C);
    const BYTE reading = I2CDevRead(bit, tv::REG_LOAD_SENSE);
    I2CDevWrite(bit, tv::REG_DAC_POWER, saved);
    // For example 0x39 has bits 3, 4 and 5 and bit 0 set and counts as no load; 0x38 has none of
    // bits 0-2 and counts as a load.
    const bool absent = (reading & 0x08) && (reading & 0x30) == 0x30 && (reading & 0x07);
    return !absent;
}

// Picks the sense method by kind. The external ones are addressed by the device bit, the embedded
// one needs no address, and an unknown kind counts as not present.
bool Sense(const TvDeviceInfo& r, DWORD bit) {
    switch (r.kind) {
        case TV_KIND_1:
        case TV_KIND_2:
        case TV_KIND_3:
        case TV_KIND_4: return SenseEncoder(bit);
        case TV_KIND_TE10: return SenseTe10(bit);
        case TV_KIND_EMBEDDED: return SenseEmbeddedTv();
        default: return false;
    }
}

struct Masks {
    DWORD power, source;
};
// The masks follow from the chip, the encoder's I2C port and, on the RK20 and RK30, the digital
// interface setting: port 0x31 there gives {1, 1} with setting 0 and {2, 2} otherwise. An embedded
// encoder is recorded with port 0 and so takes the branch for other ports, such as {1, 1} on the
// RK50.
Masks PortMasksOf(const TvDeviceInfo& r) {
    switch (ChipId) {
        case CHIP_RK60:
        case CHIP_RK70:
        case CHIP_RK80: return {2, 2};
        case CHIP_RK20:
        case CHIP_RK30:
            if (r.i2cPort == 0x31 && AMRDigitalInterface == 0) return {1, 1};
            return {2, 2};
        case CHIP_RK40:
        case CHIP_RK50: return r.i2cPort == 0x25 ? Masks{8, 10} : Masks{1, 1};
        default: return r.i2cPort == 0x31 ? Masks{1, 1} : Masks{4, 5};
    }
}

// Folds the registry's finer codes into the two SD standards that the later tests compare against.
// Code 4 becomes NTSC with the no-setup mark, 8 becomes NTSC with the mark left as it was, and 16,
// 32 and 64 become PAL. NTSC or PAL given directly clears the mark; other codes pass unchanged.
void MapStandard(TvDeviceInfo& r) {
    switch (r.standard) {
        case 4: r.standard = TV_STANDARD_NTSC; r.noSetupMark = TV_NO_SETUP; break;
        case 8: r.standard = TV_STANDARD_NTSC; break;
        case 16:
        case 32:
        case 64: r.standard = TV_STANDARD_PAL; break;
        case TV_STANDARD_NTSC:
        case TV_STANDARD_PAL: r.noSetupMark = 0; break;
        default: break;
    }
}

struct Size {
    DWORD width, height;
};
// The picture size a standard carries; 0 x 0 for a code that names none.
Size StandardSize(DWORD standard) {
    switch (standard) {
        case TV_STANDARD_NTSC:
        case TV_STANDARD_480P: return {720, 480};
        case TV_STANDARD_PAL:
        case TV_STANDARD_576P: return {720, 576};
        case TV_STANDARD_720P: return {1280, 720};
        case TV_STANDARD_1080I:
        case TV_STANDARD_1080P: return {1920, 1080};
        default: return {0, 0};
    }
}

bool ModeFitsStandard(DWORD standard) {
    const Size s = StandardSize(standard);
    // A zero width rejects codes without a known size. A 1280 x 720 mode fits the 1920 x 1080
    // standards, but an 800 x 600 mode is too wide for 720 x 576.
    return s.width && ModeWidth <= s.width && ModeHeight <= s.height;
}

// Tells whether the current mode can be shown on this TV. Five mode codes suit every kind; beyond
// them each kind has its own rules, and kinds that find no match fall through to the shrink test
// at the end. Mode code 27 on kind 3 with PAL, for instance, is 1280 wide, does not fit 720, and
// so depends on shrink output.
bool Supported(const TvDeviceInfo& r, DWORD bit) {
    const ResolutionCode code = CurrentTvModeCode();
    if (code == 7 || code == 8 || code == 9 || code == 11 || code == 21) return true;
    const bool scaler = (ChipCaps & 0x100) != 0;
    switch (r.kind) {
        case TV_KIND_3:
        case TV_KIND_4: {
            const bool sd = r.standard == TV_STANDARD_NTSC || r.standard == TV_STANDARD_PAL ||
                            r.standard == TV_STANDARD_480P || r.standard == TV_STANDARD_576P;
            if (scaler && sd && ModeFitsStandard(r.standard)) return true;
            break;
        }
        case TV_KIND_TE10:
            if (code == 27 || code == 44) return true;
            if (scaler && ModeFitsStandard(r.standard)) return true;
            break;
        // Returns directly, so shrink output does not widen the choice for the embedded encoder.
        case TV_KIND_EMBEDDED: return code == 27 || code == 44;
        default: break;
    }
    return GetShrinkDevice(bit) != 0;
}

void SetDac(DWORD bit, BYTE value) {
    I2CDevWrite(bit, tv::REG_DAC_POWER, value);
}

// The DAC power value of an external encoder for its signal type; false for
// kind 1, which is not written at enable.
bool DacOnValue(const TvDeviceInfo& r, BYTE* value) {
    const bool te10 = r.kind == TV_KIND_TE10;
    // The range test relies on the external kinds being numbered in sequence up to the TE10. A
    // signal type outside the switch also gives false and leaves the value unset.
    if (r.kind < TV_KIND_2 || r.kind > TV_KIND_TE10) return false;
    switch (r.signalType) {
        case TV_SIGNAL_COMPOSITE: *value = te10 ? 0x37 : 0x07; return true;
        case TV_SIGNAL_SVIDEO: *value = te10 ? 0x0F : 0x09; return true;
        case TV_SIGNAL_COMPONENT:
        case TV_SIGNAL_RGB: *value = te10 ? 0x38 : 0x08; return true;
        default: return false;
    }
}

// Looks for an active TV of the embedded or the external sort, as the flag asks. The TV being
// switched is passed as the exception so that its own active bit does not count.
bool KindActive(bool embedded, DWORD except) {
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(TV_BIT, i);
        if (bit == except || !(ActiveDevices & bit)) continue;
        if ((TvDevices[i].kind == TV_KIND_EMBEDDED) == embedded) return true;
    }
    return false;
}

// The TV's nibble of CR6C on a chip that routes each pipe to its own TV.
void RouteByNibble(const TvDeviceInfo& r, DWORD bit, bool iga2) {
    const bool embedded = r.kind == TV_KIND_EMBEDDED;
    const BYTE nibble = embedded ? tv::NIBBLE_EMBEDDED
                                 : (AMRDigitalInterface == 1 ? tv::NIBBLE_EXTERNAL_DIGITAL : tv::NIBBLE_EXTERNAL);
    if (embedded) EmbTVField(tv::EMB_FROM_IGA2, iga2 ? 1 : 0, 1);
    // IGA2's route is in the low nibble of CR6C and IGA1's in the high one, so a nibble n is
    // written as n or as n << 4.
    const BYTE value = iga2 ? nibble : static_cast<BYTE>(nibble << 4);
    // With a TV of the other sort active, only this pipe's half is written and the other route
    // survives. Otherwise the whole register is written, which also clears an old route in the
    // other half.
    if (KindActive(!embedded, bit)) WriteRegMask(tv::CR6C, value, iga2 ? 0x0F : 0xF0);
    else WriteReg(tv::CR6C, value);
}

// Order matters here: power and the enables come first, then the DACs, and the run bit follows
// only after the wait.
void StartEmbeddedEncoder() {
    WriteRegMask(tv::CR36, 0, tv::CR36_TV_POWER_MASK);
    for (DWORD field : {tv::EMB_OUTPUT_ON, tv::EMB_ENABLE, tv::EMB_SENSE_CLOCK, tv::EMB_SENSE_ENABLE})
        EmbTVField(field, 1, 1);
    EmbTVField(tv::EMB_DAC_POWER_DOWN, 0, 1);
    // The encoder's clock settles before it runs.
    for (int i = 0; i < 50000; ++i) ReadPortByte(0x3C3);
    EmbTVField(tv::EMB_RUN, 1, 1);
}

// Switches the signal off and powers the DACs down before the encoder's enables are taken away,
// roughly the reverse of the start.
void StopEmbeddedEncoder() {
    WriteRegMask(tv::SR5E, tv::SR5E_SIGNAL_OFF, tv::SR5E_SIGNAL_MASK);
    EmbTVField(tv::EMB_DAC_POWER_DOWN, 1, 1);
    for (DWORD field : {tv::EMB_OUTPUT_ON, tv::EMB_ENABLE, tv::EMB_RUN, tv::EMB_SENSE_CLOCK, tv::EMB_SENSE_ENABLE})
        EmbTVField(field, 0, 1);
}

DWORD Count() {
    return TvDeviceCount;
}

OutputRecordView Record(DWORD i) {
    // The index is not checked, so it has to be below what Count returns.
    const TvDeviceInfo& r = TvDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, nullptr};
}

}  // namespace

ResolutionCode CurrentTvModeCode() {
    // A mode number past the table falls back to row 0 instead of reading beyond it.
    return ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0].code;
}

// Gives a negative index when the mask matches no record; the enable and disable paths then return
// without touching the hardware.
int TvIndexOfMask(DWORD mask) {
    return InstanceOfMask(TV_BIT, TvDeviceCount, mask);
}

// The id register has no side effect, so each port is read once and its
// answer held against every row of that port: an empty port costs the
// unanswered read's retries once, not five times.
void InitTv() {
    struct PortId {
        BYTE port;
        BYTE id;
    };
    // One slot per probe row is enough, since a port is added only when it is not yet listed.
    PortId read[TV_PROBE_ROWS] = {};
    DWORD readCount = 0;
    auto idOn = [&](BYTE port) {
        for (DWORD i = 0; i < readCount; ++i)
            if (read[i].port == port) return read[i].id;
        const BYTE id = I2CReadByte(port, tv::ENCODER_ADDRESS, tv::REG_ID);
        read[readCount++] = {port, id};
        return id;
    };
    for (const TvProbeRow& row : TvProbeTable) {
        if (idOn(row.port) != KIND_ID[row.kind]) continue;
        // A TV that could not be recorded gets no CRT entry either, because that entry would link
        // to the wrong record.
        if (!AppendTv(row.kind, row.port, tv::ENCODER_ADDRESS)) continue;
        if (row.kind == TV_KIND_TE10) AppendTe10Crt(row.port, TvDeviceCount - 1);
    }
    // Appended after the probe, so the embedded TV comes behind the external ones found. It needs
    // both the chip capability and the strap, and has no I2C port or address.
    if ((ChipCaps & 0x1) && EmbeddedTvStrap) AppendTv(TV_KIND_EMBEDDED, 0, 0);
}

void ReadTVRegistry() {
    HKEY key = nullptr;
    // The key is opened just to learn whether it exists and is closed at once, as ReadDriverDword
    // takes no handle. Without the key the records keep their present values.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return;
    RegCloseKey(key);
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        TvDeviceInfo& r = TvDevices[i];
        r.allDacsOn = ReadDriverDword(u"TurnOnAllDAC", 0);
        if (r.kind == TV_KIND_EMBEDDED)
            for (const NamedField& v : EMBEDDED_VALUES) ReadInto(v.name, &(r.*v.field));
        else
            for (const NamedField& v : EXTERNAL_VALUES) ReadInto(v.name, &(r.*v.field));
    }
}

void SetTvInfo() {
    ReadTVRegistry();
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        TvDeviceInfo& r = TvDevices[i];
        const DWORD bit = InstanceBit(TV_BIT, i);
        // With all DACs forced on, the TV counts as connected and the sense pulses are skipped.
        const bool present = r.allDacsOn || Sense(r, bit);
        if (present) ConnectedDevices |= bit;
        else ConnectedDevices &= ~bit;
        const Masks m = PortMasksOf(r);
        r.PortPowerMask = m.power;
        r.PortSourceMask = m.source;
        // Has to follow the registry read and precede Supported, which compares the standard with
        // the folded codes.
        MapStandard(r);
        if (Supported(r, bit)) SupportedDevices |= bit;
    }
}

void EnableTv(DWORD mask) {
    const int index = TvIndexOfMask(mask);
    if (index < 0) return;
    const TvDeviceInfo& r = TvDevices[index];
    // From here on the bit rebuilt from the index is used in place of the caller's mask, so the
    // I2C calls address this one instance.
    const DWORD bit = InstanceBit(TV_BIT, static_cast<DWORD>(index));
    const bool iga2 = IGAFromDeviceMask(bit) == 2;
    if (ChipCaps & 0x40) {
        RouteByNibble(r, bit, iga2);
    } else {
        const BYTE on = static_cast<BYTE>(tv::CR6C_TV_ON | (iga2 ? tv::CR6C_TV_FROM_IGA2 : 0));
        // The same byte serves as value and mask, so this sets bits and leaves the rest of CR6C
        // alone.
        WriteRegMask(tv::CR6C, on, on);
    }
    WriteReg(tv::CR6B, 0);
    // Takes back the output-off bit that DisableTv sets when it stops a TV on IGA2.
    WriteRegMask(tv::CR91, 0, tv::CR91_IGA2_OUTPUT_OFF);
    if (r.kind == TV_KIND_EMBEDDED) {
        StartEmbeddedEncoder();
        return;
    }
    BYTE value = 0;
    // Forcing all DACs on writes 0x00 whatever the signal type is. Otherwise the value depends on
    // kind and signal, and where DacOnValue has none the register is left as it is.
    if (r.allDacsOn) SetDac(bit, 0x00);
    else if (DacOnValue(r, &value)) SetDac(bit, value);
}

void DisableTv(DWORD mask) {
    const int index = TvIndexOfMask(mask);
    if (index < 0) return;
    const TvDeviceInfo& r = TvDevices[index];
    const DWORD bit = InstanceBit(TV_BIT, static_cast<DWORD>(index));
    WriteReg(tv::CR6B, 0);
    WriteReg(tv::CR6C, 0);
    // Only a TV fed by IGA2 has its pipe reset and its output gated; for one on IGA1 these steps
    // are skipped.
    if (IGAFromDeviceMask(bit) == 2) {
        ResetIGA2();
        WriteRegMask(tv::CR6A, 0, tv::CR6A_IGA2_RESET);
        WriteRegMask(tv::CR91, tv::CR91_IGA2_OUTPUT_OFF, tv::CR91_IGA2_OUTPUT_OFF);
    }
    if (r.kind == TV_KIND_EMBEDDED) {
        StopEmbeddedEncoder();
        return;
    }
    SetDac(bit, r.kind == TV_KIND_TE10 ? tv::DAC_OFF_TE10 : tv::DAC_OFF_KIND1_4);
    // The two writes form a pulse and must keep their order, so that the reset register ends up
    // holding 0x80.
    I2CDevWrite(bit, tv::REG_RESET, 0x00);
    I2CDevWrite(bit, tv::REG_RESET, 0x80);
}

void SaveTE10ClockSkew(SkewSettings& skew) {
    // Set before the search, so that a board without a TE10 leaves the marker and the restore
    // writes nothing.
    skew.value[SKEW_TE10] = SKEW_ABSENT;
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        if (TvDevices[i].kind != TV_KIND_TE10) continue;
        skew.value[SKEW_TE10] = I2CDevRead(InstanceBit(TV_BIT, i), tv::TE10_REG_SKEW) & tv::TE10_SKEW_MASK;
        return;
    }
}

// The absent marker is no skew value: with it nothing is written.
void RestoreTE10ClockSkew(const SkewSettings& skew) {
    const DWORD word = skew.value[SKEW_TE10];
    if (word == SKEW_ABSENT) return;
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        if (TvDevices[i].kind != TV_KIND_TE10) continue;
        // Finds the first TE10 by the same walk as the save, so the value returns to the encoder
        // it came from. The mask limits the update to the skew bits.
        I2CDevUpdate(InstanceBit(TV_BIT, i), tv::TE10_REG_SKEW, static_cast<BYTE>(word & tv::TE10_SKEW_MASK),
                     tv::TE10_SKEW_MASK);
        return;
    }
}

// The entries are matched by position, so their order must follow the structure's fields; a null
// entry is an operation that TVs do not supply.
const OutputOperations TvOperations = {
    TV_BIT, Count, Record, InitTv, nullptr, SetTvInfo, SetTvMode, EnableTv, DisableTv, nullptr,
};
