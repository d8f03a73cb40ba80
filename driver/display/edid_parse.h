// EDID classification, checksum and parsing into a MonitorInfo. Parsing never
// prints: what it had to skip or bound is returned as findings tagged with
// the block and byte offset where it was seen.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

enum class EdidFindingCode : DWORD {
    ImageTooShort,         // fewer bytes than the base block, or than the extension count needs
    ZeroTotal,             // a detailed timing with a zero H or V total: refresh 0
    DescriptorPastBlock,   // a descriptor would overlap the block's checksum byte: not read
    DataBlockPastEnd,      // a data block runs past the block's detailed-timing offset: cut
    VicOutsideTable,       // a short video code CeaVicTable does not cover: no node
    DetailedOffsetInvalid, // a CEA detailed-timing offset of 1-3 or above 127: block not walked
    OutOfMemory,           // a list node could not be allocated: the list ends early
};

struct EdidFinding {
    EdidFindingCode code;
    DWORD block;   // 0 = base block
    DWORD offset;  // byte offset within the block
    DWORD value;   // the offending value (a code, an offset), 0 when none
};

struct EdidFindings {
    static constexpr DWORD CAPACITY = 32;
    DWORD count;
    DWORD dropped;  // findings beyond CAPACITY, counted only
    EdidFinding items[CAPACITY];
};

// 8-bit sum of count bytes; 0 for a sound EDID block or image.
BYTE EdidChecksum(const BYTE* bytes, DWORD count);

// Classifies an EDID from its six signature bytes, passed as two little-endian
// words (bytes 0-3 and 4-5): [0] byte 0 at 0xA2, [1] [2] bytes 0 and 1 at 0xA0,
// [3] [4] version and revision, [5] extension count. ORs the class bits into
// info->kind and sets the block size and extension count; returns 1 for a
// usable EDID 1.x, else 0 with kind 0.
DWORD CheckEdidVersion(DWORD signatureLow, DWORD signatureHigh, MonitorInfo* info);

// Fills the record and its lists from an image of imageSize bytes (the base
// block and the extension blocks info->extensionCount names; blocks the image
// does not hold are not read). Lists the record held before are freed.
void ParseEdid(const BYTE* image, DWORD imageSize, MonitorInfo* info, EdidFindings* findings = nullptr);
