// Every corpus EDID behind a DisplayPort sink (the two ports in turn), read
// over I2C-over-AUX as a detection reads it, and held against what the
// channel's addressing reaches of the file and against edid-decode's reading
// of that image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/dp_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_fixture.h"
#include "driver/display/tests/native_size_reference.h"
#include "platform/registry.h"

namespace dp_test {
namespace {

// The image the file's byte 126 names (revisions 3 and 4 only), as 8-bit
// addressing without a segment pointer reaches it: bytes 0-255 as the EEPROM
// holds them (0xFF past its end), and nothing past byte 255, where the read
// stops and the caller's zeroed buffer stays zero.
std::vector<BYTE> ReachableImage(const std::vector<BYTE>& file) {
    const size_t blocks = file[19] >= 3 ? file[126] + 1u : 1u;
    std::vector<BYTE> image(blocks * 128, 0);
    for (size_t i = 0; i < image.size() && i < 256; ++i) image[i] = i < file.size() ? file[i] : 0xFF;
    return image;
}

struct CorpusCase {
    std::string file;
    unsigned port;
};
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << edid_corpus::TestName(c.file) << " on port " << c.port + 1; }

std::vector<CorpusCase> CorpusOnPorts() {
    std::vector<CorpusCase> cases;
    const auto files = edid_corpus::Files();
    for (size_t i = 0; i < files.size(); ++i) cases.push_back({files[i], static_cast<unsigned>(i % 2)});
    return cases;
}

std::u16string StoredName(const char16_t* valueName, DWORD* type, DWORD* size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber", 0, 0, &key) != ERROR_SUCCESS) return u"(no key)";
    WCHAR text[32] = {};
    *size = sizeof(text);
    const LONG result = RegQueryValueExW(key, valueName, nullptr, type, reinterpret_cast<BYTE*>(text), size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::u16string(text) : u"(none)";
}

class DpCorpus : public ::testing::TestWithParam<CorpusCase> {
protected:
    void SetUp() override {
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"SetModeByEDID", 0);  // the key exists
        file_ = edid_corpus::Read(GetParam().file);
        ASSERT_GE(file_.size(), 128u);
        board_.Port(GetParam().port).Plug(file_);
    }
    unsigned Index() const { return GetParam().port; }

    std::vector<BYTE> file_;
    DpBoard board_;
};

TEST_P(DpCorpus, ReadGivesTheImageAsTheAddressingReachesIt) {
    DetectDp();
    ASSERT_EQ(DpDevices[Index()].SinkPresent, 1u);
    BYTE signature[EDID_SIGNATURE_SIZE] = {};
    EXPECT_EQ(DpReadEdidSignature(Index(), signature), 1u);
    MonitorInfo info{};
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), &info), 1u);
    const std::vector<BYTE> expected = ReachableImage(file_);
    std::vector<BYTE> image((info.extensionCount + 1) * info.blockSize, 0);
    ASSERT_EQ(image.size(), expected.size());

    ASSERT_EQ(DpReadEdid(Index(), &info, image.data(), static_cast<DWORD>(image.size())), 1u);

    EXPECT_EQ(image, expected);
}

// Detection through the output manager: the monitor's timing lists as
// edid-decode reads the same image, and the native size the largest width
// and height among them.
TEST_P(DpCorpus, DetectionSizesTheSinkAsEdidDecodeListsIt) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const DWORD bit = InstanceBit(DP_BIT, Index());

    DetectOutputDevices(AllInstances(DP_BIT));
    GetDpNativeSizes();

    ASSERT_EQ(ConnectedDevices & AllInstances(DP_BIT), bit);
    const std::vector<BYTE> image = ReachableImage(file_);
    const edid_decode::Report report = native_size::DecodeImage(image);
    ASSERT_FALSE(report.blocks.empty());
    const DpDeviceInfo& r = DpDevices[Index()];
    ASSERT_NE(r.monitor.kind & EDID_KIND_1X, 0u);
    const native_size::Size size = native_size::LargestListedSize(report, image);
    EXPECT_EQ(r.nativeWidth, size.width);
    EXPECT_EQ(r.nativeHeight, size.height);
    if (ResolutionToCode(size.width, size.height) != NO_RESOLUTION_CODE) {
        EXPECT_EQ(r.nativeCode, ResolutionToCode(size.width, size.height));
    }
    // What the parse found agrees with edid-decode's counts of the same lists.
    size_t detailed = 0;
    for (const auto& block : report.blocks)
        if (block.index == 0 || (block.index <= static_cast<int>(r.monitor.extensionCount) &&
                                 block.kind == "CTA-861 Extension Block"))
            detailed += block.detailed.size();
    EXPECT_EQ(edid_test::ToVector(r.monitor.modeLists->detailed).size(), detailed);
    EXPECT_EQ(edid_test::ToVector(r.monitor.modeLists->established).size(), report.blocks.front().established.size());
    std::string name;
    for (const std::string& n : report.blocks.front().names)
        if (!n.empty()) name = n;
    EXPECT_EQ(std::string(r.monitor.name), name.substr(0, 13));
    // The stored name: 28 bytes of wide text, "UnKnown" for an unnamed monitor.
    const std::string stored = name.empty() ? "UnKnown" : name.substr(0, 13);
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_EQ(StoredName(Index() == 0 ? u"MonitorNameDp" : u"MonitorNameDp2", &type, &bytes),
              std::u16string(stored.begin(), stored.end()));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(bytes, 28u);
    bool node = false;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) node |= m->deviceMask == bit;
    EXPECT_TRUE(node);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DpCorpus, ::testing::ValuesIn(CorpusOnPorts()),
                         [](const auto& info) { return edid_corpus::TestName(info.param.file); });

// An extension count of 254 would take two transactions and a millisecond a
// byte for 32 KB, all past byte 255 repeating blocks 0 and 1.
TEST(DpEdidRead, StopsWhereTheAddressingWraps) {
    DpBoard board;
    edid_fixture::EdidImage edid;
    edid.AddCea(3, 0, {});
    edid.Set(126, {254});
    board.Port(0).Plug(edid.Bytes());
    DetectDp();
    BYTE signature[EDID_SIGNATURE_SIZE] = {};
    DpReadEdidSignature(0, signature);
    MonitorInfo info{};
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), &info), 1u);
    board.ClearLogs();
    std::vector<BYTE> image(255 * 128, 0);

    EXPECT_EQ(DpReadEdid(0, &info, image.data(), static_cast<DWORD>(image.size())), 1u);

    EXPECT_EQ(board.Port(0).Log().size(), 2 * 256u);  // an offset write and a one-byte read a byte
    EXPECT_TRUE(std::equal(edid.Bytes().begin(), edid.Bytes().end(), image.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + 256, image.end(), [](BYTE b) { return b == 0; }));
}

// Signature bytes whose read fails keep what the caller put there; the
// result is that of the extension-count read.
TEST(DpEdidRead, SignatureKeepsTheBytesWhoseReadFailed) {
    DpBoard board;
    edid_fixture::EdidImage edid;
    std::vector<BYTE> edid2(128, 0);
    edid2[0] = 0x20;
    board.Port(1).Plug(edid.Bytes(), edid2);
    // Every attempt of the first byte (EDID 2.0's, at 0xA2) fails: its offset
    // write and its read, five each.
    board.Port(1).Script(std::vector<sim::outputs::AuxReply>(10, sim::outputs::AuxReply::Nack));
    BYTE signature[EDID_SIGNATURE_SIZE] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

    EXPECT_EQ(DpReadEdidSignature(1, signature), 1u);

    const BYTE expected[EDID_SIGNATURE_SIZE] = {0x11, 0x00, 0xFF, 0x01, 0x03, 0x00};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), signature));
}

}  // namespace
}  // namespace dp_test
