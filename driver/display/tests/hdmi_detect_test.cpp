// HDMI sink detection: every digital corpus EDID behind the integrated
// encoder and behind a transmitter, decided as edid-decode reads it (a first
// extension of CTA-861 revision 3 with the HDMI vendor-specific block), with
// the monitor name it stores; EDIDs whose extension misleads the walk; and the
// poll pass over the DVI twins of both kinds, seen on the monitor.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/display/output_poll.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/hdmi_board.h"
#include "driver/display/tests/output_board.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace output_test {
namespace {

using hdmi_test::RowOf;
using hdmi_test::UseMode;

// What edid-decode says of the file: an HDMI sink, and the name a monitor-name
// value holds (the base block's last product name, at most 13 characters).
struct Reading {
    bool hdmiSink = false;
    std::string name;
};

Reading Decode(const std::string& file) {
    Reading r;
    std::istringstream lines(edid_decode::Run("'" + file + "'"));
    std::string line;
    int block = -1;
    bool cta3 = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Block ", 0) == 0) {
            block = std::stoi(line.substr(6));
            cta3 = false;
            continue;
        }
        if (block == 0 && line.find("Display Product Name: '") != std::string::npos) {
            const size_t start = line.find('\'') + 1;
            const std::string name = line.substr(start, line.rfind('\'') - start);
            if (!name.empty()) r.name = name;
        }
        if (block == 1 && line.find("Revision: 3") != std::string::npos) cta3 = true;
        if (block == 1 && cta3 && line.find("Vendor-Specific Data Block (HDMI)") != std::string::npos)
            r.hdmiSink = true;
    }
    if (r.name.empty()) r.name = "UnKnown";
    r.name = r.name.substr(0, 13);
    return r;
}

std::string StoredName(const char16_t* value) {
    const std::optional<std::u16string> stored = platform::GetRegistryString(kDriverKey, value);
    return stored ? std::string(stored->begin(), stored->end()) : std::string();
}

struct CorpusCase {
    std::string file;
    bool integrated;
};
void PrintTo(const CorpusCase& c, std::ostream* os) {
    *os << edid_corpus::TestName(c.file) << (c.integrated ? " Integrated" : " Transmitter");
}

std::vector<CorpusCase> DigitalCorpus() {
    std::vector<CorpusCase> cases;
    for (const std::string& file : edid_corpus::Files()) {
        const std::string base = file.substr(file.rfind('/') + 1);
        if (base.rfind("d-", 0) != 0) continue;
        cases.push_back({file, true});
        cases.push_back({file, false});
    }
    return cases;
}

class HdmiCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(HdmiCorpus, HdmiSinkAsEdidDecodeReadsItAndTheNameItStores) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const CorpusCase& c = GetParam();
    const Reading want = Decode(c.file);
    OutputBoard board(c.integrated ? display_test::RK80 : display_test::RK70);
    std::vector<BYTE> edid = edid_corpus::Read(c.file);
    if (c.integrated) hdmi_test::AttachIntegrated(board.Board(), edid);
    else hdmi_test::AttachTransmitter(board.Board(), 0x25, edid);
    InitHdmi();
    ASSERT_EQ(HdmiDeviceCount, 1u);
    platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", 0);  // the driver's key exists

    DetectOutputDevices(HDMI_BIT | DVI_BIT);

    EXPECT_EQ((ConnectedDevices & HDMI_BIT) != 0, want.hdmiSink);
    if (c.integrated) {
        EXPECT_EQ(HdmiDevices[0].sinkType == HDMI_SINK_HDMI, want.hdmiSink);
    }
    // A DVI sink is driven through the connector's DVI twin.
    EXPECT_EQ(ConnectedDevices & DVI_BIT, DVI_BIT);
    if (want.hdmiSink) {
        EXPECT_EQ(StoredName(u"MonitorNameHdmi"), want.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, HdmiCorpus, ::testing::ValuesIn(DigitalCorpus()),
                         [](const auto& info) {
                             return edid_corpus::TestName(info.param.file) +
                                    (info.param.integrated ? "_Integrated" : "_Transmitter");
                         });

// EDIDs whose extension misleads the integrated encoder's walk.
struct WalkCase {
    const char* name;
    std::vector<BYTE> edid;
    bool connected;
    bool gone;  // the sink counts as gone: it leaves ConnectedDevices and ActiveDevices
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// A 1920 x 1080 sink with a CEA-861 revision 3 extension of the data blocks,
// byte 2 as given, and the bytes after the data blocks.
std::vector<BYTE> Extension(const std::vector<uint8_t>& blocks, int byte2 = -1, std::vector<uint8_t> after = {}) {
    edid_fixture::EdidImage image;
    image.Set(20, {0x80});
    image.Put(54, edid_fixture::EdidImage::Timing(148500, 1920, 280, 1080, 45));
    image.AddCea(3, 0, blocks);
    if (byte2 >= 0) image.Set(128 + 2, {static_cast<uint8_t>(byte2)});
    image.Put(128 + 4 + static_cast<int>(blocks.size()), after);
    return image.Bytes();
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> Filler(uint8_t length) {
    std::vector<uint8_t> block(1 + length, 0);
    block[0] = static_cast<uint8_t>(7 << 5 | length);  // an extended-tag block
    return block;
}

std::vector<WalkCase> WalkCases() {
    const std::vector<uint8_t> vdb = edid_fixture::VideoDataBlock({16});
    const std::vector<uint8_t> hdmi = hdmi_test::HdmiVendorBlock();
    std::vector<BYTE> truncated = Extension(Concat({Filler(31), Filler(31), hdmi}));
    truncated.resize(128 + 64);
    return {
        {"VendorBlockFound", Extension(Concat({vdb, hdmi})), true, false},
        {"OtherVendorBlockIsADviSink", Extension(Concat({vdb, {0x63, 0xFA, 0x10, 0x00}})), false, false},
        // The detailed timings start where the data blocks end (byte 2): bytes
        // there that look like a vendor block header are not one.
        {"DetailedTimingBytesAreNoBlockHeaders", Extension(vdb, -1, {0x63, 0x03, 0x0C, 0x00}), false, false},
        {"ByteTwoZeroMeansGone", Extension(Concat({vdb, hdmi}), 0), false, true},
        {"ByteTwoFourMeansGone", Extension(Concat({vdb, hdmi}), 4), false, true},
        // Byte 2 past the block: the walk stays inside it and finds what is there.
        {"ByteTwoPastTheBlock", Extension(Concat({vdb, hdmi}), 0xF0), true, false},
        {"ByteTwoPastTheBlockWithoutTheVendorBlock", Extension(vdb, 0xF0), false, false},
        {"BlockRunningPastByte255", Extension(Concat({Filler(31), Filler(31), Filler(31), Filler(19), {0x6A}}), 127),
         false, true},
        {"TruncatedExtension", truncated, false, false},
    };
}

class HdmiWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(HdmiWalk, IntegratedSinkAsTheBlockSays) {
    const WalkCase& c = GetParam();
    OutputBoard board(display_test::RK80);
    hdmi_test::AttachIntegrated(board.Board(), c.edid);
    InitHdmi();
    ConnectedDevices = ActiveDevices = c.gone ? HDMI_BIT : 0;

    DetectHdmi(HDMI_BIT);

    EXPECT_EQ((ConnectedDevices & HDMI_BIT) != 0, c.connected);
    if (c.gone) {
        EXPECT_EQ(ActiveDevices & HDMI_BIT, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HdmiWalk, ::testing::ValuesIn(WalkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The poll pass over an active DVI twin with a DVI monitor: behind the
// integrated encoder it follows the hot-plug bits, behind a transmitter the
// transmitter's sink sense; each unplug darkens the monitor, each plug lights it.
TEST(DviTwinPoll, IntegratedFollowsTheHotPlugBits) {
    OutputBoard board(display_test::RK80);
    platform::SetClockSpeedup(100);
    const hdmi_test::IntegratedRig rig = hdmi_test::AttachIntegrated(board.Board(), hdmi_test::DviSinkEdid());
    InitCrt();
    InitHdmi();
    UseMode(RowOf(1024, 768));
    DetectOutputDevices(HDMI_BIT | DVI_BIT);
    SetDviInfo();
    ASSERT_EQ(ConnectedDevices & SupportedDevices & 0x18, DVI_BIT);
    SetActiveOutputDevices(DVI_BIT);
    ASSERT_TRUE(rig.monitor->Received().has_value());
    EXPECT_TRUE(rig.monitor->Received()->dviSignalling);

    rig.monitor->Unplug();
    OutputPollPass();
    EXPECT_FALSE(rig.monitor->Received().has_value());

    rig.monitor->Plug();
    OutputPollPass();
    ASSERT_TRUE(rig.monitor->Received().has_value());
    EXPECT_EQ(rig.monitor->Received()->picture.timing.hActive, 1024u);
    platform::SetClockSpeedup(1);
}

TEST(DviTwinPoll, TransmitterFollowsItsSinkSense) {
    OutputBoard board(display_test::RK70);
    const hdmi_test::TransmitterRig rig = hdmi_test::AttachTransmitter(board.Board(), 0x25, hdmi_test::DviSinkEdid());
    InitCrt();
    InitHdmi();
    UseMode(RowOf(1024, 768));
    DetectOutputDevices(HDMI_BIT | DVI_BIT);
    SetDviInfo();
    ASSERT_EQ(ConnectedDevices & SupportedDevices & 0x18, DVI_BIT);
    // The switch powers the transmitter down and the DVI's enable starts it
    // again: lit at once, not at the next poll pass.
    SetActiveOutputDevices(DVI_BIT);
    ASSERT_TRUE(rig.monitor->Received().has_value());
    EXPECT_TRUE(rig.monitor->Received()->dviSignalling);

    rig.monitor->Unplug();
    OutputPollPass();
    EXPECT_EQ(rig.transmitter->Get(0x41), 0x50);
    EXPECT_FALSE(rig.monitor->Received().has_value());

    rig.monitor->Plug();
    OutputPollPass();
    ASSERT_TRUE(rig.monitor->Received().has_value());
    EXPECT_TRUE(rig.monitor->Received()->dviSignalling);
}

}  // namespace
}  // namespace output_test
