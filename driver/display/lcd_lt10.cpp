// The LT10 LVDS transmitter behind an LCD record: where it is looked for, its
// start-up script and power sequence, the per-chip patches of its channel and
// skew registers, and its clock skew for the skew record.
#include "driver/core/clock_skew.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/regs/panel_regs.h"
#include "driver/display/lcd.h"
#include "driver/display/output_kinds.h"

namespace {

using namespace panel;

// Patch(9, 0x1F, 0x0B) is 0x0B1F09, which ApplyLT10PanelPatches takes apart byte by byte. Each
// part must fit a byte, and not all three may be 0xFF, as that word is LT10_LIST_END.
constexpr DWORD Patch(DWORD reg, DWORD mask, DWORD value) {
    return reg | mask << 8 | value << 16;
}

// Zero values are still written: they clear the skew bits under the masks, which leaving a panel
// out of the lists would not do.
constexpr DWORD ZERO_SKEW[] = {Patch(8, 0x0F, 0x00), Patch(9, 0x1F, 0x00), LT10_LIST_END};
constexpr DWORD SKEW_1400x1050[] = {Patch(8, 0x0F, 0x00), Patch(9, 0x1F, 0x01), LT10_LIST_END};
constexpr DWORD SKEW_1600x1200[] = {Patch(8, 0x0F, 0x03), Patch(9, 0x1F, 0x0B), LT10_LIST_END};

// RK50 and RK20 skew the two largest panels; the newer chips none.
constexpr LT10PanelPatches OLDER_CHIPS[] = {
    {7, ZERO_SKEW},  {11, ZERO_SKEW}, {19, ZERO_SKEW},      {21, ZERO_SKEW},      {28, ZERO_SKEW},
    {29, ZERO_SKEW}, {31, ZERO_SKEW}, {35, SKEW_1400x1050}, {36, ZERO_SKEW},      {40, SKEW_1600x1200},
    {LT10_LIST_END, nullptr},
};
constexpr LT10PanelPatches NEWER_CHIPS[] = {
    {7, ZERO_SKEW},  {11, ZERO_SKEW}, {19, ZERO_SKEW}, {21, ZERO_SKEW}, {28, ZERO_SKEW},
    {29, ZERO_SKEW}, {31, ZERO_SKEW}, {35, ZERO_SKEW}, {36, ZERO_SKEW}, {40, ZERO_SKEW},
    {LT10_LIST_END, nullptr},
};

DWORD BitOf(DWORD index) {
    return InstanceBit(LCD_BIT, index);
}

// The skew word of an LT10: bits 5-8 from reg 0x08, bits 0-4 from reg 0x09.
DWORD ReadSkew(DWORD bit) {
    // CHANNEL bits of 0x03 and SKEW bits of 0x0B give 3 << 5 | 0x0B = 0x6B.
    return static_cast<DWORD>(I2CDevRead(bit, lt10::CHANNEL) & lt10::SKEW_HIGH_MASK) << 5 |
           (I2CDevRead(bit, lt10::SKEW) & lt10::SKEW_LOW_MASK);
}

// Only the skew bits change: the channel mode, LSB order and power stay.
void WriteSkew(DWORD bit, DWORD word) {
    // An absent word means no LT10 was found for that slot when the skew was saved, so the
    // registers are left alone.
    if (word == SKEW_ABSENT) return;
    I2CDevUpdate(bit, lt10::CHANNEL, static_cast<BYTE>((word >> 5) & lt10::SKEW_HIGH_MASK), lt10::SKEW_HIGH_MASK);
    I2CDevUpdate(bit, lt10::SKEW, static_cast<BYTE>(word & lt10::SKEW_LOW_MASK), lt10::SKEW_LOW_MASK);
}

}  // namespace

// InitLvds appends records in this order, so it also decides which LT10 counts as the first for
// delays and skew.
const BYTE LT10ProbeTable[LT10_PROBE_PORTS] = {0x25, 0x26, 0x2C, 0x31, 0x3D};

const LT10PatchRow LT10PatchTable[LT10_PATCH_ROWS] = {
    {CHIP_RK50, 0, OLDER_CHIPS}, {CHIP_RK20, 0, OLDER_CHIPS}, {CHIP_RK60, 0, NEWER_CHIPS},
    {CHIP_RK70, 0, NEWER_CHIPS}, {CHIP_RK80, 0, NEWER_CHIPS},
};

// The script loads default delays and leaves the transmitter at POWER_OFF; EnableLcd writes
// POWER_ON later.
void InitLT10(DWORD mask) {
    static constexpr BYTE SCRIPT[][2] = {{lt10::POWER, 0x00}, {lt10::TD_HIGH, 0x40}, {lt10::TD0, 0x31},
                                         {lt10::TD3, 0x31},   {lt10::TD1, 0x68},     {lt10::TD2, 0x68},
                                         {lt10::SKEW, 0xA0},  {lt10::POWER, lt10::POWER_OFF}};
    for (const auto& step : SCRIPT) I2CDevWrite(mask, step[0], step[1]);
}

// TD0 and TD3 hold 10 bits, TD1 and TD2 9, TD4 4; higher bits are dropped. What exceeds the low
// byte goes elsewhere: a td0 of 0x131 puts 0x31 in TD0 and 1 << 2 in TD_HIGH, a td1 of 0x168 puts
// 0x68 in TD1 and 0x80 in POWER.
void WriteLT10PowerSequence(DWORD mask, DWORD td0, DWORD td1, DWORD td2, DWORD td3, DWORD td4) {
    I2CDevWrite(mask, lt10::CHANNEL, lt10::CHANNEL_DUAL);
    I2CDevWrite(mask, lt10::TD0, static_cast<BYTE>(td0 & 0xFF));
    I2CDevWrite(mask, lt10::TD1, static_cast<BYTE>(td1 & 0xFF));
    I2CDevWrite(mask, lt10::TD2, static_cast<BYTE>(td2 & 0xFF));
    I2CDevWrite(mask, lt10::TD3, static_cast<BYTE>(td3 & 0xFF));
    I2CDevWrite(mask, lt10::TD_HIGH,
                static_cast<BYTE>((td4 & 0x0F) << 4 | ((td0 & 0x3FF) >> 8) << 2 | (td3 & 0x3FF) >> 8));
    const BYTE old = I2CDevRead(mask, lt10::POWER);
    I2CDevWrite(mask, lt10::POWER,
                static_cast<BYTE>((td2 & 0x100) >> 2 | (td1 & 0x100) >> 1 | (old & lt10::POWER_KEEP_MASK)));
}

void ApplyLT10PanelPatches(DWORD mask) {
    const int index = LcdIndexOfMask(mask);
    if (index < 0) return;
    const LcdDeviceInfo& r = LcdDevices[index];
    if (r.kind != LCD_KIND_LT10) return;
    const LT10PatchRow* row = nullptr;
    for (const LT10PatchRow& candidate : LT10PatchTable)
        if (candidate.chipId == ChipId) row = &candidate;
    if (!row || !row->list) return;
    for (const LT10PanelPatches* panel = row->list; panel->panelCode != LT10_LIST_END; ++panel) {
        if (panel->panelCode != r.panelCode) continue;
        // Held for the whole list, so no other holder of the lock gets between reading a register
        // and writing it back.
        I2CBusLock lock;
        for (const DWORD* p = panel->patches; *p != LT10_LIST_END; ++p) {
            const BYTE reg = static_cast<BYTE>(*p);
            const BYTE bits = static_cast<BYTE>(*p >> 8);
            const BYTE value = static_cast<BYTE>(*p >> 16);
            const BYTE old = I2CReadByte(r.i2cPort, r.i2cAddress, reg);
            // An old 0xE7 with mask 0x1F and value 0x0B becomes 0xEB. The value itself is not
            // masked, so a patch must keep it within its mask.
            I2CWriteByte(r.i2cPort, r.i2cAddress, reg, static_cast<BYTE>(value | (old & ~bits)));
        }
        return;
    }
}

void SaveLT10ClockSkew(SkewSettings& skew) {
    skew.value[SKEW_LT10_1] = SKEW_ABSENT;
    skew.value[SKEW_LT10_2] = SKEW_ABSENT;
    // The two slots must be neighbours, as word steps from one to the next. A third LT10 is not
    // saved.
    DWORD word = SKEW_LT10_1;
    for (DWORD i = 0; i < LcdDeviceCount && word <= SKEW_LT10_2; ++i)
        if (LcdDevices[i].kind == LCD_KIND_LT10) skew.value[word++] = ReadSkew(BitOf(i));
}

void RestoreLT10ClockSkew(const SkewSettings& skew) {
    bool first = true;
    for (DWORD i = 0; i < LcdDeviceCount; ++i) {
        if (LcdDevices[i].kind != LCD_KIND_LT10) continue;
        // Every LT10 after the first takes the second slot's word.
        WriteSkew(BitOf(i), skew.value[first ? SKEW_LT10_1 : SKEW_LT10_2]);
        first = false;
    }
}
