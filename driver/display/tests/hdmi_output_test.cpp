// The HDMI output on the simulated board: the records the probe makes, each
// fixed format on the monitor at edid-decode's timing for its VIC, the
// formats a desktop mode is offered for, the InfoFrames a sink receives and
// checks, the encoder's control words, a DVI sink on the encoder, the
// transmitter in HDMI use and the drive registers per chip.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/regs/hdmi_regs.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/tests/hdmi_board.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/scanout/scanout.h"

namespace output_test {
namespace {

using hdmi_test::HdmiSinkEdid;
using hdmi_test::RowOf;
using hdmi_test::UseMode;

// What the probe must record: an HDMI record per transmitter, then the encoder.
struct Record {
    BYTE kind, port, address;
    bool operator==(const Record&) const = default;
};
void PrintTo(const Record& r, std::ostream* os) {
    *os << "{kind " << int(r.kind) << ", port 0x" << std::hex << int(r.port) << ", 0x" << int(r.address) << "}";
}

struct ProbeCase {
    const char* name;
    display_test::ChipSetup chip;
    std::vector<BYTE> transmitterPorts;
    std::vector<Record> hdmi;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

const ProbeCase ProbeCases[] = {
    {"TransmitterThenTheEncoder", display_test::RK80, {0x25}, {{3, 0x25, 0x72}, {7, 0, 0}}},
    {"PortsInProbeOrder", display_test::RK70, {0x3D, 0x26, 0x31}, {{3, 0x31, 0x72}, {3, 0x26, 0x72}, {3, 0x3D, 0x72}}},
    {"NoEncoderWithoutItsCapability", {"RK80NoEncoder", CHIP_RK80, 0x800}, {}, {}},
    // Five transmitters and the encoder could answer: the records stop at the
    // four a DeviceMask holds, with a debug line for each left out.
    {"StopsAtFourRecords", display_test::RK80, {0x31, 0x25, 0x26, 0x2C, 0x3D},
     {{3, 0x31, 0x72}, {3, 0x25, 0x72}, {3, 0x26, 0x72}, {3, 0x2C, 0x72}}},
};

class HdmiProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(HdmiProbe, RecordsEachTransmitterAndTheEncoderWithALinkedDviTwin) {
    const ProbeCase& c = GetParam();
    OutputBoard board(c.chip);
    std::vector<sim::i2c::HdmiTransmitter*> transmitters;
    for (BYTE port : c.transmitterPorts)
        transmitters.push_back(&board.Board().Find<sim::i2c::I2CBuses>()->Port(port)->Attach<sim::i2c::HdmiTransmitter>());
    platform::ClearDebugLog();

    InitHdmi();

    std::vector<Record> hdmi;
    for (DWORD i = 0; i < HdmiDeviceCount; ++i)
        hdmi.push_back({HdmiDevices[i].kind, HdmiDevices[i].i2cPort, HdmiDevices[i].i2cAddress});
    EXPECT_EQ(hdmi, c.hdmi);
    ASSERT_EQ(DviDeviceCount, HdmiDeviceCount);
    for (DWORD i = 0; i < DviDeviceCount; ++i) {
        EXPECT_EQ(DviDevices[i].linkedHdmi, static_cast<INT>(i));
        EXPECT_EQ(Record({DviDevices[i].kind, DviDevices[i].i2cPort, DviDevices[i].i2cAddress}), hdmi[i]);
    }
    // Each recorded transmitter is started once for its HDMI record and once for its DVI twin.
    for (DWORD i = 0; i < HdmiDeviceCount; ++i) {
        if (HdmiDevices[i].kind != HDMI_KIND_TRANSMITTER) continue;
        for (size_t t = 0; t < c.transmitterPorts.size(); ++t)
            if (c.transmitterPorts[t] == HdmiDevices[i].i2cPort) {
                EXPECT_EQ(transmitters[t]->Writes(0x41), std::vector<BYTE>({0x10, 0x10}));
            }
    }
    size_t refused = 0;
    for (const std::string& line : platform::DebugLog()) refused += line.find("no room for an HDMI record") != std::string::npos;
    EXPECT_EQ(refused, c.transmitterPorts.size() + ((ChipCaps & 0x800) ? 1 : 0) - c.hdmi.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, HdmiProbe, ::testing::ValuesIn(ProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The integrated encoder of an RK80 with an HDMI monitor, CRT1 recorded, the
// format chosen in the registry.
class IntegratedHdmiBoard {
public:
    explicit IntegratedHdmiBoard(std::vector<BYTE> edid = HdmiSinkEdid(),
                                 const display_test::ChipSetup& chip = display_test::RK80)
        : board_(chip) {
        platform::SetClockSpeedup(100);  // the encoder's start-up wait
        rig_ = hdmi_test::AttachIntegrated(board_.Board(), std::move(edid));
        InitCrt();
        InitHdmi();
    }
    ~IntegratedHdmiBoard() {
        PowerOffOutputDevices(ALL_OUTPUTS);  // ends the audio clock thread
        platform::SetClockSpeedup(1);
    }
    // The format, the desktop mode row and the pipe; set up, programmed and on.
    void Show(DWORD format, DWORD row, bool iga2) {
        platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", format);
        UseMode(row);
        DetectOutputDevices(HDMI_BIT);
        SetHdmiInfo();
        IGA2Devices = iga2 ? HDMI_BIT : ~HDMI_BIT;
        ActiveDevices = HDMI_BIT;
        SetOutputModes(HDMI_BIT);
        PowerOnOutputDevices(HDMI_BIT);
    }
    OutputBoard& Board() { return board_; }
    sim::outputs::HdmiMonitor& Monitor() { return *rig_.monitor; }
    sim::outputs::IntegratedHdmiEncoder& Encoder() { return *rig_.encoder; }
    DWORD Mmio(DWORD offset) { return board_.Board().Mmio().Peek(offset); }

private:
    OutputBoard board_;
    hdmi_test::IntegratedRig rig_;
};

struct FormatCase {
    DWORD id;
    unsigned vic;
    DWORD width, height;  // the desktop mode that fills the format
    double clockMHz;      // of the format row, where it differs from the VIC's
};

// Known differences from the VICs: id 2 runs 720p at 74.481 MHz, ids 1 and 7
// 480p at 27.027 MHz; IGA2 starts the horizontal sync one pixel early.
const FormatCase FormatCases[] = {
    {0, 1, 640, 480, 0},       {1, 2, 720, 480, 27.027}, {2, 4, 1280, 720, 74.481},
    {3, 16, 1920, 1080, 0},    {4, 19, 1280, 720, 0},    {5, 17, 720, 576, 0},
    {6, 5, 1920, 1080, 0},     {7, 3, 720, 480, 27.027}, {8, 18, 720, 576, 0},
};

struct FormatOnPipe {
    FormatCase format;
    bool iga2;
};
void PrintTo(const FormatOnPipe& c, std::ostream* os) { *os << "Id" << c.format.id << (c.iga2 ? "Iga2" : "Iga1"); }

std::vector<FormatOnPipe> FormatsOnPipes() {
    std::vector<FormatOnPipe> cases;
    for (const FormatCase& f : FormatCases)
        for (bool iga2 : {false, true}) cases.push_back({f, iga2});
    return cases;
}

class HdmiFormat : public ::testing::TestWithParam<FormatOnPipe> {};

TEST_P(HdmiFormat, MonitorReceivesTheVicTiming) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const FormatCase& f = GetParam().format;
    const bool iga2 = GetParam().iga2;
    const hdmi_test::VicTiming vic = hdmi_test::Vic(f.vic);
    ASSERT_NE(vic.timing.hActive, 0u) << "edid-decode gave no timing for VIC " << f.vic;
    IntegratedHdmiBoard board;

    board.Show(f.id, RowOf(f.width, f.height), iga2);

    ASSERT_EQ(SupportedDevices & HDMI_BIT, HDMI_BIT);
    const auto received = board.Monitor().Received();
    ASSERT_TRUE(received.has_value()) << "the HDMI monitor stays dark";
    EXPECT_EQ(received->picture.pipe, iga2 ? sim::outputs::IGA2 : sim::outputs::IGA1);
    EXPECT_FALSE(received->dviSignalling);
    sim::display::PipeTiming want = vic.timing;
    if (iga2) {
        want.hSyncStart -= 1;
        want.hSyncEnd -= 1;
    }
    const display_test::EndPeriods& periods = iga2 ? display_test::IGA2_PERIODS : display_test::IGA1_PERIODS;
    EXPECT_EQ(display_test::TimingDifferences(received->picture.timing, want, periods, false), "");
    EXPECT_EQ(received->interlaced, vic.interlaced);
    const double clockMHz = f.clockMHz ? f.clockMHz : vic.clockMHz;
    if (f.clockMHz) {
        EXPECT_NE(f.clockMHz, vic.clockMHz) << "the known clock difference is gone";
    }
    EXPECT_NEAR(received->picture.pixelClockHz, clockMHz * 1e6, clockMHz * 1e6 * 0.012);
    bool listed = false;
    for (const auto& lit : board.Board().Board().Find<sim::scanout::Scanout>()->LitOutputs())
        listed = listed || std::string(lit.output) == "HDMI";
    EXPECT_TRUE(listed);
    // IGA1 of a chip with the MMIO timing block runs the same timing from it.
    // IGA1's CRTC counts horizontal values in characters of 8 pixels.
    if (!iga2) {
        const auto mmio = board.Board().Decode().MmioTiming();
        ASSERT_TRUE(mmio.has_value());
        sim::display::PipeTiming inCharacters = *mmio;
        for (DWORD* h : {&inCharacters.hBlankStart, &inCharacters.hBlankEnd, &inCharacters.hSyncStart,
                         &inCharacters.hSyncEnd})
            *h &= ~7u;
        EXPECT_EQ(display_test::TimingDifferences(board.Board().Decode().CrtcTiming(0), inCharacters,
                                                  display_test::IGA1_PERIODS, false),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HdmiFormat, ::testing::ValuesIn(FormatsOnPipes()),
                         [](const auto& info) {
                             return "Id" + std::to_string(info.param.format.id) + (info.param.iga2 ? "Iga2" : "Iga1");
                         });

// Which desktop modes each format is offered for on a 1920 x 1080 sink.
struct OfferCase {
    const char* name;
    display_test::ChipSetup chip;
    DWORD format;
    DWORD width, height;
    bool offered;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

constexpr display_test::ChipSetup RK80_NO_SCALERS{"RK80NoScalers", CHIP_RK80, 0x110};
constexpr display_test::ChipSetup RK80_NO_INTERLACE{"RK80NoInterlace", CHIP_RK80, 0x200};

const OfferCase OfferCases[] = {
    {"SameSize", RK80_NO_SCALERS, 2, 1280, 720, true},
    {"SmallerNeedsTheUpscaler", RK80_NO_SCALERS, 3, 1024, 768, false},
    {"SmallerWithTheUpscaler", display_test::RK80, 3, 1024, 768, true},
    {"UpToAThirdLargerWithTheDownscaler", {"RK80NoUpscaler", CHIP_RK80, 0x100}, 0, 800, 600, true},
    {"MoreThanAThirdLarger", {"RK80NoUpscaler", CHIP_RK80, 0x100}, 0, 1024, 768, false},
    {"FormatLargerThanTheSink", display_test::RK80, 3, 1920, 1080, true},
    {"InterlacedNeedsItsCapability", RK80_NO_INTERLACE, 6, 1920, 1080, false},
    {"InterlacedCountsTwoFields", display_test::RK80, 6, 1920, 1080, true},
};

class HdmiOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(HdmiOffer, SupportedForTheModesTheFormatCanCarry) {
    const OfferCase& c = GetParam();
    IntegratedHdmiBoard board(HdmiSinkEdid(), c.chip);
    platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", c.format);
    UseMode(RowOf(c.width, c.height));
    DetectOutputDevices(HDMI_BIT);
    SupportedDevices = HDMI_BIT;  // a stale offer from an earlier mode

    SetHdmiInfo();

    EXPECT_EQ((SupportedDevices & HDMI_BIT) != 0, c.offered);
    EXPECT_EQ(HdmiDevices[0].nativeWidth, 1920u);
    EXPECT_EQ(HdmiDevices[0].nativeHeight, 1080u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HdmiOffer, ::testing::ValuesIn(OfferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The data-island BCH parity computed as the remainder of the message times
// x^8 divided by x^8 + x^7 + x^6 + 1, the bits taken least significant first
// (the first bit sent the highest power), the remainder sent highest power
// first, least significant bit first.
BYTE BchParity(const BYTE* bytes, size_t count) {
    std::vector<int> poly;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 8; ++b) poly.push_back((bytes[i] >> b) & 1);
    const size_t n = poly.size();
    poly.resize(n + 8, 0);
    const int g[9] = {1, 1, 1, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < n; ++i)
        if (poly[i])
            for (int j = 0; j < 9; ++j) poly[i + j] ^= g[j];
    BYTE parity = 0;
    for (int i = 0; i < 8; ++i)
        if (poly[n + i]) parity |= static_cast<BYTE>(1 << i);
    return parity;
}

struct AviCase {
    DWORD id;
    BYTE vic;
    bool fourByThree;
};
const AviCase AviCases[] = {{0, 1, true},  {1, 2, true},  {2, 4, false}, {3, 16, false}, {4, 19, false},
                            {5, 17, true}, {6, 5, false}, {7, 3, false}, {8, 18, false}};
void PrintTo(const AviCase& c, std::ostream* os) { *os << "Id" << c.id; }

class HdmiInfoFrames : public ::testing::TestWithParam<AviCase> {};

TEST_P(HdmiInfoFrames, SinkReceivesTheFormatsAviAndTheAudioInfoFrameWithTheirCodes) {
    const AviCase& c = GetParam();
    IntegratedHdmiBoard board;
    board.Show(c.id, RowOf(640, 480), true);

    const std::vector<sim::outputs::InfoFramePacket> packets = board.Monitor().InfoFrames();
    ASSERT_EQ(packets.size(), 2u);
    const sim::outputs::InfoFramePacket& avi = packets[0];
    const sim::outputs::InfoFramePacket& audio = packets[1];
    EXPECT_EQ(avi.select, hdmi_regs::PACKET_AVI);
    EXPECT_EQ(audio.select, hdmi_regs::PACKET_AUDIO);
    EXPECT_EQ(avi.header, (std::array<BYTE, 3>{0x82, 0x02, 0x0D}));
    EXPECT_EQ(audio.header, (std::array<BYTE, 3>{0x84, 0x01, 0x0A}));
    EXPECT_EQ(avi.payload[4], c.vic);
    EXPECT_EQ(avi.payload[2] & 0x30, c.fourByThree ? 0x10 : 0x20);  // picture aspect
    for (const sim::outputs::InfoFramePacket* p : {&avi, &audio}) {
        unsigned sum = 0;
        for (BYTE b : p->header) sum += b;
        for (BYTE b : p->payload) sum += b;
        EXPECT_EQ(sum % 256, 0u);
        EXPECT_EQ(p->headerParity, BchParity(p->header.data(), 3));
        for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(p->subpacketParity[k], BchParity(p->payload.data() + 7 * k, 7));
        EXPECT_TRUE(p->parityOk);
        EXPECT_TRUE(p->checksumOk);
    }
    EXPECT_EQ(audio.payload[0], 0x71);
    if (c.vic == 16) {
        EXPECT_EQ(avi.payload[0], 0xB5);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HdmiInfoFrames, ::testing::ValuesIn(AviCases),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

// The parity of the driver's own routine on bytes of every bit pattern.
TEST(InfoFrameParity, IsTheBchRemainderOfItsBytes) {
    for (unsigned seed = 0; seed < 64; ++seed) {
        BYTE bytes[7];
        for (unsigned i = 0; i < 7; ++i) bytes[i] = static_cast<BYTE>(seed * 37 + i * 101 + (seed >> 2) * i);
        EXPECT_EQ(InfoFrameParity(bytes, 3), BchParity(bytes, 3)) << seed;
        EXPECT_EQ(InfoFrameParity(bytes, 7), BchParity(bytes, 7)) << seed;
    }
}

// The encoder's control words for 1080p and for 640 x 480 with its negative syncs.
TEST(IntegratedHdmiControl, WordsFollowTheFormatsBlankingAndPolarity) {
    IntegratedHdmiBoard board;
    board.Show(3, RowOf(1920, 1080), true);
    EXPECT_EQ(board.Mmio(0xC280), 0x18050002u);
    EXPECT_EQ(board.Mmio(0xC284), 0x50000102u);
    board.Show(0, RowOf(640, 480), true);
    EXPECT_EQ(board.Mmio(0xC280), 0x181F2402u);
    EXPECT_EQ(board.Mmio(0xC284), 0x20000102u);
}

// A sink whose EDID has no CTA-861 extension is a DVI sink: DVI signalling
// and no InfoFrames; the HDMI output itself is not connected.
TEST(IntegratedHdmiDviSink, GetsTheDviModeBitAndNoInfoFrames) {
    IntegratedHdmiBoard board(hdmi_test::DviSinkEdid());
    platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", 0);
    UseMode(RowOf(640, 480));
    DetectOutputDevices(HDMI_BIT);
    EXPECT_EQ(HdmiDevices[0].sinkType, HDMI_SINK_DVI);
    EXPECT_EQ(ConnectedDevices & HDMI_BIT, 0u);

    ConnectedDevices |= HDMI_BIT;  // as an earlier HDMI sink left it
    board.Show(0, RowOf(640, 480), true);

    EXPECT_EQ(board.Mmio(0xC280) & 0x40, 0x40u);
    const auto received = board.Monitor().Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->dviSignalling);
    EXPECT_TRUE(board.Monitor().InfoFrames().empty());
}

// The transmitter in HDMI use: register 0x17 bit 1 for the 16:9 formats, the
// HDMI script, the monitor lit with data islands; disabled it powers down.
class HdmiTransmitterOutput : public ::testing::TestWithParam<DWORD> {};

TEST_P(HdmiTransmitterOutput, EnableRunsTheHdmiScriptAndDisablePowersDown) {
    const DWORD format = GetParam();
    {
        OutputBoard board(display_test::RK70);
        const hdmi_test::TransmitterRig rig = hdmi_test::AttachTransmitter(board.Board(), 0x25, HdmiSinkEdid());
        InitHdmi();
        ASSERT_EQ(HdmiDeviceCount, 1u);
        platform::SetRegistryDword(kDriverKey, u"HDMIModeIndex", format);
        UseMode(RowOf(format == 3 ? 1920 : 640, format == 3 ? 1080 : 480));
        DetectOutputDevices(HDMI_BIT);
        SetHdmiInfo();
        ASSERT_EQ(ConnectedDevices & SupportedDevices & HDMI_BIT, HDMI_BIT);
        EXPECT_EQ(HdmiDevices[0].PortPowerMask, 2u);

        SetActiveOutputDevices(HDMI_BIT);

        EXPECT_EQ(rig.transmitter->Get(0x17) & 0x02, format == 3 ? 0x02 : 0x00);
        EXPECT_EQ(rig.transmitter->Get(0x02), 0x18);
        EXPECT_EQ(rig.transmitter->Get(0x0A), 0x11);
        EXPECT_EQ(rig.transmitter->Get(0xAF), 0x16);
        EXPECT_EQ(rig.transmitter->Get(0x44), 0xF8);
        const auto received = rig.monitor->Received();
        ASSERT_TRUE(received.has_value());
        EXPECT_FALSE(received->dviSignalling);
        EXPECT_EQ(received->picture.timing.hActive, format == 3 ? 1920u : 640u);

        SetActiveOutputDevices(CRT_BIT);

        EXPECT_EQ(rig.transmitter->Get(0x41), 0x50);
        EXPECT_FALSE(rig.monitor->Received().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HdmiTransmitterOutput, ::testing::Values(0u, 3u),
                         [](const auto& info) { return "Id" + std::to_string(info.param); });

// Drive strength of a transmitter's pads per chip (pad group 0x2: CR9B, SR65).
struct DriveCase {
    const char* name;
    display_test::ChipSetup chip;
    BYTE cr9b, sr65;
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
const DriveCase DriveCases[] = {
    {"RK60", display_test::RK60, 0x0C, 0x01},
    {"RK70", display_test::RK70, 0x0F, 0x0D},
    {"RK80", display_test::RK80, 0x0F, 0x0D},
};

class HdmiDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(HdmiDrive, TransmitterPadsGetTheChipsDrive) {
    const DriveCase& c = GetParam();
    OutputBoard board(c.chip);
    hdmi_test::AttachTransmitter(board.Board(), 0x25, HdmiSinkEdid());
    InitHdmi();
    SetHdmiInfo();
    board.Cr().Set(0x9B, 0xF0);
    board.Sr().Set(0x65, 0xF2);

    SetHdmiDriveRegisters(HDMI_BIT);

    EXPECT_EQ(board.Board().CR(0x9B), 0xF0 | c.cr9b);
    EXPECT_EQ(board.Board().SR(0x65), 0xF0 | c.sr65);
}

INSTANTIATE_TEST_SUITE_P(Chips, HdmiDrive, ::testing::ValuesIn(DriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A mask that names no HDMI record does nothing.
TEST(HdmiWithoutRecord, OperationsOfAMaskWithoutARecordDoNothing) {
    OutputBoard board(display_test::RK80);
    board.Board().Mmio().Log().Clear();
    for (void (*op)(DWORD) : {DetectHdmi, EnableHdmi, DisableHdmi, SaveHdmiMonitorName, StartIntegratedHdmi,
                              WriteInfoFrames, StartHdmiAudio, SetHdmiDriveRegisters})
        op(HDMI_BIT);
    SetHdmiMode(HDMI_BIT, 1);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
    EXPECT_EQ(HdmiAudioThread, nullptr);
}

}  // namespace
}  // namespace output_test
