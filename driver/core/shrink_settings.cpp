// The contraction and position of a shrunk output: ranges from the output's
// size, the settings the user stored for the output and mode, and the cuts
// and shifts the refresh applies to its destination.
#include <algorithm>

#include "driver/core/driver_config.h"
#include "driver/core/shrink_internal.h"
#include "driver/display/hdmi.h"
#include "driver/display/output_manager.h"
#include "driver/display/tv.h"
#include "platform/registry.h"

namespace {

// The registry names of one pipe's values.
struct PipeValueNames {
    const WCHAR* mode;
    const WCHAR* xContraction;
    const WCHAR* yContraction;
    const WCHAR* xPosition;
    const WCHAR* yPosition;
};

constexpr PipeValueNames PIPE_VALUES[2] = {
    {u"ShrinkIGA1_Mode", u"ShrinkIGA1_XContraction", u"ShrinkIGA1_YContraction", u"ShrinkIGA1_XPosition",
     u"ShrinkIGA1_YPosition"},
    {u"ShrinkIGA2_Mode", u"ShrinkIGA2_XContraction", u"ShrinkIGA2_YContraction", u"ShrinkIGA2_XPosition",
     u"ShrinkIGA2_YPosition"},
};

// Any Pipe other than 2, including the 0 of a stopped record, selects the first pipe's names.
const PipeValueNames& NamesOf(const ShrinkRecord* record) {
    return PIPE_VALUES[record->Pipe == 2 ? 1 : 0];
}

struct ModeCodeRow {
    DWORD key;  // TV standard or HDMI mode index
    DWORD code;
};

// Several standards share a code, and ReadShrinkRegistry compares codes only: settings stored
// under standard 1 are also accepted under 4 and 8.
constexpr ModeCodeRow TV_MODE_CODES[] = {
    {1, 1},      {4, 1},       {8, 1},       {2, 2},      {16, 2},     {32, 2},
    {64, 2},     {0x1000, 3},  {0x2000, 4},  {0x8000, 5}, {0x10000, 5}, {0x4000, 6},
};
constexpr ModeCodeRow HDMI_MODE_CODES[] = {{0, 9}, {1, 10}, {2, 11}, {4, 11}, {3, 12}, {6, 12}, {5, 16}};
// These codes are written to the registry as the pipe's mode value, so renumbering one makes the
// settings stored under it fail the comparison and fall back to the centres.
constexpr DWORD DVI_MODE_CODE = 13;
constexpr DWORD LCD_MODE_CODE = 14;
constexpr DWORD DP_MODE_CODE = 15;

template <size_t N>
DWORD CodeOf(const ModeCodeRow (&rows)[N], DWORD key) {
    for (const ModeCodeRow& row : rows)
        if (row.key == key) return row.code;
    return 0;
}

// The value is read into a local first, so the caller's variable keeps its content when the entry
// is missing, has another type or has another size.
bool QueryDword(HKEY key, const WCHAR* name, DWORD* value) {
    DWORD type = 0;
    DWORD size = sizeof(*value);
    DWORD read = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(read))
        return false;
    *value = read;
    return true;
}

bool WriteDword(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

HKEY OpenDriverKey() {
    HKEY key = nullptr;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) == ERROR_SUCCESS ? key : nullptr;
}

// At the centres all cuts and shifts come out as 0, so the picture fills the output.
void SettingsToCentres(ShrinkRecord* r) {
    r->xContraction = r->xContractionCentre;
    r->yContraction = r->yContractionCentre;
    r->xPosition = r->xPositionCentre;
    r->yPosition = r->yPositionCentre;
}

// Valid settings run from 0 to steps - 1: with 960 steps a stored 2000 becomes 959. Zero steps
// must be caught first, since steps - 1 would wrap and let any setting through.
DWORD Clamp(DWORD setting, DWORD steps) {
    return steps ? std::min(setting, steps - 1) : 0;
}

}  // namespace

// Each instance has its own byte of the mask: for instance 1, 0x0200 is shifted down to 0x02
// before the kind is tested. A TV or HDMI bit whose instance is beyond the device count falls
// through to the later tests.
DWORD ShrinkModeCode(DWORD mask) {
    const DWORD instance = DeviceIndexFromMask(mask);
    const DWORD kinds = (mask >> (8 * instance)) & OUTPUT_KIND_BITS;
    if ((kinds & TV_BIT) && instance < TvDeviceCount) return CodeOf(TV_MODE_CODES, TvDevices[instance].standard);
    if ((kinds & HDMI_BIT) && instance < HdmiDeviceCount)
        return CodeOf(HDMI_MODE_CODES, HdmiDevices[instance].modeIndex);
    if (kinds & LCD_BIT) return LCD_MODE_CODE;
    if (kinds & DVI_BIT) return DVI_MODE_CODE;
    if (kinds & DP_BIT) return DP_MODE_CODE;
    return 0;
}

// The four values go through locals, so a partly stored set never mixes with the record's
// settings. Their range is not checked here; ComputeShrinkScale clamps them.
void ReadShrinkAdjustments(ShrinkRecord* record) {
    const PipeValueNames& names = NamesOf(record);
    DWORD xc = 0, yc = 0, xp = 0, yp = 0;
    HKEY key = OpenDriverKey();
    const bool all = key && QueryDword(key, names.xContraction, &xc) && QueryDword(key, names.yContraction, &yc) &&
                     QueryDword(key, names.xPosition, &xp) && QueryDword(key, names.yPosition, &yp);
    if (key) RegCloseKey(key);
    if (!all) {
        SettingsToCentres(record);
        return;
    }
    record->xContraction = xc;
    record->yContraction = yc;
    record->xPosition = xp;
    record->yPosition = yp;
}

// Runs after ReadShrinkAdjustments and overrules it: when the stored device or mode does not
// match, the settings just loaded are replaced by the centres.
DWORD ReadShrinkRegistry(ShrinkRecord* record, DWORD mask) {
    DWORD devices = 0, mode = 0;
    HKEY key = OpenDriverKey();
    const bool read = key && QueryDword(key, u"Shrink_Device", &devices) && QueryDword(key, NamesOf(record).mode, &mode);
    if (key) RegCloseKey(key);
    // The mask has to join before ComputeShrinkScale saves, because Shrink_Device is written from
    // ShrinkDevices. That one value covers both pipes, while the other five are per pipe.
    ShrinkDevices |= mask;
    const DWORD code = ShrinkModeCode(mask);
    if (read && (devices & mask) && mode == code) {
        record->DeviceMask = devices;
        record->Mode = mode;
        return 1;
    }
    record->DeviceMask = mask;
    record->Mode = code;
    SettingsToCentres(record);
    return 0;
}

void SaveShrinkRegistry(const ShrinkRecord* record) {
    HKEY key = OpenDriverKey();
    if (!key) return;
    const PipeValueNames& names = NamesOf(record);
    (void)(WriteDword(key, u"Shrink_Device", ShrinkDevices) && WriteDword(key, names.mode, record->Mode) &&
           WriteDword(key, names.xContraction, record->xContraction) &&
           WriteDword(key, names.yContraction, record->yContraction) &&
           WriteDword(key, names.xPosition, record->xPosition) && WriteDword(key, names.yPosition, record->yPosition));
    RegCloseKey(key);
}

// Clamping comes before saving, so the registry receives settings that fit the current output.
// With a centre of 480, a contraction of 400 gives a cut of 80; 500 gives -20, held as 0xFFFFFFEC
// until ClipShrinkRects casts it back to a signed value.
DWORD ComputeShrinkScale(ShrinkRecord* r) {
    r->xContraction = Clamp(r->xContraction, r->xContractionSteps);
    r->yContraction = Clamp(r->yContraction, r->yContractionSteps);
    r->xPosition = Clamp(r->xPosition, r->xPositionSteps);
    r->yPosition = Clamp(r->yPosition, r->yPositionSteps);
    SaveShrinkRegistry(r);
    // Contraction past the centre enlarges: the cuts and shifts are signed
    // values kept in the record's words.
    r->xCut = (r->xContractionCentre - r->xContraction) * r->xContractionStep;
    r->yCut = (r->yContractionCentre - r->yContraction) * r->yContractionStep;
    r->xShift = (r->xPosition - r->xPositionCentre) * r->xPositionStep;
    // The operands are reversed compared with xShift: a yPosition of 280 against a centre of 270
    // gives -10, which ClipShrinkRects subtracts, moving the picture 10 lines down.
    r->yShift = (r->yPositionCentre - r->yPosition) * r->yPositionStep;
    // Raised after the cuts and shifts are stored, because the refresh thread polls this flag and
    // then reads them.
    r->Changed = 1;
    return 0;
}

// The order matters: both read steps may fall back to the centres, so these must be set first, and
// the scale needs the final settings.
void SetupShrinkEngine(ShrinkRecord* r, DWORD mask) {
    r->reserved7 = 0;
    // Half the output's width, taken from the upper word: 1920x1080 gives an xRange of 960 and a
    // yRange of 540.
    const DWORD xRange = (r->OutputSize >> 17) & 0x7FFF;
    const DWORD yRange = (r->OutputSize & 0xFFFF) >> 1;
    r->xContractionRange = r->xPositionRange = xRange;
    r->yContractionRange = r->yPositionRange = yRange;
    r->xContractionStep = r->yContractionStep = r->xPositionStep = r->yPositionStep = 1;
    r->xContractionSteps = r->xPositionSteps = xRange;
    r->yContractionSteps = r->yPositionSteps = yRange;
    // Centres of 480 and 270 for 1920x1080 limit a cut to a quarter of the width or height per
    // side, so at full contraction half of each dimension remains.
    r->xContractionCentre = r->xPositionCentre = xRange >> 1;
    r->yContractionCentre = r->yPositionCentre = yRange >> 1;
    ReadShrinkAdjustments(r);
    ReadShrinkRegistry(r, mask);
    ComputeShrinkScale(r);
}
