// Shared by the EDID parser's files, one per block kind; not for other callers.
#pragma once

#include "driver/display/edid_parse.h"

namespace edid {

constexpr DWORD DESCRIPTOR_SIZE = 18;
constexpr DWORD CHECKSUM_OFFSET = 127;

void Note(EdidFindings* findings, EdidFindingCode code, DWORD block, DWORD offset, DWORD value);

// Takes an 18-byte detailed timing descriptor apart.
DetailedTiming DecodeDetailedTiming(const BYTE* descriptor);

// Appends a node for the descriptor to info's detailed list; the first node of
// an empty list takes the record's preferred flag. False when out of memory.
bool AppendDetailedTiming(MonitorInfo* info, const BYTE* descriptor, DWORD block, DWORD offset,
                          EdidFindings* findings);

// Preferred flag, established and standard entries, detailed timings and name.
void ParseBaseBlock(const BYTE* block, MonitorInfo* info, EdidFindings* findings);

// A CEA-861 extension block (tag 0x02): its detailed timings and native count,
// and its video data blocks.
constexpr BYTE CEA_EXTENSION_TAG = 0x02;
void ParseCeaDetailedTimings(const BYTE* block, DWORD blockIndex, MonitorInfo* info, EdidFindings* findings);
void ParseCeaVideoData(const BYTE* block, DWORD blockIndex, MonitorInfo* info, EdidFindings* findings);

}  // namespace edid
