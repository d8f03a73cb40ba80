// The reference for a sink's native size: edid-decode's report of the image
// as the channel delivered it, and the largest width and height over the four
// timing lists the driver keeps of it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/edid_test_support.h"
#include "platform/types.h"

namespace native_size {

// edid-decode's report of an image, through a temporary file.
inline edid_decode::Report DecodeImage(const std::vector<BYTE>& image) {
    char path[] = "/tmp/edid-image-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    const bool written = write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
    close(fd);
    edid_decode::Report report;
    if (written) report = edid_decode::ParseReport(edid_decode::Run(std::string("-s ") + path));
    unlink(path);
    return report;
}

struct Size {
    DWORD width = 640;
    DWORD height = 480;
    void Grow(DWORD w, DWORD h) {
        width = std::max(width, w);
        height = std::max(height, h);
    }
};

// The largest width and height over the four timing lists the driver keeps of
// the image, read from edid-decode's report with the driver's named
// differences (edid_corpus_parse_test.cpp): standard aspect 00 is 16:10 in
// every revision; detailed timings of the base and CEA-861 blocks; short video
// codes of revision-3 blocks below 60 up to a zero code, pixel-repeated ones
// 720 wide, block 2 of four left out.
inline Size LargestListedSize(const edid_decode::Report& report, const std::vector<BYTE>& image) {
    Size size;
    const int extensions = image[19] >= 3 ? image[126] : 0;
    for (const edid_decode::Block& block : report.blocks) {
        if (block.index > extensions) continue;
        if (block.index == 0) {
            for (const edid_decode::Timing& t : block.established) size.Grow(t.width, t.height);
            int slot = 0;
            for (const edid_decode::Timing& t : block.standard) {
                while (slot < 8 && image[38 + 2 * slot] == 0x01) ++slot;
                const bool aspect00 = slot < 8 && (image[39 + 2 * slot] >> 6) == 0;
                size.Grow(t.width, aspect00 ? t.width * 10 / 16 : t.height);
                ++slot;
            }
        }
        if (block.index > 0 && block.kind != "CTA-861 Extension Block") continue;
        for (const edid_decode::Timing& t : block.detailed) size.Grow(t.width, t.height);
        if (block.index == 0 || block.ceaRevision != 3 || (extensions == 3 && block.index == 2)) continue;
        const auto codes = edid_test::VideoDataBlocks(image.data() + 128 * block.index);
        for (size_t k = 0; k < codes.size() && k < block.videoData.size(); ++k) {
            const size_t beforeZero = std::find(codes[k].begin(), codes[k].end(), 0) - codes[k].begin();
            for (size_t i = 0; i < block.videoData[k].size() && i < beforeZero; ++i) {
                const edid_decode::Timing& t = block.videoData[k][i];
                if (t.vic >= 60) continue;
                size.Grow(edid_test::IsPixelRepeatedVic(t.vic) ? t.width / 2 : t.width, t.height);
            }
        }
    }
    return size;
}

}  // namespace native_size
