/*
 * Holds the fixed list of outputs and the global table of sets that may be active together, and
 * picks the next set when a checkbox is clicked. BuildLegalCombinations has to run before
 * PruneLegalCombinations, which zeroes entries by fixed index. Choosing is a linear search where
 * the first match wins, so the table's order is also an order of preference.
 */
#include "utility/display/device_records.h"

#include <cstring>

#include "utility/escape/escape_client.h"

DWORD LegalCombinationTable[kLegalCombinationCount];

namespace {

struct RecordRow {
    const WCHAR* name;
    DeviceIndex bit;
};

const RecordRow Records[kDeviceRecordCount] = {
    {u"CRT", DEV_CRT},     {u"LCD", DEV_LCD},     {u"TV", DEV_TV},       {u"HDTV", DEV_HDTV},
    {u"DVI", DEV_DVI},     {u"HDMI", DEV_HDMI},   {u"DP", DEV_DP},       {u"CRT2", DEV_CRT2},
    {u"LCD2", DEV_LCD2},   {u"TV2", DEV_TV2},     {u"HDTV2", DEV_HDTV2}, {u"DVI2", DEV_DVI2},
    {u"HDMI2", DEV_HDMI2}, {u"DP2", DEV_DP2},
};

// Pairs that share a connector or an encoder.
struct Pair {
    int first, second;
};
const Pair kExcludedPairs[] = {
    {REC_TV, REC_HDTV},  {REC_DVI, REC_HDMI},  {REC_DVI, REC_DP},   {REC_HDMI, REC_DP},
    {REC_CRT2, REC_DVI2}, {REC_LCD2, REC_DVI2}, {REC_TV2, REC_HDTV2},
};

// Matches only in the order given, so each excluded pair has to name its lower record first, as
// the build loop does.
bool Excluded(int a, int b) {
    for (const Pair& p : kExcludedPairs)
        if (p.first == a && p.second == b) return true;
    return false;
}

DWORD BitOf(int record) { return DeviceBits[Records[record].bit]; }

// Chips whose embedded TV encoder works beside the CRT only on its own pipe.
constexpr DWORD kSharedPipeTvChips[] = {0x3157, 0x3225};
// The 14 single devices come first, then CRT's pairs, none of them excluded, so CRT with record b
// sits at 13 + b: TV (2) at 15, TV2 (9) at 22. Changing the record order or excluding a CRT pair
// moves these.
constexpr int kCrtWithTv2 = 22, kCrtWithHdtv2 = 23, kCrtWithTv = 15, kCrtWithHdtv = 16;

bool InTable(DWORD mask) {
    for (DWORD entry : LegalCombinationTable)
        if (entry == mask) return true;
    return false;
}

}  // namespace

const WCHAR* DeviceRecordName(int record) { return Records[record].name; }
DeviceIndex DeviceRecordBitIndex(int record) { return Records[record].bit; }

void InitDeviceRecords(DeviceRecord records[kDeviceRecordCount]) {
    for (int i = 0; i < kDeviceRecordCount; ++i) {
        DeviceRecord& r = records[i];
        r = DeviceRecord{};
        // The longest names, such as "HDTV2", fill name[6] exactly with their terminator.
        std::memcpy(r.name, Records[i].name, (std::char_traits<WCHAR>::length(Records[i].name) + 1) * sizeof(WCHAR));
        r.pictureButtonId = kFirstPictureButtonId + static_cast<DWORD>(i);
        r.checkboxId = kFirstCheckboxId + static_cast<DWORD>(i);
        r.deviceBit = BitOf(i);
    }
}

void BuildLegalCombinations() {
    int n = 0;
    for (int a = 0; a < kDeviceRecordCount; ++a) LegalCombinationTable[n++] = BitOf(a);
    for (int a = 0; a < kDeviceRecordCount; ++a)
        for (int b = a + 1; b < kDeviceRecordCount; ++b)
            if (!Excluded(a, b)) LegalCombinationTable[n++] = BitOf(a) + BitOf(b);
    while (n < kLegalCombinationCount) LegalCombinationTable[n++] = 0;
}

void PruneLegalCombinations() {
    DWORD chip = 0;
    if (!InfoClient.GetChipId(&chip)) return;
    bool shared = false;
    for (DWORD id : kSharedPipeTvChips) shared = shared || chip == id;
    if (!shared) return;
    DWORD present = 0;
    if (!DeviceConfigClient.GetPresentDevices(&present)) return;
    if (present & DeviceBits[DEV_TV2]) {
        LegalCombinationTable[kCrtWithTv2] = LegalCombinationTable[kCrtWithHdtv2] = 0;
    } else if (present & DeviceBits[DEV_EMBEDDED_TV]) {
        LegalCombinationTable[kCrtWithTv] = LegalCombinationTable[kCrtWithHdtv] = 0;
    }
}

// With CRT and LCD pending, ticking TV returns CRT + TV, and LCD drops out because no entry holds
// more than two devices.
DWORD PickLegalCombination(DWORD pending, DWORD bit, bool checked) {
    if (!checked) {
        for (DWORD entry : LegalCombinationTable)
            if ((entry & bit) && (pending & entry & ~bit)) return entry;
        return InTable(bit) ? bit : pending;
    }
    const DWORD rest = pending & ~bit;
    // Tested before the search, because the zeroed entries would make InTable(0) true.
    if (rest == 0) return bit;
    return InTable(rest) ? rest : pending;
}
