// CEA-861 extension blocks: byte 2 is the offset d of the first detailed
// timing; the data blocks lie between byte 4 and d; byte 3's low nibble counts
// the native detailed timings; byte 127 is the checksum.
#include <new>

#include "driver/display/edid_blocks.h"
#include "driver/display/edid_tables.h"

namespace edid {

namespace {

// Reads one CEA-861 extension block in two independent passes that append to the lists in
// MonitorInfo: one for detailed timings, one for short video codes. Malformed input is recorded as
// a finding and parsing keeps whatever is still usable, while a failed allocation ends the pass.
constexpr DWORD REVISION = 1;
constexpr DWORD DETAILED_OFFSET = 2;
constexpr DWORD NATIVE_COUNT = 3;
constexpr DWORD DATA_BLOCKS = 4;
constexpr BYTE VIDEO_DATA_TAG = 2;

// Counts from the head of the whole list, so timings appended from earlier blocks are marked
// first. A count larger than the list stops at its end.
void MarkNative(MonitorInfo* info, DWORD count) {
    for (DetailedTimingNode* node = info->detailed; node != nullptr && count > 0; node = node->next, --count)
        node->native = 1;
}

bool AppendShortVideo(MonitorInfo* info, BYTE code, DWORD block, DWORD offset, EdidFindings* findings) {
    // The low seven bits are the code and the top bit is the native flag: 0x90 is code 16, native.
    const DWORD vic = code & 0x7Fu;
    if (vic == 0 || vic >= CEA_VIC_COUNT) {
        Note(findings, EdidFindingCode::VicOutsideTable, block, offset, code);
        // An unknown code is skipped, not fatal; false is reserved for running out of memory.
        return true;
    }
    auto* node = new (std::nothrow) ShortVideoNode{};
    if (node == nullptr) {
        Note(findings, EdidFindingCode::OutOfMemory, block, offset, 0);
        return false;
    }
    const EdidTimingEntry& row = CeaVicTable[vic];
    *node = {row.width, row.height, row.refreshHz, row.interlaced, static_cast<DWORD>(code >> 7), nullptr};
    ShortVideoNode** tail = &info->shortVideo;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
    return true;
}

}  // namespace

void ParseCeaDetailedTimings(const BYTE* block, DWORD blockIndex, MonitorInfo* info, EdidFindings* findings) {
    // d = 0: neither data blocks nor detailed timings.
    const DWORD d = block[DETAILED_OFFSET];
    // An offset of 127 is valid but leaves no room for timings, so the loop does not start.
    const bool valid = d >= DATA_BLOCKS && d <= CHECKSUM_OFFSET;
    if (d != 0 && !valid) Note(findings, EdidFindingCode::DetailedOffsetInvalid, blockIndex, DETAILED_OFFSET, d);
    for (DWORD offset = d; valid && offset < CHECKSUM_OFFSET; offset += DESCRIPTOR_SIZE) {
        const BYTE* descriptor = block + offset;
        // A zero pixel clock marks the padding after the last timing.
        if (descriptor[0] == 0 && descriptor[1] == 0) break;
        // A descriptor must end before the checksum byte (and so within the block).
        if (offset + DESCRIPTOR_SIZE > CHECKSUM_OFFSET) {
            Note(findings, EdidFindingCode::DescriptorPastBlock, blockIndex, offset, 0);
            break;
        }
        if (!AppendDetailedTiming(info, descriptor, blockIndex, offset, findings)) break;
    }
    // Must follow the loop so that this block's new nodes can be marked too.
    MarkNative(info, block[NATIVE_COUNT] & 0x0Fu);
}

void ParseCeaVideoData(const BYTE* block, DWORD blockIndex, MonitorInfo* info, EdidFindings* findings) {
    if (block[REVISION] != 3) return;
    const DWORD d = block[DETAILED_OFFSET];
    // Keeps the walk off the checksum byte; an offset of 0 gives an empty range.
    const DWORD end = d < CHECKSUM_OFFSET ? d : CHECKSUM_OFFSET;
    for (DWORD offset = DATA_BLOCKS; offset < end;) {
        const BYTE header = block[offset];
        const DWORD length = header & 0x1Fu;
        // Header 0x47 at offset 4 means tag 2 and length 7: payload bytes 5 to 11, next header at
        // 12.
        DWORD payloadEnd = offset + 1 + length;
        if (payloadEnd > end) {
            Note(findings, EdidFindingCode::DataBlockPastEnd, blockIndex, offset, header);
            payloadEnd = end;
        }
        if ((header >> 5) == VIDEO_DATA_TAG) {
            for (DWORD i = offset + 1; i < payloadEnd && block[i] != 0; ++i)
                if (!AppendShortVideo(info, block[i], blockIndex, i, findings)) return;
        }
        // Uses the stated length, not the clipped one, so an overlong block ends the loop. The
        // added 1 guarantees progress on empty blocks.
        offset += 1 + length;
    }
}

}  // namespace edid
