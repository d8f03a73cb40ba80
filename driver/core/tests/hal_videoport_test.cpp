// DirectDraw's questions about the two capture ports, their creation and
// their signal, asked the way the runtime asks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "driver/core/tests/hal_fixture.h"
#include "platform/ddraw/video_ports.h"
#include "platform/debug.h"
#include "platform/threads.h"
#include "sim/capture/capture_ports.h"

namespace hal_test {
namespace {

// Fills in requests about capture ports, sends them to the driver through ddraw::VideoPorts, and
// compares the answers with fixed tables. VideoPortClient owns the simulated board and the port
// interface built on it; a test checks Ready() first, then creates a port or, for the signal
// queries, makes a bare record with an id. Answer buffers are often filled with a byte pattern
// before the call, so whatever the driver leaves alone still shows it. The signal tests select
// chip RK20 and steer its simulated capture ports, which also count how often their status was
// read.
constexpr WORD RK20 = 0x3157;  // both capture ports

// The connection types in the order DirectDraw is told them.
const GUID ConnectTypes[11] = {
    {0x54F39980, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0x92783220, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0xA07A02E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0xE09C77E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0x1352A560, 0xDA61, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0xFCA326A0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0x332CF160, 0xDA61, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},
    {0xEE301F42, 0xEE2A, 0x4CE0, {0xBA, 0xBB, 0xE3, 0x46, 0x2A, 0x4C, 0x0A, 0x51}},
    {0xE3F153E4, 0x2439, 0x4D23, {0x8C, 0x5E, 0xD5, 0x8D, 0xFE, 0xA2, 0xA1, 0x84}},
    {0x4772F258, 0xBD29, 0x433B, {0xBC, 0xCB, 0xA4, 0xB5, 0xEB, 0x0B, 0xDF, 0x5D}},
    {0x81AAD050, 0x441D, 0x4A1B, {0xBC, 0x18, 0x7B, 0xF8, 0x29, 0xB9, 0x25, 0xB0}},
};

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The connection is always 8 bits wide with no flags, so tests built on this vary the port id and
// the type GUID but not the width.
DDVIDEOPORTDESC PortDesc(DWORD port, const GUID& type) {
    DDVIDEOPORTDESC d{};
    d.dwSize = sizeof d;
    d.dwFieldWidth = 720;
    d.dwFieldHeight = 240;
    d.dwVideoPortID = port;
    d.VideoPortType = {sizeof(DDVIDEOPORTCONNECT), 8, type, 0};
    return d;
}

// Tests compare this with the driver's answer by memcmp over the whole structure, so the three
// masks of all ones are part of the expected answer, not filler.
DDPIXELFORMAT Yuy2() {
    return {32, DDPF_FOURCC, MakeFourCC('Y', 'U', 'Y', '2'), 16, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0};
}

// The board must be declared before ports: members are built in declaration order, and ports takes
// its runtime from the finished board. Destruction runs the other way, so ports goes first.
class VideoPortClient {
public:
    explicit VideoPortClient(HalConfig config = {}) : board(config), ports(board.Runtime()) {}

    bool Ready() const { return board.Ready() && ports.Available(); }
    // A failed creation is recorded but does not end the test, so callers must check the returned
    // pointer for null before using it.
    std::unique_ptr<ddraw::VideoPort> Create(DWORD port) {
        std::unique_ptr<ddraw::VideoPort> made;
        EXPECT_EQ(ports.Create(PortDesc(port, ConnectTypes[5]), &made), S_OK);
        return made;
    }
    // A port record with an id, without asking the driver to create it.
    static ddraw::VideoPort Record(DWORD port) {
        ddraw::VideoPort p;
        p.record.ddvpDesc = PortDesc(port, ConnectTypes[0]);
        return p;
    }

    HalBoard board;
    ddraw::VideoPorts ports;
};

TEST(VideoPortConnectInfo, ANullArrayGetsTheCountAndNothingElse) {
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    DDHAL_GETVPORTCONNECTDATA request;
    // The pattern makes stray writes visible. The copy taken below keeps it, and once the two
    // answer fields are put back from that copy, the whole request must match it byte for byte.
    std::memset(&request, 0xA5, sizeof request);
    request.lpConnect = nullptr;
    DDHAL_GETVPORTCONNECTDATA before = request;
    EXPECT_EQ(client.ports.Table().GetVideoPortConnectInfo(&request), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(request.dwNumEntries, 22u);
    EXPECT_EQ(request.ddRVal, S_OK);
    request.dwNumEntries = before.dwNumEntries;
    request.ddRVal = before.ddRVal;
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << "another field of the request was written";
}

TEST(VideoPortConnectInfo, ListsEveryTypeAtEightBitsThenAtSixteen) {
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    // Port 7 gets the same list as ports 0 and 1: this query does not depend on the id.
    for (DWORD port : {0u, 1u, 7u}) {
        SCOPED_TRACE("port " + std::to_string(port));
        DWORD count = 0;
        ASSERT_EQ(client.ports.GetConnectInfo(port, nullptr, &count), S_OK);
        ASSERT_EQ(count, 22u);
        // One entry more than asked for, which must stay as it was.
        std::vector<DDVIDEOPORTCONNECT> entries(count + 1);
        std::memset(entries.data(), 0x5A, entries.size() * sizeof entries[0]);
        const DDVIDEOPORTCONNECT untouched = entries.back();
        // Here count goes in as the room offered, 22, although the array holds 23 entries. A
        // driver that wrote one too many would hit the spare entry instead of foreign memory.
        ASSERT_EQ(client.ports.GetConnectInfo(port, entries.data(), &count), S_OK);
        EXPECT_EQ(count, 22u);
        for (DWORD i = 0; i < 22; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(entries[i].dwSize, 28u);
            EXPECT_EQ(entries[i].dwPortWidth, i < 11 ? 8u : 16u);
            // The eleven types repeat for the second width: entry 13 is 16 bits wide and carries
            // type 13 % 11 = 2.
            EXPECT_TRUE(SameGuid(entries[i].guidTypeID, ConnectTypes[i % 11]));
            EXPECT_EQ(entries[i].dwFlags, 0xFFu);
        }
        EXPECT_EQ(std::memcmp(&entries.back(), &untouched, sizeof untouched), 0) << "written past the 22 entries";
    }
}

TEST(VideoPortCreation, AcceptsExactlyTheElevenConnectionTypes) {
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    for (const GUID& type : ConnectTypes) EXPECT_EQ(client.ports.CanCreate(PortDesc(0, type)), S_OK);

    // The two altered GUIDs differ from a real type at opposite ends: the last byte goes from 0xB0
    // to 0xB1, and Data1 from 0x54F39980 to 0x54F39981. A comparison that skipped either end would
    // accept one of them.
    GUID nearMiss = ConnectTypes[10];
    nearMiss.Data4[7] ^= 1;
    GUID otherData1 = ConnectTypes[0];
    otherData1.Data1 += 1;
    for (const GUID& type : {GUID{}, nearMiss, otherData1, GUID_VideoPortCallbacks}) {
        // CanCreate and Create must refuse with the same code, and a refused Create must leave the
        // caller's pointer null.
        EXPECT_EQ(client.ports.CanCreate(PortDesc(0, type)), static_cast<HRESULT>(0x88760231));
        std::unique_ptr<ddraw::VideoPort> port;
        EXPECT_EQ(client.ports.Create(PortDesc(0, type), &port), static_cast<HRESULT>(0x88760231));
        EXPECT_EQ(port, nullptr);
    }
}

TEST(VideoPortCreation, WritesSequencerRegister40OnceAndDestroyTouchesNothing) {
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    sim::WriteLog& log = client.board.Board().Mmio().Log();
    // Drops what bringing up the board wrote, so the list compared below holds the writes of
    // Create alone.
    log.Clear();
    auto port = client.Create(0);
    ASSERT_NE(port, nullptr);
    // One 16-bit write of data << 8 | index to the sequencer's index port.
    EXPECT_EQ(log.Entries(), (std::vector<sim::RegisterWrite>{{0x8000 + 0x3C4, 2, 0x1040}}));
    // The same write seen from the register's side: 0x1040 splits into index 0x40 in the low byte
    // and data 0x10 in the high byte.
    EXPECT_EQ(client.board.Board().SR(0x40), 0x10);

    log.Clear();
    // Destroy takes the port by reference; the unique_ptr still owns the object and frees it at
    // the end of the test.
    EXPECT_EQ(client.ports.Destroy(*port), S_OK);
    EXPECT_EQ(log.Size(), 0u);
}

TEST(VideoPortFormats, InputAndOutputAreYuy2Alone) {
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    auto port = client.Create(0);
    ASSERT_NE(port, nullptr);
    const DDPIXELFORMAT want = Yuy2();

    DWORD count = 0;
    EXPECT_EQ(client.ports.GetInputFormats(*port, nullptr, &count), S_OK);
    EXPECT_EQ(count, 1u);
    DDPIXELFORMAT formats[2];
    std::memset(formats, 0x5A, sizeof formats);
    const DDPIXELFORMAT untouched = formats[1];
    // Count is room on the way in and entries written on the way out. Offering two places shows
    // that the driver lowers it to 1 and leaves the second place alone.
    count = 2;
    EXPECT_EQ(client.ports.GetInputFormats(*port, formats, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::memcmp(&formats[0], &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(&formats[1], &untouched, sizeof untouched), 0);

    count = 0;
    EXPECT_EQ(client.ports.GetOutputFormats(*port, want, nullptr, &count), S_OK);
    EXPECT_EQ(count, 1u);
    // Filled again so that the input query's answer cannot pass for this one. The pattern is the
    // same, so the copy in untouched still serves.
    std::memset(formats, 0x5A, sizeof formats);
    count = 2;
    EXPECT_EQ(client.ports.GetOutputFormats(*port, want, formats, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::memcmp(&formats[0], &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(&formats[1], &untouched, sizeof untouched), 0);
}

// One combination of request flags with the answer it must give. In the table caps is 1 when flag
// 4 is set and otherwise 2, while the stretch factors are written when flag 1 or 2 is set.
struct BandwidthCase {
    const char* name;
    DWORD flags;
    DWORD caps;
    DWORD stretch;  // each of the four factors; 0xEEEEEEEE: left as the caller had it
    std::vector<std::string> printed;
};

TEST(VideoPortBandwidth, EachFlagPrintsItsNameAndFillsItsFields) {
    // Must equal four bytes of the 0xEE fill used in the loop, since that is how a factor the
    // driver did not write reads back.
    const DWORD LEFT = 0xEEEEEEEE;
    const std::vector<BandwidthCase> cases = {
        {"none", 0, 2, LEFT, {}},
        {"video port", 1, 2, 1000, {"DDVPB_VIDEOPORT"}},
        {"overlay", 2, 2, 1000, {"DDVPB_OVERLAY"}},
        {"type", 4, 1, LEFT, {"DDVPB_TYPE"}},
        {"all three", 7, 1, 1000, {"DDVPB_TYPE", "DDVPB_VIDEOPORT", "DDVPB_OVERLAY"}},
    };
    VideoPortClient client;
    ASSERT_TRUE(client.Ready());
    auto port = client.Create(0);
    ASSERT_NE(port, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DDVIDEOPORTBANDWIDTH out;
        std::memset(&out, 0xEE, sizeof out);
        // The log outlives a single call, so without this a case would also count the names
        // printed by the cases before it.
        platform::ClearDebugLog();
        EXPECT_EQ(client.ports.GetBandwidth(*port, Yuy2(), 720, 480, c.flags, &out), S_OK);
        EXPECT_EQ(out.dwSize, 24u);
        EXPECT_EQ(out.dwCaps, c.caps);
        EXPECT_EQ(out.dwOverlay, c.stretch);
        EXPECT_EQ(out.dwColorkey, c.stretch);
        EXPECT_EQ(out.dwYInterpolate, c.stretch);
        EXPECT_EQ(out.dwYInterpAndColorkey, c.stretch);
        std::vector<std::string> printed;
        // Lines with other beginnings are ignored, so further debug output from the driver does
        // not disturb the comparison; the order of the matching lines does count.
        for (const std::string& line : platform::DebugLog())
            if (line.rfind("DDVPB_", 0) == 0) printed.push_back(line);
        EXPECT_EQ(printed, c.printed);
    }
}

struct SignalCase {
    const char* name;
    DWORD port;
    bool signal0, signal1;
    DWORD status;
};

// Found by GoogleTest through the argument's namespace, so it must stay in the same one as
// SignalCase.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class VideoSignal : public ::testing::TestWithParam<SignalCase> {};

// The driver watches the field bit of the asked port's status word: a
// signal on the other port must not count.
TEST_P(VideoSignal, PresentAnswersTwoAtTheFirstFieldAbsentOneAfterASecond) {
    const SignalCase& c = GetParam();
    VideoPortClient client({.chip = RK20});
    ASSERT_TRUE(client.Ready());
    auto* capture = client.board.Board().Find<sim::capture::CapturePorts>();
    ASSERT_NE(capture, nullptr);
    capture->SetSignal(0, c.signal0);
    capture->SetSignal(1, c.signal1);
    // An absent signal costs at least 1000 ticks of waiting; the faster clock lets them pass in a
    // fraction of that real time.
    platform::SetClockSpeedup(200);

    ddraw::VideoPort port = VideoPortClient::Record(c.port);
    DWORD status = 0;
    // Two clocks are read: the tick count measures the wait on the platform's clock, the steady
    // clock the real time spent. Unsigned subtraction keeps the tick difference right even if the
    // counter wraps in between.
    const DWORD ticks = GetTickCount();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ports.GetSignalStatus(port, &status), S_OK);
    const DWORD waited = GetTickCount() - ticks;
    EXPECT_EQ(status, c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "waited in real time";
    // With a signal, the number of status reads shows that polling ended at the first change of
    // field. Without one, the proof is the length of the wait.
    if (c.status == DDVPSQ_SIGNALOK) {
        EXPECT_EQ(capture->StatusReads(c.port), sim::capture::CapturePorts::kReadsPerField)
            << "polling went on after the field bit changed";
    } else {
        EXPECT_GE(waited, 1000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, VideoSignal,
    ::testing::Values(SignalCase{"Port0Present", 0, true, false, DDVPSQ_SIGNALOK},
                      SignalCase{"Port0AbsentPort1Present", 0, false, true, DDVPSQ_NOSIGNAL},
                      SignalCase{"Port1Present", 1, false, true, DDVPSQ_SIGNALOK},
                      SignalCase{"Port1AbsentPort0Present", 1, true, false, DDVPSQ_NOSIGNAL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoSignalOtherPorts, AnswerNoSignalWithoutWatching) {
    VideoPortClient client({.chip = RK20});
    ASSERT_TRUE(client.Ready());
    auto* capture = client.board.Board().Find<sim::capture::CapturePorts>();
    ASSERT_NE(capture, nullptr);
    // Both ports carry a signal, so an id wrongly reduced to a real port, such as 0x10 & 1 = 0,
    // would answer that a signal is there.
    capture->SetSignal(0, true);
    capture->SetSignal(1, true);
    for (DWORD id : {2u, 0x10u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        ddraw::VideoPort port = VideoPortClient::Record(id);
        DWORD status = 0;
        const DWORD ticks = GetTickCount();
        EXPECT_EQ(client.ports.GetSignalStatus(port, &status), S_OK);
        EXPECT_EQ(status, DDVPSQ_NOSIGNAL);
        // Half of the 1000 ticks that watching a silent port takes, so a driver that waited before
        // answering fails here.
        EXPECT_LT(GetTickCount() - ticks, 500u);
    }
    EXPECT_EQ(capture->StatusReads(0) + capture->StatusReads(1), 0u);
}

}  // namespace
}  // namespace hal_test
