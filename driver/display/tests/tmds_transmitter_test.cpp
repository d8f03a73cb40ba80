// The HDMI transmitter's register scripts on the simulated bus: telling it
// apart from other devices at its address, the receiver sense with its bounded
// waits, the HDMI-sink test over the corpus against edid-decode and over
// hostile extension blocks, and a transmitter that stops answering mid-script.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/core/i2c.h"
#include "driver/display/edid_parse.h"
#include "driver/display/tests/dvi_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/edid_fixture.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tmds_transmitter.h"
#include "sim/i2c/i2c_devices.h"

namespace output_test {
namespace {

using display_test::RK80;
using edid_fixture::EdidImage;
using sim::i2c::HdmiTransmitter;

constexpr BYTE PORT = 0x31;

// A DVI record of kind 3 for the transmitter on PORT, as the HDMI probe makes it.
void AddTransmitterRecord() {
    AddDvi(DVI_KIND_HDMI_TRANSMITTER, 2, 2);
    DviDevices[0].i2cPort = PORT;
    DviDevices[0].i2cAddress = HdmiTransmitter::kAddress;
}

// The transmitter's writes as {register, value}, in order.
std::vector<std::pair<BYTE, BYTE>> WritesOf(const sim::i2c::TransmitterRegisters& t) {
    std::vector<std::pair<BYTE, BYTE>> writes;
    for (const auto& a : t.Accesses())
        if (a.write) writes.push_back({a.reg, a.value});
    return writes;
}

size_t ReadsOf(const sim::i2c::TransmitterRegisters& t, BYTE reg) {
    size_t n = 0;
    for (const auto& a : t.Accesses())
        if (!a.write && a.reg == reg) ++n;
    return n;
}

TEST(ProbeTmdsTransmitter, FindsTheTransmitterAndRestoresItsScratchRegister) {
    OutputBoard board(RK80);
    auto& transmitter = dvi_test::Bus(board.Board(), PORT).Attach<HdmiTransmitter>();
    transmitter.Set(0xC9, 0x44);

    EXPECT_EQ(ProbeTmdsTransmitter(PORT, HdmiTransmitter::kAddress), 1u);

    EXPECT_EQ(transmitter.Get(0x00), HdmiTransmitter::kId);
    EXPECT_EQ(transmitter.Get(0xC9), 0x44);
    EXPECT_EQ(transmitter.Writes(0xC9), (std::vector<BYTE>{0x03, 0x44}));
}

// A device whose register 0x00 takes the probe's write, or holds a value of
// 0x20 or more, is something else; register 0x00 gets its old value back.
TEST(ProbeTmdsTransmitter, DecoyAndOtherIdsAreNotTakenAndGetTheirRegisterBack) {
    OutputBoard board(RK80);
    auto& decoy = dvi_test::Bus(board.Board(), PORT).Attach<sim::i2c::RegisterDevice>(HdmiTransmitter::kAddress);
    decoy.Set(0x00, HdmiTransmitter::kId);
    auto& other = dvi_test::Bus(board.Board(), 0x25).Attach<HdmiTransmitter>();
    other.Set(0x00, 0x20);

    EXPECT_EQ(ProbeTmdsTransmitter(PORT, HdmiTransmitter::kAddress), 0u);
    EXPECT_EQ(ProbeTmdsTransmitter(0x25, HdmiTransmitter::kAddress), 0u);
    EXPECT_EQ(ProbeTmdsTransmitter(0x2C, HdmiTransmitter::kAddress), 0u);  // nothing there

    EXPECT_EQ(decoy.Get(0x00), HdmiTransmitter::kId);
    EXPECT_EQ(other.Get(0x00), 0x20);
    for (const auto& a : decoy.Accesses()) EXPECT_NE(a.reg, 0xC9) << "the scratch test is for a transmitter only";
}

// The start-up scripts in their order, between the two sense waits.
const std::vector<std::pair<BYTE, BYTE>> kSenseScript = {
    {0x41, 0x50},                                                                       // power down
    {0x41, 0x10}, {0xAF, 0x14}, {0x15, 0x0A}, {0x16, 0x02}, {0x98, 0x02}, {0xBA, 0x60}, {0x43, 0xA0},  // start
    {0x0A, 0x00}, {0x9C, 0x38}, {0x9D, 0x01}, {0xA2, 0x87}, {0xA3, 0x87}, {0xBB, 0xFF},  // receiver detect
    {0x43, 0xA0},
};

struct ReceiverCase {
    const char* name;
    bool receiver;
    bool stuck;
    DWORD sensed;
    size_t senseReads;  // reads of 0xC5
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }

class ReceiverSense : public ::testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverSense, RunsTheScriptsAndWaitsAtMost200ReadsEach) {
    const ReceiverCase& c = GetParam();
    OutputBoard board(RK80);
    auto& transmitter = dvi_test::Bus(board.Board(), PORT).Attach<HdmiTransmitter>();
    transmitter.SetReceiver(c.receiver);
    transmitter.SetSenseStuck(c.stuck);
    transmitter.SetSenseScript(2, 3);
    AddTransmitterRecord();

    EXPECT_EQ(ProbeTmdsReceiver(DVI_BIT), c.sensed);

    EXPECT_EQ(WritesOf(transmitter), kSenseScript);
    EXPECT_EQ(ReadsOf(transmitter, 0xC5), c.senseReads);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiverSense,
                         ::testing::Values(ReceiverCase{"ReceiverSensed", true, false, 1, 3 + 4},
                                           ReceiverCase{"NoReceiver", false, false, 0, 3 + 200},
                                           ReceiverCase{"SenseBitStuck", true, true, 0, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// What edid-decode says of the file's first extension: a CTA-861 block of
// revision 3 whose first vendor-specific data block is the HDMI one.
bool FirstExtensionIsHdmi(const std::string& report) {
    std::istringstream lines(report);
    std::string line;
    bool inBlock1 = false;
    bool revision3 = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Block ", 0) == 0) {
            if (inBlock1) return false;
            inBlock1 = line.rfind("Block 1, CTA-861 Extension Block:", 0) == 0;
            continue;
        }
        if (!inBlock1) continue;
        if (line == "  Revision: 3") revision3 = true;
        if (line.rfind("  Vendor-Specific Data Block", 0) == 0)
            return revision3 && line.find("OUI 00-0C-03") != std::string::npos;
    }
    return false;
}

class HdmiSinkCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(HdmiSinkCorpus, HdmiSinkExactlyForTheHdmiVendorBlockAndAttachedWhenPowered) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::vector<BYTE> edid = edid_corpus::Read(GetParam());
    const bool hdmi = FirstExtensionIsHdmi(edid_decode::Run("'" + GetParam() + "'"));
    OutputBoard board(RK80);
    auto& transmitter = dvi_test::Bus(board.Board(), PORT).Attach<HdmiTransmitter>();
    dvi_test::Bus(board.Board(), PORT).Attach<sim::i2c::EdidEeprom>(edid);
    AddTransmitterRecord();

    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 2), 0u) << "powered down";
    transmitter.Set(0x41, 0x10);
    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 1), hdmi ? 1u : 0u);
    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 2), 1u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HdmiSinkCorpus, ::testing::ValuesIn(edid_corpus::Files()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

// Without an EDID the transmitter's own sink sense decides.
TEST(HdmiSink, WithoutEdidTheSinkSenseDecides) {
    OutputBoard board(RK80);
    auto& transmitter = dvi_test::Bus(board.Board(), PORT).Attach<HdmiTransmitter>();
    transmitter.Set(0x41, 0x10);
    AddTransmitterRecord();
    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 2), 0u);
    transmitter.SetReceiver(true);
    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 2), 1u);
    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 1), 0u);
}

// A CEA-861 revision 3 block built from data blocks; byte 2 as given.
std::vector<BYTE> CeaEdid(const std::vector<uint8_t>& dataBlocks, uint8_t detailedOffset) {
    EdidImage image;
    image.Set(20, {0x80});
    image.AddCea(3, 0, dataBlocks);
    image.Block(1)[2] = detailedOffset;
    image.Seal();
    return image.Bytes();
}

// Video data blocks of the given payload lengths, one after the other.
std::vector<uint8_t> VideoBlocks(std::initializer_list<uint8_t> lengths) {
    std::vector<uint8_t> bytes;
    for (uint8_t n : lengths) {
        bytes.push_back(static_cast<uint8_t>(2 << 5 | n));
        bytes.insert(bytes.end(), n, 1);
    }
    return bytes;
}

// An HDMI vendor block whose identifier would run into the checksum byte: the
// last data byte is chosen so that the checksum comes out 0x00, the OUI's last byte.
std::vector<BYTE> VendorBlockOverTheChecksum() {
    std::vector<uint8_t> blocks = VideoBlocks({31, 31, 31, 23});  // headers at 4, 36, 68, 100
    blocks.insert(blocks.end(), {3 << 5 | 3, 0x03, 0x0C});         // header at 124, OUI 03 0C ..
    std::vector<BYTE> edid = CeaEdid(blocks, 127);
    BYTE* block = edid.data() + 128;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        if (i != 123) sum += block[i];
    block[123] = static_cast<BYTE>(0x100 - sum % 256);
    block[127] = 0x00;
    return edid;
}

struct HostileCase {
    const char* name;
    std::vector<BYTE> edid;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileExtension : public ::testing::TestWithParam<HostileCase> {};

// Byte 2 claiming data blocks past the extension block: the walk stays inside
// the block (an EEPROM read past the image would wrap to block 0), and finds no
// HDMI sink in what lies outside it.
TEST_P(HostileExtension, WalkStaysInsideTheExtensionBlock) {
    const std::vector<BYTE>& edid = GetParam().edid;
    ASSERT_EQ(edid.size(), 256u);
    ASSERT_EQ(EdidChecksum(edid.data() + 128, 128), 0);
    OutputBoard board(RK80);
    sim::i2c::I2CBus& bus = dvi_test::Bus(board.Board(), PORT);
    bus.Attach<HdmiTransmitter>().Set(0x41, 0x10);
    bus.Attach<sim::i2c::EdidEeprom>(edid);
    AddTransmitterRecord();
    bus.ClearTransfers();

    EXPECT_EQ(IsHdmiSinkAttached(DVI_BIT, 1), 0u);

    bool inExtension = false;
    for (const sim::i2c::I2CTransfer& t : bus.Transfers()) {
        if (t.address != 0xA0 || t.bytes.empty()) continue;
        if (t.bytes[0] >= 128) inExtension = true;
        else EXPECT_FALSE(inExtension) << "read register " << int(t.bytes[0]) << " after the extension";
    }
    EXPECT_TRUE(inExtension);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileExtension,
    ::testing::Values(HostileCase{"OffsetPastTheBlock", CeaEdid(VideoBlocks({31, 31, 31, 27}), 0xFF)},
                      HostileCase{"VendorBlockOverTheChecksum", VendorBlockOverTheChecksum()}),
    [](const auto& info) { return std::string(info.param.name); });

// A kind-3 DVI whose transmitter stops answering part-way through detection:
// not connected, and the bus still serves the monitor's EEPROM and, once it
// answers again, the transmitter.
class NackMidScript : public ::testing::TestWithParam<unsigned> {};

TEST_P(NackMidScript, SinkIsNotConnectedAndTheBusStaysUsable) {
    OutputBoard board(RK80);
    auto& transmitter = dvi_test::Bus(board.Board(), PORT).Attach<HdmiTransmitter>();
    board.Board().Attach<sim::outputs::DviMonitor>(board.Board(), transmitter, PORT, DWORD{2},
                                                  edid_corpus::Read(CorpusFile("d-00002d99eefd.bin")));
    AddTransmitterRecord();
    if (GetParam()) transmitter.FailAfter(GetParam());

    DetectOutputDevices(DVI_BIT);

    EXPECT_EQ((ConnectedDevices & DVI_BIT) != 0, GetParam() == 0);
    EXPECT_EQ(I2CReadByte(PORT, 0xA0, 1), 0xFF);
    EXPECT_EQ(I2CReadByte(PORT, 0xA0, 8), edid_corpus::Read(CorpusFile("d-00002d99eefd.bin"))[8]);
    transmitter.SetAnswering(true);
    EXPECT_EQ(I2CReadByte(PORT, HdmiTransmitter::kAddress, 0x00), HdmiTransmitter::kId);
}

// 0: a transmitter that keeps answering, for contrast; then a failure in the
// power-down, in the start-up script, in the receiver-detect set-up and in the
// second sense wait.
INSTANTIATE_TEST_SUITE_P(Accesses, NackMidScript, ::testing::Values(0u, 2u, 6u, 14u, 18u));

}  // namespace
}  // namespace output_test
