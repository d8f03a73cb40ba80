// Builds EDID images byte by byte for the parser and reader tests: a valid
// EDID 1.3 base block and CEA extension blocks, each with a correct checksum
// unless a test breaks it on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace edid_fixture {

class EdidImage {
public:
    // A base block: header, version 1.<revision>, no timings, no descriptors.
    explicit EdidImage(uint8_t revision = 3) : bytes_(128, 0) {
        const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        for (int i = 0; i < 8; ++i) bytes_[i] = header[i];
        bytes_[18] = 1;
        bytes_[19] = revision;
        for (int i = 38; i < 54; ++i) bytes_[i] = 0x01;  // every standard slot unused
        // Every descriptor slot a dummy display descriptor (tag 0x10).
        for (int offset : {54, 72, 90, 108}) bytes_[offset + 3] = 0x10;
        Seal();
    }

    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint8_t* Block(int index) { return bytes_.data() + 128 * index; }
    int BlockCount() const { return static_cast<int>(bytes_.size() / 128); }

    EdidImage& Set(int offset, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) bytes_[offset++] = v;
        return Seal();
    }

    // An 18-byte detailed timing at a base-block descriptor slot (54, 72, 90, 108)
    // or any offset of any block.
    static std::vector<uint8_t> Timing(uint32_t pixelClockKhz, uint32_t hActive, uint32_t hBlank,
                                       uint32_t vActive, uint32_t vBlank, uint8_t flags = 0x1E) {
        const uint32_t clock = pixelClockKhz / 10;
        return {static_cast<uint8_t>(clock & 0xFF), static_cast<uint8_t>(clock >> 8),
                static_cast<uint8_t>(hActive & 0xFF), static_cast<uint8_t>(hBlank & 0xFF),
                static_cast<uint8_t>(((hActive >> 8) << 4) | (hBlank >> 8)),
                static_cast<uint8_t>(vActive & 0xFF), static_cast<uint8_t>(vBlank & 0xFF),
                static_cast<uint8_t>(((vActive >> 8) << 4) | (vBlank >> 8)),
                88, 44, 0x45, 0x00, 0x30, 0xC2, 0x10, 0, 0, flags};
    }
    EdidImage& Put(int offset, const std::vector<uint8_t>& bytes) {
        for (uint8_t v : bytes) bytes_[offset++] = v;
        return Seal();
    }
    // A display descriptor (bytes 0, 1, 2 zero) with the tag and up to 13 text bytes.
    EdidImage& Descriptor(int offset, uint8_t tag, std::initializer_list<uint8_t> text) {
        for (int i = 0; i < 18; ++i) bytes_[offset + i] = 0;
        bytes_[offset + 3] = tag;
        int i = 5;
        for (uint8_t c : text) bytes_[offset + i++] = c;
        return Seal();
    }

    // Appends a CEA-861 block: tag 2, the revision, the data blocks from byte 4,
    // then the detailed timings; byte 2 points at the first detailed timing.
    EdidImage& AddCea(uint8_t revision, uint8_t nativeCount, const std::vector<uint8_t>& dataBlocks,
                      const std::vector<std::vector<uint8_t>>& timings = {}) {
        const size_t start = bytes_.size();
        bytes_.resize(start + 128, 0);
        uint8_t* b = bytes_.data() + start;
        b[0] = 0x02;
        b[1] = revision;
        b[2] = static_cast<uint8_t>(4 + dataBlocks.size());
        b[3] = nativeCount;
        size_t o = 4;
        for (uint8_t v : dataBlocks) b[o++] = v;
        for (const auto& t : timings)
            for (uint8_t v : t) b[o++] = v;
        bytes_[126] = static_cast<uint8_t>(BlockCount() - 1);
        return Seal();
    }
    // Appends a copy of another block (for the repeats a DDC read makes).
    EdidImage& AddCopyOf(int index) {
        std::vector<uint8_t> copy(bytes_.begin() + 128 * index, bytes_.begin() + 128 * (index + 1));
        bytes_.insert(bytes_.end(), copy.begin(), copy.end());
        return *this;
    }

    // Recomputes every block's checksum.
    EdidImage& Seal() {
        for (int block = 0; block < BlockCount(); ++block) {
            uint8_t sum = 0;
            for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + bytes_[128 * block + i]);
            bytes_[128 * block + 127] = static_cast<uint8_t>(0x100 - sum);
        }
        return *this;
    }

private:
    std::vector<uint8_t> bytes_;
};

// A video data block header and its short video codes.
inline std::vector<uint8_t> VideoDataBlock(std::initializer_list<uint8_t> codes) {
    // Sized first, then filled: GCC 12 at -O3 misreads an insert into a
    // one-byte vector as a read past its end (-Warray-bounds).
    std::vector<uint8_t> block(1 + codes.size());
    block[0] = static_cast<uint8_t>((2 << 5) | codes.size());
    std::copy(codes.begin(), codes.end(), block.begin() + 1);
    return block;
}

}  // namespace edid_fixture
