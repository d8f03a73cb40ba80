// Classification of the signature, and the parse: the base block, then the
// CEA extension blocks, then the monitor's four timing lists.
#include <new>

#include "driver/display/edid_blocks.h"

namespace {

constexpr BYTE EDID2_SIGNATURE = 0x20;
constexpr BYTE NO_EXTENSION_COUNT = 255;  // not a count: the EDID is refused

// Appends a copy of value at tail and advances tail; false when out of memory.
bool AppendTiming(TimingNode**& tail, const TimingNode& value) {
    // The node is linked only after the allocation succeeded, so a failure leaves the list well
    // formed up to the last entry.
    auto* node = new (std::nothrow) TimingNode(value);
    if (node == nullptr) return false;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
    return true;
}

// AppendTiming advances the local head from the list's head pointer to the last node's next field.
// The caller's pointer is therefore written once, by the first entry, and stays as it was when
// there is none.
bool BuildEstablished(const MonitorInfo* info, TimingNode** head) {
    for (const EdidTimingEntry& e : info->established) {
        if (e.width == 0) continue;  // bit clear
        if (!AppendTiming(head, {e.width, e.height, e.refreshHz, e.interlaced, 0, 0, nullptr})) return false;
    }
    return true;
}

bool BuildStandard(const MonitorInfo* info, TimingNode** head) {
    for (const EdidTimingEntry& e : info->standard) {
        if (e.width == 0) break;  // the list ends at the first empty slot
        if (!AppendTiming(head, {e.width, e.height, e.refreshHz, 0, 0, 0, nullptr})) return false;
    }
    return true;
}

bool BuildDetailed(const MonitorInfo* info, TimingNode** head) {
    for (const DetailedTimingNode* n = info->detailed; n != nullptr; n = n->next) {
        const DetailedTiming& t = n->timing;
        // An interlaced descriptor gives the lines of one field; the list holds the frame.
        const DWORD height = t.interlaced ? t.vActive * 2 : t.vActive;
        if (!AppendTiming(head, {t.hActive, height, t.refreshHz, t.interlaced, n->preferred, n->native, nullptr}))
            return false;
    }
    return true;
}

bool BuildShortVideo(const MonitorInfo* info, TimingNode** head) {
    for (const ShortVideoNode* n = info->shortVideo; n != nullptr; n = n->next)
        if (!AppendTiming(head, {n->width, n->height, n->refreshHz, n->interlaced, 0, n->native, nullptr}))
            return false;
    return true;
}

// Copies the record's timings into four lists of one common node type. Failure is reported as a
// finding, not returned.
void BuildModeLists(MonitorInfo* info, EdidFindings* findings) {
    auto* modes = new (std::nothrow) MonitorModes{};
    if (modes == nullptr) {
        edid::Note(findings, EdidFindingCode::OutOfMemory, 0, 0, 0);
        return;
    }
    // The lists are attached to the record before they are filled, so a build that fails halfway
    // still leaves its nodes reachable from the record.
    info->modeLists = modes;
    // The chain stops at the first failed list, and the lists after it stay empty.
    const bool built = BuildEstablished(info, &modes->established) && BuildStandard(info, &modes->standard) &&
                       BuildDetailed(info, &modes->detailed) &&
                       (!(info->kind & EDID_KIND_EXTENSIONS) || BuildShortVideo(info, &modes->shortVideo));
    if (!built) edid::Note(findings, EdidFindingCode::OutOfMemory, 0, 0, 0);
}

}  // namespace

BYTE EdidChecksum(const BYTE* bytes, DWORD count) {
    BYTE sum = 0;
    for (DWORD i = 0; i < count; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
    return sum;
}

// For example, 0x01FF0020 and 0x0103 carry the 2.0 identifier 0x20, the header bytes 0x00 0xFF,
// revision 3 and one extension. The result is 1, with the 2.0, 1.x, revision 3/4 and extension
// bits set.
DWORD CheckEdidVersion(DWORD signatureLow, DWORD signatureHigh, MonitorInfo* info) {
    const BYTE edid2Id = signatureLow & 0xFF;
    const BYTE header0 = (signatureLow >> 8) & 0xFF;
    const BYTE header1 = (signatureLow >> 16) & 0xFF;
    const BYTE revision = signatureHigh & 0xFF;
    const BYTE extensions = (signatureHigh >> 8) & 0xFF;

    if (edid2Id == EDID2_SIGNATURE) info->kind |= EDID_KIND_2_0;
    // An EDID 2.0 device without an EDID 1.x header at 0xA0 is not used.
    if (header0 != 0x00 || header1 != 0xFF) {
        info->kind = 0;
        return 0;
    }
    info->blockSize = EDID_BLOCK_SIZE;
    switch (revision) {
        // Revisions 0 to 2 ignore the extension byte and force the count to 0, so just the base
        // block counts for them.
        case 0: info->kind |= EDID_KIND_1X | EDID_KIND_REVISION_0; info->extensionCount = 0; return 1;
        case 1: info->kind |= EDID_KIND_1X | EDID_KIND_REVISION_1; info->extensionCount = 0; return 1;
        case 2: info->kind |= EDID_KIND_1X | EDID_KIND_REVISION_2; info->extensionCount = 0; return 1;
        case 3:
        case 4:
            // Leaving the switch here reaches the common refusal below, which also clears a 2.0
            // bit set above.
            if (extensions == NO_EXTENSION_COUNT) break;
            info->extensionCount = extensions;
            info->kind |= EDID_KIND_1X | EDID_KIND_REVISION_3_4;
            if (extensions != 0) info->kind |= EDID_KIND_EXTENSIONS;
            return 1;
        default: break;
    }
    info->kind = 0;
    info->extensionCount = 0;
    return 0;
}

// CheckEdidVersion must have run on the record first: its kind and extension count steer the whole
// parse. Findings are reset even when there is no record to fill.
void ParseEdid(const BYTE* image, DWORD imageSize, MonitorInfo* info, EdidFindings* findings) {
    if (findings != nullptr) {
        findings->count = 0;
        findings->dropped = 0;
    }
    if (info == nullptr) return;
    // The old lists go before the kind is tested, so a record without an EDID 1.x does not keep
    // the timings of an earlier monitor.
    ReleaseMonitorLists(info);
    if (!(info->kind & EDID_KIND_1X)) return;
    if (image == nullptr || imageSize < EDID_BLOCK_SIZE) {
        edid::Note(findings, EdidFindingCode::ImageTooShort, 0, 0, imageSize);
        return;
    }
    edid::ParseBaseBlock(image, info, findings);

    DWORD extensions = info->extensionCount;
    // Number of whole extension blocks in the image: 384 bytes give 2, 128 bytes give 0. The size
    // check above keeps the subtraction from wrapping.
    const DWORD held = imageSize / EDID_BLOCK_SIZE - 1;
    if (extensions > held) {
        // The finding names the first block the image lacks, and the loops below then stay within
        // the blocks it holds.
        edid::Note(findings, EdidFindingCode::ImageTooShort, held + 1, 0, imageSize);
        extensions = held;
    }
    // Detailed timings are taken from all CEA blocks before any video data is scanned.
    if (info->kind & EDID_KIND_EXTENSIONS) {
        for (DWORD i = 1; i <= extensions; ++i) {
            const BYTE* block = image + i * EDID_BLOCK_SIZE;
            if (block[0] == edid::CEA_EXTENSION_TAG) edid::ParseCeaDetailedTimings(block, i, info, findings);
        }
    }
    for (DWORD i = 1; i <= extensions; ++i) {
        // Block 2 of a four-block image stays out of the video-data scan: over DDC it is block 0 read again.
        if (info->extensionCount == 3 && i == 2) continue;
        const BYTE* block = image + i * EDID_BLOCK_SIZE;
        if (block[0] == edid::CEA_EXTENSION_TAG) edid::ParseCeaVideoData(block, i, info, findings);
    }
    // This comes last because the mode lists are copies of the timings already in the record.
    BuildModeLists(info, findings);
}
