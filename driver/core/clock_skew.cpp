// Output clock skew: the drive and skew fields of the digital ports and the
// external transmitters read back as defaults, replaced by a patch the
// registry holds for the mode and chip, and written back.
#include "driver/core/clock_skew.h"

#include <iterator>

#include "driver/core/chip_table.h"
#include "driver/core/escape.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/skew_regs.h"
#include "driver/display/lcd.h"
#include "driver/display/tv.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The patch's values in the order they are read; each names its word.
struct PatchValue {
    const char16_t* name;
    DWORD word;
};
// The list order is not the word order: DVP0ClockDrivingS fills word 7 before DVP0DataDrivingS
// fills word 5. Together the entries cover words 0 to 11 once each.
constexpr PatchValue PATCH_VALUES[] = {
    {u"DFPHighDPASetting", 0},  {u"DFPLowDPASetting", 1},    {u"DVP1DPASetting", 2},
    {u"DVP1Driving", 3},        {u"DVP0DPASetting", 4},      {u"DVP0ClockDrivingS", 7},
    {u"DVP0ClockDrivingS1", 8}, {u"DVP0DataDrivingS", 5},    {u"DVP0DataDrivingS1", 6},
    {u"TE10CLKSKEW", SKEW_TE10}, {u"LT10CLKSKEW1", SKEW_LT10_1}, {u"LT10CLKSKEW2", SKEW_LT10_2},
};

// The position in DVP_FIELDS is also the word number in the record, so reordering that table
// changes what each word means. A field with first bit 4 and mask 0x30 turns a register value of
// 0x25 into 0x20 and then 2.
void ReadDvpSkewRegisters(SkewSettings* record) {
    for (DWORD w = 0; w < std::size(skew::DVP_FIELDS); ++w) {
        const skew::SkewField& f = skew::DVP_FIELDS[w];
        record->value[w] = (ReadReg(f.reg) & f.Mask()) >> f.firstBit;
    }
}

// The reverse of the read: the value is shifted back to its place, cut to the register's eight
// bits and passed with the field's mask. A stored 2 with first bit 4 becomes 0x20.
void WriteDvpSkewRegisters(const SkewSettings* record) {
    for (DWORD w = 0; w < std::size(skew::DVP_FIELDS); ++w) {
        const skew::SkewField& f = skew::DVP_FIELDS[w];
        WriteRegMask(f.reg, static_cast<BYTE>(record->value[w] << f.firstBit), f.Mask());
    }
}

}  // namespace

void ReadSkewSettings(SkewSettings* record) {
    ReadDvpSkewRegisters(record);
    SaveTE10ClockSkew(*record);
    SaveLT10ClockSkew(*record);
}

// Values go into the record as they are found, so a return of 0 does not mean the record is
// unchanged: with 11 of the 12 present, those 11 are already replaced.
DWORD ReadSkewPatchRegistry(SkewSettings* record) {
    WCHAR chip[CHIP_NAME_CHARS];
    if (!ChipNameFromId(ChipId, chip, CHIP_NAME_CHARS)) return 0;
    WCHAR path[128];
    // A 1024 by 768 mode on a chip named RK80 gives the key path ending in
    // SkewPatch\1024x768\RK80. A path that does not fit counts as no patch.
    if (StringCchPrintfW(path, std::size(path), u"Drivers\\Display\\Tamber\\SkewPatch\\%dx%d\\%s",
                         static_cast<int>(ModeWidth), static_cast<int>(ModeHeight), chip) != S_OK)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) return 0;
    DWORD read = 0;
    for (const PatchValue& v : PATCH_VALUES) {
        DWORD value = 0;
        DWORD type = 0;
        // Set again for each value, because the query overwrites it with the number of bytes it
        // returned.
        DWORD size = sizeof value;
        if (RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value)
            continue;
        record->value[v.word] = value;
        ++read;
    }
    RegCloseKey(key);
    return read == std::size(PATCH_VALUES) ? 1 : 0;
}

void ApplySkewSettings(const SkewSettings* record) {
    WriteDvpSkewRegisters(record);
    RestoreTE10ClockSkew(*record);
    RestoreLT10ClockSkew(*record);
}
