// Every corpus EDID on a DVI monitor behind one of the kinds of TMDS source,
// read as the output manager's detection does it, held against edid-decode's
// reading of what the monitor's EEPROM gives over DDC: whether the DVI is
// connected, its native size and code, and the monitor name it stores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <iterator>
#include <vector>

#include "driver/display/mode_table.h"
#include "driver/display/tests/dvi_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/edid_test_support.h"
#include "driver/display/tests/output_board.h"
#include "platform/registry.h"

namespace output_test {
namespace {

using dvi_test::SourceCase;

// What 8-bit DDC addressing reaches of the EEPROM for the image its byte 126
// names (revisions 3 and 4 only): past byte 255 blocks 0 and 1 again, and 0xFF
// past the EEPROM's end.
std::vector<BYTE> DdcImage(const std::vector<BYTE>& file) {
    const size_t blocks = file[19] >= 3 ? file[126] + 1u : 1u;
    std::vector<BYTE> image(blocks * 128);
    for (size_t i = 0; i < image.size(); ++i) image[i] = i % 256 < file.size() ? file[i % 256] : 0xFF;
    return image;
}

edid_decode::Report DecodeImage(const std::vector<BYTE>& image) {
    char path[] = "/tmp/dvi-edid-XXXXXX";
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
Size LargestListedSize(const edid_decode::Report& report, const std::vector<BYTE>& image) {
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

// The name the monitor stores: edid-decode's last non-empty product name of
// the base block, at most 13 characters, "UnKnown" without one.
std::u16string ExpectedName(const edid_decode::Report& report) {
    std::string name;
    for (const std::string& n : report.blocks.front().names)
        if (!n.empty()) name = n;
    if (name.empty()) name = "UnKnown";
    name = name.substr(0, 13);
    return std::u16string(name.begin(), name.end());
}

// Each file behind one source, the sources taken in turn: the sink's side of
// detection (EDID signature, image, name, native size) is the same for every
// source, and each source's own receiver sense has its fixtures in
// dvi_output_test.cpp.
struct CorpusCase {
    std::string file;
    SourceCase source;
};
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << edid_corpus::TestName(c.file) << " " << c.source.name; }

std::vector<CorpusCase> CorpusBehindSources() {
    std::vector<CorpusCase> cases;
    const std::vector<std::string> files = edid_corpus::Files();
    for (size_t i = 0; i < files.size(); ++i) cases.push_back({files[i], dvi_test::SOURCES[i % std::size(dvi_test::SOURCES)]});
    return cases;
}

class DviCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(DviCorpus, ConnectedForDigitalEdidsWithTheLargestListedSizeAndTheName) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const auto& [file, source] = GetParam();
    const std::vector<BYTE> edid = edid_corpus::Read(file);
    ASSERT_GE(edid.size(), 128u);
    const bool digital = edid[20] & 0x80;
    OutputBoard board({source.name, source.chip});
    dvi_test::AttachDvi(board.Board(), source, edid);
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);  // the key exists
    InitDvi();
    ASSERT_EQ(DviDeviceCount, 1u);
    ASSERT_EQ(DviDevices[0].kind, source.kind);

    DetectOutputDevices(DVI_BIT);
    SetDviInfo();

    ASSERT_EQ((ConnectedDevices & DVI_BIT) != 0, digital);
    if (!digital) return;
    const std::vector<BYTE> image = DdcImage(edid);
    const edid_decode::Report report = DecodeImage(image);
    ASSERT_FALSE(report.blocks.empty());
    const Size size = LargestListedSize(report, image);
    EXPECT_EQ(DviDevices[0].nativeWidth, size.width);
    EXPECT_EQ(DviDevices[0].nativeHeight, size.height);
    // The native code names the table's size that fits best: the size itself
    // where the table has it, and never a larger one.
    const ModeTimingRow& row = ModeTimingTable[FindResolutionRow(DviDevices[0].nativeCode)];
    EXPECT_LE(row.width, size.width);
    EXPECT_LE(row.height, size.height);
    if (ResolutionToCode(size.width, size.height) != NO_RESOLUTION_CODE) {
        EXPECT_EQ(DviDevices[0].nativeCode, ResolutionToCode(size.width, size.height));
    }
    EXPECT_EQ(platform::GetRegistryString(kDriverKey, u"MonitorNameDvi"), ExpectedName(report));
}

INSTANTIATE_TEST_SUITE_P(Corpus, DviCorpus, ::testing::ValuesIn(CorpusBehindSources()), [](const auto& info) {
    return edid_corpus::TestName(info.param.file) + "_" + info.param.source.name;
});

}  // namespace
}  // namespace output_test
