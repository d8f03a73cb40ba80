// The CRT output on the simulated board: which DDC port an analog monitor is
// found on, the monitor-name registry values, the pipe programming of a mode
// on either pipe, and the start-up script of a transmitter's DAC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "driver/display/mode_table.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "sim/i2c/i2c_buses.h"
#include "platform/threads.h"
#include "sim/i2c/i2c_devices.h"

namespace output_test {
namespace {

using display_test::RK50;
using display_test::RK80;

const char* const kAnalog = "a-00003389e037.bin";   // "SyncMaster", 1280x1024 preferred
const char* const kDigital = "d-00002d99eefd.bin";  // digital input bit set

std::vector<BYTE> Edid(const char* name) {
    return edid_corpus::Read(CorpusFile(name));
}

// The analog EDID with its name descriptor turned into a dummy one.
std::vector<BYTE> NamelessAnalogEdid() {
    std::vector<BYTE> edid = Edid(kAnalog);
    for (size_t d = 54; d + 18 <= 126; d += 18)
        if (edid[d] == 0 && edid[d + 1] == 0 && edid[d + 3] == 0xFC) edid[d + 3] = 0x10;
    return edid;
}

struct PortCase {
    const char* name;
    std::vector<std::pair<BYTE, const char*>> monitors;  // DDC port, EDID file
    BYTE port;                                           // 0: none found
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

const PortCase PortCases[] = {
    {"NoMonitor", {}, 0},
    {"FirstPortInListOrderWins", {{0x3D, kAnalog}, {0x26, kAnalog}}, 0x26},
    {"DigitalMonitorIsSkipped", {{0x25, kDigital}, {0x31, kAnalog}}, 0x31},
    {"DigitalMonitorOnlyIsNoCrt", {{0x2C, kDigital}}, 0},
};

class CrtDetection : public ::testing::TestWithParam<PortCase> {};

TEST_P(CrtDetection, RecordsTheFirstPortWithAnAnalogMonitor) {
    const PortCase& c = GetParam();
    OutputBoard board(RK80);
    ASSERT_GT(Edid(kAnalog).size(), 0u);
    ASSERT_TRUE(Edid(kDigital)[20] & 0x80);
    for (const auto& [port, file] : c.monitors) board.Board().Attach<sim::outputs::CrtMonitor>(board.Board(), port, Edid(file));
    InitCrt();
    ConnectedDevices = c.port ? 0 : CRT_BIT;  // the detection must change it either way

    SetCrtInfo();

    EXPECT_EQ(CrtDevices[0].i2cPort, c.port);
    EXPECT_EQ((ConnectedDevices & CRT_BIT) != 0, c.port != 0);
    EXPECT_EQ(SupportedDevices & CRT_BIT, ConnectedDevices & CRT_BIT);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrtDetection, ::testing::ValuesIn(PortCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::u16string NameValue(const std::u16string& valueName, DWORD* size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, 0, &key) != ERROR_SUCCESS) return u"(no key)";
    WCHAR text[32] = {};
    DWORD type = 0;
    *size = sizeof(text);
    const LONG result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return u"(none)";
    EXPECT_EQ(type, REG_SZ);
    return text;
}

// Detection reads each connected CRT's EDID and stores its name: 28 bytes
// of wide text, "UnKnown" without a name, "MonitorNameCrt2" for instance 1.
TEST(CrtMonitorName, StoredPerInstanceAfterDetection) {
    OutputBoard board(RK80);
    board.Board().Attach<sim::outputs::CrtMonitor>(board.Board(), 0x26, NamelessAnalogEdid());
    board.Board().Attach<sim::outputs::CrtMonitor>(board.Board(), 0x31, Edid(kAnalog));
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);  // the key exists
    InitCrt();
    AddCrt(CRT_KIND_TE10_DAC);
    CrtDevices[1].i2cPort = 0x31;
    CrtDevices[1].i2cAddress = 0x40;

    DetectOutputDevices(CRT_BIT);

    EXPECT_EQ(ConnectedDevices & 0x101, 0x101u);
    DWORD size = 0;
    EXPECT_EQ(NameValue(u"MonitorNameCrt", &size), u"UnKnown");
    EXPECT_EQ(size, 28u);
    EXPECT_EQ(NameValue(u"MonitorNameCrt2", &size), u"SyncMaster");
    EXPECT_EQ(size, 28u);
    // Both monitors' timing lists are in the list, tagged with their outputs.
    std::vector<DWORD> masks;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) masks.push_back(m->deviceMask);
    EXPECT_EQ(masks, (std::vector<DWORD>{0x1, 0x100}));
}

TEST(CrtMonitorName, NothingWrittenWithoutTheDriverKey) {
    OutputBoard board(RK80);
    board.Board().Attach<sim::outputs::CrtMonitor>(board.Board(), 0x26, Edid(kAnalog));
    InitCrt();

    DetectOutputDevices(CRT_BIT);

    EXPECT_TRUE(ConnectedDevices & CRT_BIT);
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
}

// A mode programmed for the CRT on each pipe: the chip scans the row's timing
// at its clock, with the pitch and fetch of its width and depth, and the DAC
// takes the pipe the output is on.
struct PipeCase {
    const char* name;
    DWORD row;
    bool onIga2;
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

const PipeCase PipeCases[] = {
    {"Iga1_1024x768_16bpp", 6, false},
    {"Iga1_1280x1024_32bpp", 11, false},
    {"Iga2_800x600_8bpp", 4, true},
    {"Iga2_1600x1200_32bpp", 74, true},
};

class CrtMode : public ::testing::TestWithParam<PipeCase> {};

TEST_P(CrtMode, PipeScansTheRowAndTheDacFollowsIt) {
    const PipeCase& c = GetParam();
    OutputBoard board(RK80);
    const ModeTimingRow& row = ModeTimingTable[c.row];
    DisplayModeNum = c.row;
    ModeTimingId = row.code;
    ModeWidth = row.width;
    ModeHeight = row.height;
    ModeBpp = row.bpp;
    ModeRefresh = row.refresh;
    InitCrt();
    IGA2Devices = c.onIga2 ? CRT_BIT : ~CRT_BIT;

    SetCrtMode(CRT_BIT);
    EnableCrt(CRT_BIT);

    const unsigned pipe = c.onIga2 ? 1 : 0;
    EXPECT_EQ(display_test::TimingDifferences(board.Decode().Timing(pipe), display_test::RowTiming(row),
                                              c.onIga2 ? display_test::IGA2_PERIODS : display_test::IGA1_PERIODS,
                                              false),
              "");
    EXPECT_NEAR(board.Decode().PixelClockHz(pipe), row.pixelClockHz, row.pixelClockHz * 0.012);
    EXPECT_EQ(board.Decode().FetchBytes(pipe), row.width * row.bpp / 8);
    EXPECT_EQ(board.Decode().LineOffsetBytes(pipe), ((row.width + 15) & ~15u) * row.bpp / 8);
    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_TRUE(routing.dac.on);
    EXPECT_EQ(routing.dac.pipe, pipe);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrtMode, ::testing::ValuesIn(PipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Double scan on IGA1 for the smallest modes; the next ordinary mode clears it.
TEST(CrtMode, DoubleScanFollowsTheResolutionCode) {
    OutputBoard board(RK80);
    InitCrt();
    IGA2Devices = ~CRT_BIT;
    auto program = [](DWORD rowIndex) {
        const ModeTimingRow& row = ModeTimingTable[rowIndex];
        DisplayModeNum = rowIndex;
        ModeTimingId = row.code;
        ModeWidth = row.width;
        ModeHeight = row.height;
        ModeBpp = row.bpp;
        SetCrtMode(CRT_BIT);
    };
    ASSERT_EQ(ModeTimingTable[57].code, 0u);  // 320x200
    program(57);
    EXPECT_EQ(board.Board().CR(0x09) & 0x80, 0x80);
    EXPECT_EQ(board.Board().CR(0x33) & 0x08, 0x08);
    EXPECT_EQ(SmallModeFlag, 1u);

    program(1);  // 640x480
    EXPECT_EQ(board.Board().CR(0x09) & 0x80, 0);
    EXPECT_EQ(board.Board().CR(0x33) & 0x08, 0);
    EXPECT_EQ(SmallModeFlag, 0u);
}

// The DAC of a kind-4 transmitter: the clock range picks the analog settings
// (65 MHz counts as high), and the reset pulse repeats until the DAC reports
// ready, at most 20 more times.
struct DacCase {
    const char* name;
    DWORD row;
    bool readyAtOnce;
    BYTE reg33, reg34, reg36;
    size_t pulses;
};
void PrintTo(const DacCase& c, std::ostream* os) { *os << c.name; }

const DacCase DacCases[] = {
    {"LowClockReadyAtOnce", 4, true, 0x08, 0x16, 0x60, 1},     // 40 MHz
    {"SixtyFiveMegahertzIsHigh", 6, true, 0x06, 0x26, 0xA0, 1},
    {"NeverReadyGivesUpAfterTwentyOneResets", 6, false, 0x06, 0x26, 0xA0, 21},
};

class TransmitterDac : public ::testing::TestWithParam<DacCase> {};

TEST_P(TransmitterDac, StartsWithTheClockRangesSettings) {
    const DacCase& c = GetParam();
    OutputBoard board(RK50);
    auto& dac = board.Board().Find<sim::i2c::I2CBuses>()->Port(0x25)->Attach<sim::i2c::RegisterDevice>(BYTE{0xEA});
    dac.Set(0x33, 0xFF);
    dac.Set(0x4D, c.readyAtOnce ? 0x04 : 0x00);
    AddCrt(CRT_KIND_TRANSMITTER_DAC);
    CrtDevices[0].i2cPort = 0x25;
    CrtDevices[0].i2cAddress = 0xEA;
    DisplayModeNum = c.row;
    platform::SetClockSpeedup(1000);  // its 50 and 10 ms waits

    EnableCrt(CRT_BIT);

    EXPECT_EQ(dac.Get(0x33), (0xFF & 0x02) | c.reg33);
    EXPECT_EQ(dac.Get(0x34) & 0x3F, c.reg34);
    EXPECT_EQ(dac.Get(0x36) & 0xF0, c.reg36);
    EXPECT_EQ(dac.Get(0x49) & 0xCF, 0);
    size_t setPulses = 0;
    for (const auto& a : dac.Accesses())
        if (a.write && a.reg == 0x48 && (a.value & 0x08)) ++setPulses;
    EXPECT_EQ(setPulses, c.pulses);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransmitterDac, ::testing::ValuesIn(DacCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The port masks a set-up records per DAC kind, chip and port.
struct MaskCase {
    const char* name;
    WORD chip;
    BYTE kind;
    BYTE port;
    DWORD amr;
    DWORD power, source;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

const MaskCase MaskCases[] = {
    {"ChipsetDac", CHIP_RK80, CRT_KIND_CHIPSET_DAC, 0, 0, 0, 0},
    {"TransmitterRk60", CHIP_RK60, CRT_KIND_TRANSMITTER_DAC, 0x25, 0, 2, 2},
    {"TransmitterRk50", CHIP_RK50, CRT_KIND_TRANSMITTER_DAC, 0x25, 0, 1, 1},
    {"TransmitterRk10KeepsMasks", CHIP_RK10, CRT_KIND_TRANSMITTER_DAC, 0x25, 0, 7, 7},
    {"Te10Rk10Port31", CHIP_RK10, CRT_KIND_TE10_DAC, 0x31, 0, 1, 1},
    {"Te10Rk10OtherPort", CHIP_RK10, CRT_KIND_TE10_DAC, 0x2C, 0, 4, 5},
    {"Te10Rk20Port31Amr0", CHIP_RK20, CRT_KIND_TE10_DAC, 0x31, 0, 1, 1},
    {"Te10Rk30Port31Amr1", CHIP_RK30, CRT_KIND_TE10_DAC, 0x31, 1, 2, 2},
    {"Te10Rk20Port31Amr2KeepsMasks", CHIP_RK20, CRT_KIND_TE10_DAC, 0x31, 2, 7, 7},
    {"Te10Rk20OtherPort", CHIP_RK20, CRT_KIND_TE10_DAC, 0x25, 1, 2, 2},
    {"Te10Rk40Port25", CHIP_RK40, CRT_KIND_TE10_DAC, 0x25, 0, 8, 10},
    {"Te10Rk50OtherPort", CHIP_RK50, CRT_KIND_TE10_DAC, 0x31, 0, 1, 1},
    {"Te10Rk70", CHIP_RK70, CRT_KIND_TE10_DAC, 0x25, 0, 2, 2},
};

class CrtPortMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CrtPortMasks, FollowTheDacKindChipAndPort) {
    const MaskCase& c = GetParam();
    display_test::DisplayBoard board({c.name, c.chip});
    AMRDigitalInterface = c.amr;
    AddCrt(c.kind, 7, 7);
    CrtDevices[0].i2cPort = c.port;

    SetCrtInfo();

    EXPECT_EQ(CrtDevices[0].PortPowerMask, c.power);
    EXPECT_EQ(CrtDevices[0].PortSourceMask, c.source);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrtPortMasks, ::testing::ValuesIn(MaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace output_test
