/*
 * Unpacks detailed timing descriptors of 18 bytes each and keeps them as a linked list in a
 * monitor record. AppendDetailedTiming allocates a node, has DecodeDetailedTiming fill it and
 * links it at the tail, so the list keeps the order of the calls. Failed allocations and zero
 * totals go to Note, which accepts a null findings pointer and only counts what no longer fits.
 */
#include <new>

#include "driver/display/edid_blocks.h"

namespace edid {

namespace {

// Polarity codes by sync kind (descriptor byte 17 bits 3-4) and by the pair
// (bit 1, bit 2) as the index bit1 + 2 * bit2.
constexpr DWORD POLARITY_CODES[4][4] = {
    {0x11, 0x12, 0x21, 0x22},  // analog composite
    {0x11, 0x12, 0x21, 0x22},  // bipolar analog composite
    {0x14, 0x18, 0x24, 0x28},  // digital composite
    {0x05, 0x06, 0x09, 0x0A},  // digital separate: bit 2 V positive, bit 1 H positive
};

}  // namespace

void Note(EdidFindings* findings, EdidFindingCode code, DWORD block, DWORD offset, DWORD value) {
    if (findings == nullptr) return;
    if (findings->count < EdidFindings::CAPACITY)
        findings->items[findings->count++] = {code, block, offset, value};
    else
        ++findings->dropped;
}

DetailedTiming DecodeDetailedTiming(const BYTE* d) {
    DetailedTiming t{};
    // The clock is little-endian in units of 10 kHz: bytes 0x02 0x3A give 14850, so 148500000 Hz.
    // The largest value, 655350000, still fits 32 bits.
    t.pixelClockHz = (d[1] * 256u + d[0]) * 10000u;
    // Byte 4 holds the upper four bits of both horizontal values: 0x80 with 0x70 in byte 4 gives
    // 128 + 1792 = 1920.
    t.hActive = d[2] + ((d[4] & 0xF0u) << 4);
    t.hBlank = d[3] + ((d[4] & 0x0Fu) << 8);
    t.vActive = d[5] + ((d[7] & 0xF0u) << 4);
    t.vBlank = d[6] + ((d[7] & 0x0Fu) << 8);
    t.hSyncOffset = d[8] + ((d[11] & 0xC0u) << 2);
    t.hSyncWidth = d[9] + ((d[11] & 0x30u) << 4);
    t.vSyncOffset = (d[10] >> 4) + (((d[11] >> 2) & 3u) << 4);
    t.vSyncWidth = (d[10] & 0x0Fu) + ((d[11] & 3u) << 4);
    t.hImageSizeMm = d[12] + ((d[14] & 0xF0u) << 4);
    t.vImageSizeMm = d[13] + ((d[14] & 0x0Fu) << 8);
    t.hBorder = d[15];
    t.vBorder = d[16];
    t.interlaced = d[17] >> 7;
    const DWORD kind = (d[17] >> 3) & 3u;
    t.syncKind = kind + 1;
    t.polarityCode = POLARITY_CODES[kind][((d[17] >> 1) & 1u) + 2 * ((d[17] >> 2) & 1u)];
    // Both totals are at most 8190, so the product fits 32 bits.
    const DWORD total = (t.hActive + t.hBlank) * (t.vActive + t.vBlank);
    // The division truncates: 148500000 / (2200 * 1125) is 60, but 148350000 over the same total
    // gives 59.
    t.refreshHz = total == 0 ? 0 : t.pixelClockHz / total;
    return t;
}

bool AppendDetailedTiming(MonitorInfo* info, const BYTE* descriptor, DWORD block, DWORD offset,
                          EdidFindings* findings) {
    auto* node = new (std::nothrow) DetailedTimingNode{};
    if (node == nullptr) {
        Note(findings, EdidFindingCode::OutOfMemory, block, offset, 0);
        return false;
    }
    node->timing = DecodeDetailedTiming(descriptor);
    const DetailedTiming& t = node->timing;
    // A zero total is only reported; the node still joins the list.
    if (t.hActive + t.hBlank == 0 || t.vActive + t.vBlank == 0)
        Note(findings, EdidFindingCode::ZeroTotal, block, offset, 0);
    DetailedTimingNode** tail = &info->detailed;
    // Only the first node of an empty list takes over the record's preferred flag.
    if (*tail == nullptr) node->preferred = info->preferred;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
    return true;
}

}  // namespace edid
