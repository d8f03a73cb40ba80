// Every corpus EDID in a simulated monitor's EEPROM, read as a detection reads
// it: over a DDC port (the five ports in turn, both bit layouts) and over the
// integrated HDMI output's hardware controller.
#include <gtest/gtest.h>

#include <iterator>
#include <algorithm>
#include <ostream>

#include "driver/core/regs/i2c_regs.h"
#include "driver/core/tests/i2c_board.h"
#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "edid_corpus.h"

using i2c_test::I2CBoard;
using sim::i2c::EdidEeprom;

namespace {

struct CorpusFile {
    std::string path;
    BYTE port;
};
void PrintTo(const CorpusFile& v, std::ostream* os) {
    *os << edid_corpus::TestName(v.path) << " on SR" << std::hex << int(v.port);
}

std::vector<CorpusFile> CorpusOnPorts() {
    std::vector<CorpusFile> out;
    const auto files = edid_corpus::Files();
    for (size_t i = 0; i < files.size(); ++i)
        out.push_back({files[i], i2c_regs::PORTS[i % std::size(i2c_regs::PORTS)]});
    return out;
}

class EdidCorpusRead : public testing::TestWithParam<CorpusFile> {
protected:
    void SetUp() override {
        file_ = edid_corpus::Read(GetParam().path);
        ASSERT_GE(file_.size(), 128u);
    }
    // The image the EDID's own byte 126 names.
    size_t ImageSize() const { return (file_[126] + 1u) * 128; }
    std::vector<BYTE> file_;
};

TEST_P(EdidCorpusRead, DdcReadGivesTheEepromAsItsAddressSpaceReachesIt) {
    I2CBoard board;
    const BYTE port = GetParam().port;
    board.Port(port).Attach<EdidEeprom>(file_);
    BYTE signature[EDID_SIGNATURE_SIZE];
    ReadEdidSignature(port, signature);
    MonitorInfo info{};
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), &info), 1u);
    std::vector<BYTE> image((info.extensionCount + 1) * info.blockSize);
    ASSERT_EQ(image.size(), file_[19] >= 3 ? ImageSize() : 128u);
    ASSERT_EQ(ReadEdid(port, &info, image.data(), static_cast<DWORD>(image.size())), 1u);
    // DDC addresses 256 bytes and writes no segment pointer: the read stops
    // at byte 255, where the device would answer blocks 0 and 1 again, and
    // the rest reads as absent.
    for (size_t i = 0; i < image.size(); ++i) {
        const BYTE expected = i >= 256 ? 0x00 : i < file_.size() ? file_[i] : 0xFF;
        ASSERT_EQ(image[i], expected) << "byte " << i;
    }
}

TEST_P(EdidCorpusRead, HardwareControllerReadGivesTheImageThroughTheSegmentPointer) {
    I2CBoard board;
    board.Controller().Bus().Attach<EdidEeprom>(file_);
    BYTE signature[EDID_SIGNATURE_SIZE];
    HwReadEdidSignature(signature);
    MonitorInfo info{};
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), &info), 1u);
    std::vector<BYTE> image((info.extensionCount + 1) * info.blockSize);
    ASSERT_EQ(HwReadEdid(&info, image.data(), static_cast<DWORD>(image.size())), 1u);
    ASSERT_LE(image.size(), 512u);  // segment 1 holds the last blocks the read reaches
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file_.begin()));
    EXPECT_EQ(EdidChecksum(image.data(), static_cast<DWORD>(image.size())), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EdidCorpusRead, testing::ValuesIn(CorpusOnPorts()),
                         [](const testing::TestParamInfo<CorpusFile>& p) { return edid_corpus::TestName(p.param.path); });

}  // namespace
