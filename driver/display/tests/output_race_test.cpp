// Output switches on one thread against detection and poll passes on another,
// and the integrated HDMI's audio clock thread beside both: they
// read-modify-write the same pad, routing, port, CRFD and encoder registers
// and talk on the same I2C buses. Under the display-engine lock no update of
// one is lost to another, every I2C transaction arrives whole, the audio clock
// values are those of the format on the pipe, and the outputs end as the last
// switch set them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/display/display_lock.h"
#include "driver/display/output_poll.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"
#include "platform/ddk.h"
#include "platform/testing/eventually.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/register_race_watch.h"
#include "platform/threads.h"

namespace output_test {
namespace {

constexpr BYTE TE10_ADDRESS = 0x40;

// Every register pair the TE10's second DAC is ever written with.
const std::set<std::pair<BYTE, BYTE>> Te10Script = {
    {0x6E, 0x00}, {0x72, 0x00}, {0x00, 0x03}, {0x02, 0xA0}, {0x0E, 0x38},
    {0x1C, 0x20}, {0x1E, 0x40}, {0x0E, 0x3F}, {0x1D, 0x00}, {0x1D, 0x80},
};

// The bus's transfers make whole transactions: each EEPROM read is the
// pointer write followed by the read of what the EEPROM holds there, and
// each TE10 transfer is one of its script's register writes.
std::string BrokenTransactions(const sim::i2c::I2CBus& bus, const std::vector<BYTE>& edid) {
    const std::vector<sim::i2c::I2CTransfer> transfers = bus.Transfers();
    std::string broken;
    for (size_t i = 0; i < transfers.size(); ++i) {
        const sim::i2c::I2CTransfer& t = transfers[i];
        if (!t.acknowledged) continue;  // an absent address, tried again later
        if (t.address == (TE10_ADDRESS | 1)) {
            broken += " TE10 read";
        } else if (t.address == TE10_ADDRESS) {
            if (t.bytes.size() != 2 || !Te10Script.count({t.bytes[0], t.bytes[1]}))
                broken += " TE10 write of " + std::to_string(t.bytes.size()) + " bytes";
        } else if (t.address == 0xA0) {
            const bool paired = t.bytes.size() == 1 && i + 1 < transfers.size() &&
                                transfers[i + 1].address == 0xA1 && transfers[i + 1].acknowledged;
            if (!paired) {
                broken += " unpaired pointer";
                continue;
            }
            const std::vector<BYTE>& read = transfers[++i].bytes;
            for (size_t k = 0; k < read.size(); ++k)
                if (t.bytes[0] + k < edid.size() && read[k] != edid[t.bytes[0] + k]) {
                    broken += " EDID byte " + std::to_string(t.bytes[0] + k);
                    break;
                }
        } else if (t.address == 0xA1) {
            broken += " read without pointer";
        }
    }
    return broken;
}

// The registers of the output plumbing the two threads share.
std::map<std::string, BYTE> OutputRegisters(sim::Board& board) {
    std::map<std::string, BYTE> regs;
    for (BYTE sr : {BYTE{0x16}, BYTE{0x1E}, BYTE{0x2A}}) regs["SR" + std::to_string(sr)] = board.SR(sr);
    for (BYTE cr : {BYTE{0x36}, BYTE{0x6A}, BYTE{0x91}, BYTE{0x96}, BYTE{0x97}, BYTE{0x99}, BYTE{0x9B}, BYTE{0xD2},
                    BYTE{0xFF}, BYTE{0x33}, BYTE{0x67}, BYTE{0x79}, BYTE{0xA2}, BYTE{0xFD}})
        regs["CR" + std::to_string(cr)] = board.CR(cr);
    return regs;
}

TEST(OutputRace, SwitchesAndDetectionPassesNeverInterleave) {
    DriverBoard board(CHIP_RK80);
    // The encoder registers either thread read-modify-writes.
    auto& watch = board.Board().Attach<sim::outputs::RegisterRaceWatch>(
        board.Board(), std::vector<DWORD>{0xC000, 0xC280, 0xC294, 0xC298, 0xC29C, 0xC404, 0xC414, 0xC424, 0xC4D4,
                                          0xC740, 0xC744, 0xC748, 0xC74C});
    platform::SetClockSpeedup(20);  // the encoder's start-up wait; the audio clock steps every millisecond
    const std::vector<BYTE> analog = edid_corpus::Read(CorpusFile("a-00003389e037.bin"));
    const std::vector<BYTE> digital = edid_corpus::Read(CorpusFile("d-00002d99eefd.bin"));
    board.AttachMonitor(0x26, analog);
    board.AttachMonitor(0x31, analog);  // the monitor on the TE10's DAC
    auto* buses = board.Board().Find<sim::i2c::I2CBuses>();
    auto& te10 = buses->Port(0x31)->Attach<sim::i2c::RegisterDevice>(TE10_ADDRESS);
    sim::i2c::I2CBus& hdmiBus = buses->Controller()->Bus();
    auto* encoder = board.Board().Find<sim::outputs::IntegratedHdmiEncoder>();
    auto& hdmi = board.Board().Attach<sim::outputs::HdmiMonitor>(board.Board(), *encoder, digital);
    encoder->SetAudioFormat(0x0011);  // 48 kHz, 16 bits, 2 channels
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_EQ(HdmiDeviceCount, 1u);
    ASSERT_EQ(HdmiDevices[0].kind, HDMI_KIND_INTEGRATED);

    // CRT2 on the TE10's DAC, LCD1, and the integrated HDMI beside CRT1.
    AddCrt(CRT_KIND_TE10_DAC);
    CrtDevices[1].i2cPort = 0x31;
    CrtDevices[1].i2cAddress = TE10_ADDRESS;
    AddLcd(LCD_KIND_CHIPSET_LVDS, 0x8, 0x8);
    SetCrtInfo();
    ConnectedDevices |= 0x12;
    SupportedDevices |= 0x12;
    ASSERT_EQ(ConnectedDevices & 0x101, 0x101u);
    for (sim::i2c::I2CBus* bus : {buses->Port(0x26), buses->Port(0x31), &hdmiBus}) bus->ClearTransfers();

    // The last request leaves the HDMI off: a poll pass that brought it up
    // from a stale view of the active set would show.
    const std::vector<DWORD> requests = {0x13, 0x103, 0x112, 0x102, 0x11, 0x1, 0x110, 0x3};
    constexpr size_t SWITCHES = 32;
    constexpr size_t PASSES = 24;
    // Each side leaves a little time between its requests, as callers do, so
    // that neither holds the other off for the whole run.
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // Looked at between requests, under the lock: the HDMI's pads are lit
    // exactly while it is active, and the DAC while CRT1 is.
    std::atomic<unsigned> strayHdmi{0}, wrongSwitch{0}, staleClock{0};
    auto hdmiLit = [&] { return hdmi.Received().has_value(); };
    // N and CTS as the encoder holds them, within 1 % of what the pipe's clock
    // gives for 48 kHz: the start uses the format's clock, and the thread's
    // next step the clock of the pipe that now feeds the encoder.
    auto clockValuesFit = [&] {
        const auto values = encoder->ClockValues();
        if (values.empty()) return false;
        const double cts = encoder->TmdsClockHz() * 6144 / (128.0 * 48000);
        return values.back().n == 6144 && std::abs(values.back().cts - cts) <= cts * 0.01;
    };
    std::thread detection([&] {
        for (size_t pass = 0; pass < PASSES; ++pass) {
            if (pass % 8 == 0) DetectOutputDevices(ALL_OUTPUTS);
            hdmi.Plug();  // a plug event for every pass, so each one brings the HDMI up
            OutputPollPass();
            {
                DisplayEngineLock hold;
                if (hdmiLit() != ((ActiveDevices & HDMI_BIT) != 0)) ++strayHdmi;
            }
            pause();
        }
    });
    for (size_t i = 0; i < SWITCHES; ++i) {
        const DWORD request = requests[i % requests.size()];
        SwitchActiveDevices(request);
        {
            DisplayEngineLock hold;
            if (ActiveDevices != request || hdmiLit() != ((request & HDMI_BIT) != 0) ||
                board.Routing().dac.Lit() != ((request & CRT_BIT) != 0))
                ++wrongSwitch;
        }
        if (request & HDMI_BIT) {
            if (!platform::testing::Eventually(clockValuesFit, std::chrono::milliseconds(1))) ++staleClock;
        }
        pause();
    }
    detection.join();
    EXPECT_EQ(strayHdmi, 0u);
    EXPECT_EQ(wrongSwitch, 0u);
    EXPECT_EQ(staleClock, 0u);
    const DWORD last = requests[(SWITCHES - 1) % requests.size()];

    EXPECT_TRUE(watch.LostUpdates().empty()) << watch.LostUpdates().size() << " lost, first "
                                             << watch.LostUpdates().front().file << std::hex << " "
                                             << watch.LostUpdates().front().index;
    EXPECT_GE(watch.ThreadsSeen(), 3u);  // the switches, the passes and the audio clock
    EXPECT_EQ(BrokenTransactions(*buses->Port(0x26), analog), "");
    EXPECT_EQ(BrokenTransactions(*buses->Port(0x31), analog), "");
    EXPECT_EQ(BrokenTransactions(hdmiBus, digital), "");
    EXPECT_STREQ(CrtDevices[0].monitor.name, "SyncMaster");
    EXPECT_STREQ(CrtDevices[1].monitor.name, "SyncMaster");
    EXPECT_STREQ(HdmiDevices[0].monitor.name, "K3-2");

    // The state the race left is what the last request gives on its own.
    EXPECT_EQ(ActiveDevices, last);
    const std::map<std::string, BYTE> raced = OutputRegisters(board.Board());
    const sim::outputs::RoutingState racedRouting = board.Routing();
    const BYTE te10Dac = te10.Get(0x0E);
    SetActiveOutputDevices(last);
    EXPECT_EQ(raced, OutputRegisters(board.Board()));
    EXPECT_EQ(racedRouting.dac.Lit(), board.Routing().dac.Lit());
    EXPECT_EQ(te10Dac, te10.Get(0x0E));
    EXPECT_EQ(HdmiAudioThread, nullptr);
    platform::SetClockSpeedup(1);
}

}  // namespace
}  // namespace output_test
