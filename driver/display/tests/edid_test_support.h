// Small helpers the EDID tests share: classify and parse an image the way the
// detection sequence does, and read the lists back as vectors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "driver/display/edid_parse.h"
#include "driver/display/monitor_info.h"

namespace edid_test {

// A parsed record that frees its lists when the test ends.
struct ParsedEdid {
    MonitorInfo info{};
    EdidFindings findings{};
    DWORD accepted = 0;
    ParsedEdid() = default;
    ParsedEdid(const ParsedEdid&) = delete;
    ~ParsedEdid() { ResetMonitorInfo(&info); }
};

// The six signature bytes a DDC read gives for an image, with nothing at 0xA2.
inline void SignatureWords(const std::vector<uint8_t>& b, DWORD* low, DWORD* high) {
    *low = 0xFFu | b[0] << 8 | b[1] << 16 | static_cast<DWORD>(b[18]) << 24;
    *high = b[19] | b[126] << 8;
}

// CheckEdidVersion on the image's signature, then ParseEdid over the image
// when it was accepted.
inline void ClassifyAndParse(const std::vector<uint8_t>& image, ParsedEdid* out) {
    DWORD low, high;
    SignatureWords(image, &low, &high);
    out->accepted = CheckEdidVersion(low, high, &out->info);
    if (out->accepted)
        ParseEdid(image.data(), static_cast<DWORD>(image.size()), &out->info, &out->findings);
}

// The codes of each video data block of a CEA block, in order.
inline std::vector<std::vector<uint8_t>> VideoDataBlocks(const uint8_t* block) {
    std::vector<std::vector<uint8_t>> out;
    const unsigned end = std::min<unsigned>(block[2], 127);
    for (unsigned offset = 4; offset < end; offset += 1 + (block[offset] & 0x1F))
        if (block[offset] >> 5 == 2)
            out.emplace_back(block + offset + 1, block + std::min<unsigned>(offset + 1 + (block[offset] & 0x1F), end));
    return out;
}

// Short video codes the driver keeps 720 wide where the standard lists them
// 1440 wide (pixel repetition).
inline bool IsPixelRepeatedVic(unsigned vic) {
    static const std::set<unsigned> repeated = {6, 7, 8, 9, 21, 22, 23, 24, 44, 45, 50, 51, 54, 55, 58, 59};
    return repeated.count(vic) != 0;
}

template <typename Node>
std::vector<Node> ToVector(const Node* head) {
    std::vector<Node> out;
    for (; head != nullptr; head = head->next) out.push_back(*head);
    return out;
}

inline bool HasFinding(const EdidFindings& f, EdidFindingCode code, DWORD block, DWORD offset) {
    for (DWORD i = 0; i < f.count; ++i)
        if (f.items[i].code == code && f.items[i].block == block && f.items[i].offset == offset) return true;
    return false;
}

}  // namespace edid_test
