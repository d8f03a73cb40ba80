// The DisplayPort records and their PHY start-up, sink detection through the
// output manager, and the native size of a sink.
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

#include "driver/display/mode_table.h"
#include "driver/display/tests/dp_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_fixture.h"
#include "driver/display/tests/output_board.h"
#include "platform/debug.h"

namespace dp_test {
namespace {

using edid_fixture::EdidImage;

// What a test plugs into a port.
enum class Plugged { Nothing, Sink, SinkWithSilentDpcd, HotPlugOnly, HotPlugState00, HotPlugState11 };

void Attach(sim::outputs::DpPort& port, Plugged what) {
    switch (what) {
        case Plugged::Nothing: break;
        case Plugged::Sink: port.Plug(); break;
        case Plugged::SinkWithSilentDpcd: port.Plug().SetDpcdAnswering(false); break;
        case Plugged::HotPlugOnly: port.SetHotPlugState(0x1); break;
        case Plugged::HotPlugState00: port.Plug(); port.SetHotPlugState(0x0); break;
        case Plugged::HotPlugState11: port.Plug(); port.SetHotPlugState(0x3); break;
    }
}

struct DetectCase {
    const char* name;
    Plugged dp1, dp2;
    DWORD connected;  // ConnectedDevices & 0x2020
};
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class DpDetection : public ::testing::TestWithParam<DetectCase> {};

// Exactly the ports whose hot-plug shows a sink that answers its DPCD are
// connected; each port asks for its own number of capability bytes, and a
// port whose hot-plug shows none is not asked at all.
TEST_P(DpDetection, ConnectsExactlyThePortsWithAnAnsweringSink) {
    DpBoard board;
    Attach(board.Port(0), GetParam().dp1);
    Attach(board.Port(1), GetParam().dp2);
    ConnectedDevices = 0x2021;  // stale bits of an earlier detection, and CRT1's
    board.ClearLogs();

    DetectOutputDevices(AllInstances(DP_BIT));

    EXPECT_EQ(ConnectedDevices & 0x2020, GetParam().connected);
    EXPECT_EQ(ConnectedDevices & 0x1, 0x1u);
    EXPECT_EQ(DpDevices[0].SinkPresent, GetParam().connected & DP1 ? 1u : 0u);
    EXPECT_EQ(DpDevices[1].SinkPresent, GetParam().connected & DP2 ? 1u : 0u);
    // Each sink found has its port's plug event acknowledged; with none found
    // the events are left for the poll.
    const DWORD events = board.Board().Mmio().Peek(0x1280);
    if (GetParam().connected & DP1) {
        EXPECT_EQ(events & 0x800, 0u);
    }
    if (GetParam().connected & DP2) {
        EXPECT_EQ(events & 0x2000, 0u);
    }
    if (!GetParam().connected) {
        EXPECT_TRUE(board.Board().Mmio().Log().At(0x1280).empty());
    }
    const bool dp1Asked = GetParam().dp1 != Plugged::Nothing;
    const bool dp2Asked = GetParam().dp2 != Plugged::Nothing;
    for (unsigned port : {0u, 1u}) {
        SCOPED_TRACE(port == 0 ? "Dp1" : "Dp2");
        const auto log = board.Port(port).Log();
        if (!(port == 0 ? dp1Asked : dp2Asked)) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].request, 9u);
        EXPECT_EQ(log[0].address, 0u);
        EXPECT_EQ(log[0].count, port == 0 ? 12u : 11u);
    }
}

const DetectCase DETECT_CASES[] = {
    {"NoSinks", Plugged::Nothing, Plugged::Nothing, 0},
    {"Dp1Only", Plugged::Sink, Plugged::Nothing, DP1},
    {"Dp2Only", Plugged::Nothing, Plugged::Sink, DP2},
    {"Both", Plugged::Sink, Plugged::Sink, DP1 | DP2},
    {"Dp1DpcdSilent", Plugged::SinkWithSilentDpcd, Plugged::Sink, DP2},
    {"Dp2DpcdSilent", Plugged::Sink, Plugged::SinkWithSilentDpcd, DP1},
    {"HotPlugWithoutSinks", Plugged::HotPlugOnly, Plugged::HotPlugOnly, 0},
    // Port 2 sees a sink in every hot-plug state but 10b.
    {"Dp2HotPlug00", Plugged::Nothing, Plugged::HotPlugState00, DP2},
    {"Dp2HotPlug11", Plugged::Nothing, Plugged::HotPlugState11, DP2},
};
INSTANTIATE_TEST_SUITE_P(Cases, DpDetection, ::testing::ValuesIn(DETECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Port 1 senses a sink on bit 30 alone: state 00b is no sink there.
TEST(DpDetectionLevel, Dp1WithoutBit30IsNotAsked) {
    DpBoard board;
    board.Port(0).Plug();
    board.Port(0).SetHotPlugState(0x0);
    board.ClearLogs();
    DetectDp();
    EXPECT_EQ(DpDevices[0].SinkPresent, 0u);
    EXPECT_TRUE(board.Port(0).Log().empty());
}

// The PHY start-up as the port's registers see it: every write with the delay
// count reached before it, in order; the last delay closes the sequence.
struct PhyWrite {
    DWORD offset;
    DWORD value;
    unsigned long long delaysBefore;
    bool operator==(const PhyWrite&) const = default;
};
void PrintTo(const PhyWrite& w, std::ostream* os) {
    *os << std::hex << "0x" << w.offset << " = 0x" << w.value << std::dec << " after " << w.delaysBefore;
}

class PhyRecorder {
public:
    PhyRecorder(DpBoard& board, DWORD start) : board_(board) {
        for (DWORD offset : {0xC618u, 0xC640u, 0xC738u, 0xC740u, 0xC744u, 0xC748u, 0xC74Cu}) {
            for (DWORD at : {offset, offset + 0x80}) {
                board.Board().Mmio().AddRegister({.name = "PHY", .offset = at, .reset = start, .write = [this, at](DWORD, DWORD now) {
                    writes_.push_back({at, now, board_.Delays()});
                }});
            }
        }
    }
    const std::vector<PhyWrite>& Writes() const { return writes_; }

private:
    DpBoard& board_;
    std::vector<PhyWrite> writes_;
};

TEST(DpPhyInit, RecordsStartBothPortsAtTheDriversLinkRate) {
    DpBoard board(display_test::RK80, false);
    PhyRecorder phy(board, 0);

    InitDp();

    const std::vector<PhyWrite> expected = {
        // Dp1: 6,750 delay writes
        {0xC740, 0x00029E19, 0}, {0xC748, 0x4000, 375}, {0xC748, 0x8000, 1875}, {0xC740, 0x00029E1F, 3375},
        {0xC744, 0x00FFFF00, 3750}, {0xC640, 0x1, 5250}, {0xC740, 0x06029E1F, 5625}, {0xC748, 0x8001, 6000},
        {0xC738, 0x2A000000, 6750}, {0xC618, 0x1, 6750},
        // Dp2: 3,000 more
        {0xC7C0, 0x1, 6750}, {0xC7CC, 0xF1099E01, 6750}, {0xC7C8, 0x10000000, 6750}, {0xC7C8, 0x20000000, 8250},
        {0xC7CC, 0xF1099E01, 9750}, {0xC7C0, 0x0000AA01, 9750}, {0xC7C4, 0x000F0000, 9750}, {0xC6C0, 0x1, 9750},
        {0xC7B8, 0x2A000000, 9750}, {0xC698, 0x1, 9750},
    };
    EXPECT_EQ(phy.Writes(), expected);
    EXPECT_EQ(board.Delays(), 9750u);

    ASSERT_EQ(DpDeviceCount, 2u);
    const std::tuple<BYTE, DWORD> records[] = {{DP_KIND_DP1, 0x10}, {DP_KIND_DP2, 0x20}};
    for (DWORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DpDevices[i].kind, std::get<0>(records[i]));
        EXPECT_EQ(DpDevices[i].PortSourceMask, std::get<1>(records[i]));
        EXPECT_EQ(DpDevices[i].PortPowerMask, 0u);
        EXPECT_EQ(DpDevices[i].LinkRate, 2u);
        EXPECT_EQ(DpDevices[i].LaneCount, 4u);
        EXPECT_EQ(DpDevices[i].LinkTrained, 0u);
        EXPECT_EQ(DpDevices[i].transferUnit, 0u);
    }
}

// At 1.62 Gb/s, over registers that read all ones: the masked steps keep
// what they must.
TEST(DpPhyInit, LowRateSequencesKeepTheBitsOutsideTheirFields) {
    DpBoard board(display_test::RK80, false);
    PhyRecorder phy(board, 0xFFFFFFFF);

    DpPhyInit(DP_KIND_DP1, 1);
    DpPhyInit(DP_KIND_DP2, 1);

    const std::vector<PhyWrite> expected = {
        {0xC740, 0xFFFCBEFF, 0}, {0xC748, 0xFFFF7FFF, 375}, {0xC748, 0xFFFFBFFF, 1875}, {0xC740, 0xFFFCBEFF, 3375},
        {0xC744, 0xFFFFFFFF, 3750}, {0xC640, 0xFFFFFFFF, 5250}, {0xC740, 0xFFFCBEFF, 5625}, {0xC748, 0xFFFFBFFF, 6000},
        {0xC738, 0xFFFFFFFF, 6750}, {0xC618, 0xFFFFFFFF, 6750},
        {0xC7C0, 0xFFFFFFFF, 6750}, {0xC7CC, 0xFD7ABEFF, 6750}, {0xC7C8, 0xDFFFFFFF, 6750}, {0xC7C8, 0xEFFFFFFF, 8250},
        {0xC7CC, 0xFD7ABEFF, 9750}, {0xC7C0, 0xFFF0AAFF, 9750}, {0xC7C4, 0xFFFFFFFF, 9750}, {0xC6C0, 0xFFFFFFFF, 9750},
        {0xC7B8, 0xFFFFFFFF, 9750}, {0xC698, 0xFFFFFFFF, 9750},
    };
    EXPECT_EQ(phy.Writes(), expected);
}

// Chips without the transmitters: no record, no register touched, and every
// operation with a DP mask does nothing.
class DpWithoutTransmitters : public ::testing::TestWithParam<display_test::ChipSetup> {};

TEST_P(DpWithoutTransmitters, HaveNoRecordAndEveryOperationDoesNothing) {
    DpBoard board(GetParam());
    EXPECT_EQ(DpDeviceCount, 0u);
    for (DWORD mask : {0x20u, 0x2000u, 0x2020u, 0xFFFFFFFFu, 0u}) EXPECT_EQ(DpIndexOfMask(mask), -1) << mask;
    board.ClearLogs();
    ConnectedDevices = 0;

    DetectDp();
    GetDpNativeSizes();
    BYTE signature[6] = {};
    EXPECT_EQ(DpReadEdidSignature(0, signature), 0u);
    MonitorInfo info{};
    info.kind = EDID_KIND_1X;
    info.blockSize = 128;
    BYTE image[128] = {};
    EXPECT_EQ(DpReadEdid(0, &info, image, sizeof image), 0u);
    EXPECT_FALSE(DpLinkIsTrained(0x20));

    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
    EXPECT_EQ(board.Delays(), 0u);
    EXPECT_EQ(ConnectedDevices, 0u);
}

INSTANTIATE_TEST_SUITE_P(Chips, DpWithoutTransmitters,
                         ::testing::Values(display_test::RK70, display_test::ChipSetup{"RK80WithoutDp", CHIP_RK80, 0x400}),
                         [](const auto& info) { return std::string(info.param.name); });

// A detection through the manager, then the native sizes.
class DpNativeSize : public ::testing::Test {
protected:
    void Detect() {
        DetectOutputDevices(AllInstances(DP_BIT));
        GetDpNativeSizes();
    }
    static bool HasNode(DWORD mask) {
        for (const MonitorModes* m = MonitorModeList; m; m = m->next)
            if (m->deviceMask == mask) return true;
        return false;
    }
    DpBoard board_;
};

TEST_F(DpNativeSize, WidthAndHeightAreEachTheLargestListed) {
    EdidImage edid;
    edid.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    edid.Set(38, {0xA9, 0x40});  // 1600 x 1200 at 60 Hz
    board_.Port(1).Plug(edid.Bytes());

    Detect();

    EXPECT_EQ(DpDevices[1].nativeWidth, 1920u);
    EXPECT_EQ(DpDevices[1].nativeHeight, 1200u);
    EXPECT_EQ(DpDevices[1].nativeCode, ResolutionToCode(1920, 1200));
    EXPECT_TRUE(HasNode(DP2));
}

TEST_F(DpNativeSize, Edid2SinkGivesTheSizeAt0x76) {
    std::vector<BYTE> edid2(256, 0);
    edid2[0] = 0x20;
    edid2[0x76] = 0x00;  // 1280
    edid2[0x77] = 0x05;
    edid2[0x78] = 0x00;  // 1024
    edid2[0x79] = 0x04;
    board_.Port(0).Plug({}, edid2);

    Detect();

    EXPECT_EQ(DpDevices[0].nativeWidth, 1280u);
    EXPECT_EQ(DpDevices[0].nativeHeight, 1024u);
    EXPECT_EQ(DpDevices[0].nativeCode, ResolutionToCode(1280, 1024));
    EXPECT_FALSE(HasNode(DP1));  // no EDID 1.x to take timings from
}

TEST_F(DpNativeSize, SinkThatNacksEveryI2cReadHasNoSizeAndNoMonitor) {
    EdidImage edid;
    edid.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    board_.Port(0).Plug(edid.Bytes()).SetI2cAnswering(false);

    Detect();

    EXPECT_EQ(ConnectedDevices & DP1, DP1);  // its DPCD answers
    EXPECT_EQ(DpDevices[0].nativeWidth, 0u);
    EXPECT_EQ(DpDevices[0].nativeHeight, 0u);
    EXPECT_EQ(DpDevices[0].monitor.kind, 0u);
    EXPECT_FALSE(HasNode(DP1));
}

// An image whose sum is off is read and used all the same, with one line.
TEST_F(DpNativeSize, ChecksumErrorIsPrintedAndTheImageUsed) {
    EdidImage edid;
    edid.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    edid.Bytes()[127] ^= 0x5A;
    board_.Port(0).Plug(edid.Bytes());
    platform::ClearDebugLog();

    Detect();

    const auto log = platform::DebugLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "EDID check sum error at DP port!!!"), 1);
    EXPECT_EQ(DpDevices[0].nativeWidth, 1920u);
    EXPECT_TRUE(HasNode(DP1));
}

// The whole driver started on RK80 without a driver key, a monitor on Dp2.
TEST(DpStartUp, DriverFindsTheSinkAndItsMonitorWithTheLinkLimitsSet) {
    output_test::DriverBoard driver(CHIP_RK80);
    auto* ports = driver.Board().Find<sim::outputs::DisplayPorts>();
    ASSERT_NE(ports, nullptr);
    ports->Port(1).Plug(edid_corpus::Read(output_test::CorpusFile("d-00002d99eefd.bin")));

    ASSERT_NE(driver.Start(), nullptr);

    ASSERT_EQ(DpDeviceCount, 2u);
    EXPECT_EQ(DpDevices[1].LinkRate, 2u);
    EXPECT_EQ(DpDevices[1].LaneCount, 4u);
    EXPECT_EQ(ConnectedDevices & 0x2020, DP2);
    EXPECT_STREQ(DpDevices[1].monitor.name, "K3-2");
    bool node = false;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) node |= m->deviceMask == DP2;
    EXPECT_TRUE(node);
    EXPECT_GE(driver.Board().Ports().WriteCount(DELAY_PORT), 9750u);
}

}  // namespace
}  // namespace dp_test
