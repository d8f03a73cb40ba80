// The EDID 1.x base block.
#include "driver/display/edid_blocks.h"
#include "driver/display/edid_tables.h"

namespace edid {

namespace {

constexpr DWORD FEATURES = 24;
constexpr BYTE FEATURE_PREFERRED_TIMING = 0x02;
constexpr DWORD ESTABLISHED = 35;
constexpr DWORD STANDARD = 38;
constexpr DWORD DESCRIPTORS[] = {54, 72, 90, 108};
constexpr BYTE NAME_TAG = 0xFC;
constexpr DWORD NAME_TEXT = 5;

void ParseEstablished(const BYTE* block, MonitorInfo* info) {
    for (DWORD k = 0; k < ESTABLISHED_TIMING_COUNT; ++k) {
        // Entries 0-15 are bytes 35 and 36 from bit 7 down; entry 16 is byte 37 bit 7.
        const bool set = (block[ESTABLISHED + k / 8] >> (7 - k % 8)) & 1;
        info->established[k] = set ? EstablishedTimingTable[k] : EdidTimingEntry{};
    }
}

void ParseStandard(const BYTE* block, MonitorInfo* info) {
    for (DWORD i = 0; i < STANDARD_TIMING_COUNT; ++i) {
        const BYTE first = block[STANDARD + 2 * i];
        const BYTE second = block[STANDARD + 2 * i + 1];
        EdidTimingEntry& entry = info->standard[i];
        entry = {};
        if (first == 0x01) continue;  // unused slot
        entry.width = (first + 31u) * 8;
        switch (second >> 6) {
            case 0: entry.height = entry.width * 10 / 16; break;
            case 1: entry.height = entry.width * 3 / 4; break;
            case 2: entry.height = entry.width * 4 / 5; break;
            default: entry.height = entry.width * 9 / 16; break;
        }
        entry.refreshHz = (second & 0x3Fu) + 60;
    }
}

bool IsDisplayDescriptor(const BYTE* d) {
    return d[0] == 0 && d[1] == 0;
}

// Bytes 5-17 up to the first line feed. The last name descriptor with text
// wins: monitors carry a named descriptor followed by an empty one, whose name
// would otherwise be lost. Empty name descriptors alone leave the name empty.
void ParseName(const BYTE* block, MonitorInfo* info) {
    for (char& c : info->name) c = 0;
    for (DWORD offset : DESCRIPTORS) {
        const BYTE* d = block + offset;
        if (!IsDisplayDescriptor(d) || d[3] != NAME_TAG) continue;
        DWORD length = 0;
        while (length < MONITOR_NAME_SIZE - 1 && d[NAME_TEXT + length] != 0x0A && d[NAME_TEXT + length] != 0) ++length;
        if (length == 0) continue;
        for (DWORD n = 0; n < MONITOR_NAME_SIZE; ++n)
            info->name[n] = n < length ? static_cast<char>(d[NAME_TEXT + n]) : 0;
    }
}

}  // namespace

void ParseBaseBlock(const BYTE* block, MonitorInfo* info, EdidFindings* findings) {
    // A clear bit leaves the flag as it was: only ResetMonitorInfo clears it.
    if (block[FEATURES] & FEATURE_PREFERRED_TIMING) info->preferred = 1;
    ParseEstablished(block, info);
    ParseStandard(block, info);
    for (DWORD offset : DESCRIPTORS) {
        if (IsDisplayDescriptor(block + offset)) continue;
        if (!AppendDetailedTiming(info, block + offset, 0, offset, findings)) break;
    }
    ParseName(block, info);
}

}  // namespace edid
