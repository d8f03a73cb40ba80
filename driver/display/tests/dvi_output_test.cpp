// The DVI output over test-made boards: which transmitters the probe records,
// the receiver sense of each source kind, the native size (EDID 1.x lists,
// EDID 2.0 bytes, a linked HDMI record), the modes the output is offered for,
// the monitor names, and operations with a mask that names no DVI record.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/i2c.h"
#include "driver/core/shrink.h"
#include "driver/display/mode_table.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tests/dvi_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_fixture.h"
#include "driver/display/tests/output_board.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "sim/i2c/i2c_devices.h"

namespace output_test {
namespace {

using dvi_test::SourceCase;
using edid_fixture::EdidImage;

// The sense, name and truncation tests share this file. They need a digital EDID whose byte 126
// names one extension and whose monitor name reads "K3-2", so a replacement must have the same
// properties.
const char* const kDigital = "d-00002d99eefd.bin";

std::vector<BYTE> Edid(const char* name) {
    return edid_corpus::Read(CorpusFile(name));
}

// A digital EDID 1.3 with a 1920 x 1080 detailed timing, a 1600 x 1200
// standard timing and the name "NAME" followed by an empty name descriptor.
std::vector<BYTE> NamedDigitalEdid() {
    EdidImage image;
    // Bit 7 of byte 20 marks a digital input; without it detection does not count the DVI as
    // connected.
    image.Set(20, {0x80});
    // The timing goes in the first descriptor slot. The totals are 1920 + 280 = 2200 by 1080 + 45
    // = 1125, so 148500 kHz gives 60 Hz.
    image.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    // Standard timing coding: (0xA9 + 31) * 8 = 1600 wide, the top bits 01 of 0x40 mean 4:3 and so
    // 1200 lines, and the low bits 0 mean 60 Hz.
    image.Set(38, {0xA9, 0x40});  // 1600 x 1200 at 60 Hz
    image.Descriptor(90, 0xFC, {'N', 'A', 'M', 'E', 0x0A, ' '});
    // 0x0A ends a descriptor's text, so this later name is empty. A reader that simply let the
    // last name descriptor win would lose "NAME".
    image.Descriptor(108, 0xFC, {0x0A, ' ', ' '});
    return image.Bytes();
}

// What the probe must record: a DVI record per transmitter, in probe order.
struct Device {
    BYTE port;
    BYTE address;
    // The one register the simulated device is given and the value put in it. The probe accepts a
    // device by its id, so a value one off stands for some other chip at the same address.
    BYTE idRegister;
    BYTE id;
};
// Serves for DVI and CRT records alike. The defaulted comparison lets a test compare whole
// vectors, so a wrong count or order fails as well as a wrong field.
struct Record {
    BYTE kind, port, address;
    bool operator==(const Record&) const = default;
};
// gtest finds this by the argument's type and uses it in failure messages. The BYTE fields are
// cast to int because a stream would print them as characters.
void PrintTo(const Record& r, std::ostream* os) {
    *os << "{kind " << int(r.kind) << ", port 0x" << std::hex << int(r.port) << ", 0x" << int(r.address) << "}";
}

struct ProbeCase {
    const char* name;
    WORD chip;
    // Written over the board's ChipRevision; of the cases below, only the RK60 ones depend on it.
    DWORD revision;
    // Capability bits ORed into those the chip already has, so a case can add a feature but not
    // take one away.
    DWORD addCaps;
    std::vector<Device> devices;
    std::vector<Record> dvi;
    std::vector<Record> transmitterDacs;  // CRT records after the chipset DAC's, linked in order
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

constexpr Device K1(BYTE port) { return {port, 0x10, 0x02, 0x92}; }
constexpr Device K8(BYTE port) { return {port, 0x70, 0x02, 0x06}; }
// Kind 4 takes its address as a parameter because it can sit at 0xEA or 0xEC, while kinds 1 and 8
// have one address each here.
constexpr Device K4(BYTE port, BYTE address) { return {port, address, 0x4B, 0x17}; }

// Devices are listed out of probe order on purpose. In KindsInProbeOrder they are attached as
// kinds 4, 8, 1 but must be recorded as 1, 8, 4, and at one port 0xEA comes before 0xEC. In
// StopsAtFourRecords both the kind 4 on 0x3D and the RK20's integrated encoder find no room, so
// neither gets a record, and the dropped kind 4 gets no CRT record either.
const ProbeCase ProbeCases[] = {
    {"NothingAnswers", CHIP_RK80, 0, 0, {}, {}, {}},
    {"KindsInProbeOrder", CHIP_RK80, 0, 0, {K4(0x25, 0xEC), K8(0x26), K1(0x3D)},
     {{1, 0x3D, 0x10}, {8, 0x26, 0x70}, {4, 0x25, 0xEC}}, {{4, 0x25, 0xEC}}},
    {"Kind4AtBothAddressesGivesTwoRecordsEach", CHIP_RK70, 0, 0, {K4(0x31, 0xEC), K4(0x31, 0xEA)},
     {{4, 0x31, 0xEA}, {4, 0x31, 0xEC}}, {{4, 0x31, 0xEA}, {4, 0x31, 0xEC}}},
    {"WrongIdIsNoTransmitter", CHIP_RK80, 0, 0, {{0x25, 0x10, 0x02, 0x93}, {0x2C, 0xEA, 0x4B, 0x16}}, {}, {}},
    {"IntegratedTmdsOfRk20On31", CHIP_RK20, 0, 0, {K1(0x25)}, {{1, 0x25, 0x10}, {2, 0x31, 0}}, {}},
    {"IntegratedTmdsOfRk30On3D", CHIP_RK30, 0, 0, {}, {{2, 0x3D, 0}}, {}},
    {"IntegratedTmdsOfRk60Rev12On31", CHIP_RK60, 0x12, 0x2, {}, {{2, 0x31, 0}}, {}},
    {"IntegratedTmdsOfRk60Rev11On3D", CHIP_RK60, 0x11, 0x2, {}, {{2, 0x3D, 0}}, {}},
        // Fifteen probe rows can answer: the records stop at the four a DeviceMask holds.
    {"StopsAtFourRecords", CHIP_RK20, 0, 0, {K1(0x25), K1(0x2C), K8(0x31), K4(0x26, 0xEA), K4(0x3D, 0xEC)},
     {{1, 0x25, 0x10}, {1, 0x2C, 0x10}, {8, 0x31, 0x70}, {4, 0x26, 0xEA}}, {{4, 0x26, 0xEA}}},
};

class DviProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DviProbe, RecordsEachTransmitterThatAnswersWithItsId) {
    const ProbeCase& c = GetParam();
    OutputBoard board({c.name, c.chip});
    // Set after the board is built, so that the case has the last word, and before InitDvi, whose
    // choice of DDC port for the integrated encoder depends on it: revision 0x12 gives 0x31, 0x11
    // gives 0x3D.
    ChipRevision = c.revision;
    ChipCaps |= c.addCaps;
    for (const Device& d : c.devices)
        dvi_test::Bus(board.Board(), d.port).Attach<sim::i2c::RegisterDevice>(d.address).Set(d.idRegister, d.id);
    // Runs before InitDvi so that CRT record 0 is the chipset DAC's; the DAC loop below starts at
    // 1 for that reason.
    InitCrt();

    InitDvi();

    std::vector<Record> dvi;
    for (DWORD i = 0; i < DviDeviceCount; ++i) {
        dvi.push_back({DviDevices[i].kind, DviDevices[i].i2cPort, DviDevices[i].i2cAddress});
        // -1 means no linked HDMI record; a record found by this probe stands on its own.
        EXPECT_EQ(DviDevices[i].linkedHdmi, -1);
    }
    EXPECT_EQ(dvi, c.dvi);
    std::vector<Record> dacs;
    for (DWORD i = 1; i < CrtDeviceCount; ++i) {
        const CrtDeviceInfo& crt = CrtDevices[i];
        dacs.push_back({crt.kind, crt.i2cPort, crt.i2cAddress});
        // An assertion that stops the test, because the next two lines use the link as an index
        // and a negative one would read outside DviDevices.
        ASSERT_GE(crt.linkedRecord, 0);
        // The link must lead to the very transmitter the DAC sits in. With kind 4 at both
        // addresses of one port, only the address tells the two records apart.
        EXPECT_EQ(DviDevices[crt.linkedRecord].i2cAddress, crt.i2cAddress);
        EXPECT_EQ(DviDevices[crt.linkedRecord].i2cPort, crt.i2cPort);
    }
    EXPECT_EQ(dacs, c.transmitterDacs);
}

INSTANTIATE_TEST_SUITE_P(Cases, DviProbe, ::testing::ValuesIn(ProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DviProbe, AFifthTransmitterIsReported) {
    OutputBoard board({"RK80", CHIP_RK80});
    // Five transmitters of one kind on five ports, one more than the four records. A device mask
    // is a DWORD with one byte per instance, so a fifth would have no bit.
    for (BYTE port : {0x25, 0x2C, 0x31, 0x26, 0x3D})
        dvi_test::Bus(board.Board(), port).Attach<sim::i2c::RegisterDevice>(BYTE{0x10}).Set(0x02, 0x92);
    // Cleared just before the probe so that the message searched for below can only come from this
    // InitDvi.
    platform::ClearDebugLog();
    InitDvi();
    EXPECT_EQ(DviDeviceCount, 4u);
    bool reported = false;
    // Matches on part of the line, so the driver may add details around these words, but rewording
    // them breaks the test.
    for (const std::string& line : platform::DebugLog()) reported = reported || line.find("no room for a DVI record") != std::string::npos;
    EXPECT_TRUE(reported);
}

// The sink is present exactly when the source senses a receiver and a digital
// EDID answers; the integrated encoder needs no receiver sense.
struct SenseCase {
    SourceCase source;
    // Whether the source sees a powered receiver at the far end of the link; the monitor's EDID
    // answers over DDC in either case.
    bool receiver;
    bool connected;
};
void PrintTo(const SenseCase& c, std::ostream* os) { *os << c.source.name << (c.receiver ? " receiver" : " none"); }

class DviSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(DviSense, ConnectedWithReceiverAndDigitalEdid) {
    const SenseCase& c = GetParam();
    OutputBoard board({c.source.name, c.source.chip});
    dvi_test::DviRig rig = dvi_test::AttachDvi(board.Board(), c.source, Edid(kDigital));
    // Set after attaching the monitor and before detection, so it is the last word on the
    // receiver. The EDID stays readable, which leaves the receiver sense as the only reason for a
    // "not connected" result.
    rig.source->SetReceiver(c.receiver);
    InitDvi();
    ASSERT_EQ(DviDeviceCount, 1u);
    ConnectedDevices = c.connected ? 0 : DVI_BIT;  // detection must change it either way

    DetectDvi(DVI_BIT);

    EXPECT_EQ((ConnectedDevices & DVI_BIT) != 0, c.connected);
    // The sense leaves the transmitter as it found it.
    if (rig.dac) {
        // Kind 4 is tested first because its rig sets both dac and transmitter, and its register
        // differs from the one checked for kinds 1 and 8. The integrated encoder sets neither
        // pointer, so nothing is checked for it.
        EXPECT_EQ(rig.dac->Get(0x49), 0x01);
    } else if (rig.transmitter) {
        EXPECT_EQ(rig.transmitter->Get(0x08), 0x3A);
    }
}

// Kind 2 has a single row, without a receiver and yet connected: the EDID alone decides there.
INSTANTIATE_TEST_SUITE_P(Cases, DviSense,
                         ::testing::Values(SenseCase{dvi_test::KIND_1, true, true},
                                           SenseCase{dvi_test::KIND_1, false, false},
                                           SenseCase{dvi_test::KIND_8, true, true},
                                           SenseCase{dvi_test::KIND_8, false, false},
                                           SenseCase{dvi_test::KIND_4, true, true},
                                           SenseCase{dvi_test::KIND_4, false, false},
                                           SenseCase{dvi_test::KIND_2, false, true}),
                         [](const auto& info) {
                             return std::string(info.param.source.name) + (info.param.receiver ? "Receiver" : "NoReceiver");
                         });

TEST(DviSense, UnpluggedMonitorIsNotConnectedAndForgotten) {
    OutputBoard board({"RK80", CHIP_RK80});
    dvi_test::DviRig rig = dvi_test::AttachDvi(board.Board(), dvi_test::KIND_1, NamedDigitalEdid());
    InitDvi();
    DetectOutputDevices(DVI_BIT);
    ASSERT_TRUE(ConnectedDevices & DVI_BIT);
    // The first detection must have filled the record; otherwise the checks after unplugging would
    // pass on a record that was empty all along.
    ASSERT_STREQ(DviDevices[0].monitor.name, "NAME");

    rig.monitor->Unplug();
    DetectOutputDevices(DVI_BIT);

    EXPECT_FALSE(ConnectedDevices & DVI_BIT);
    // A monitor kind of 0 means no usable EDID. Clearing the connected bit is not enough: a stale
    // record or mode list would keep describing a monitor that is gone.
    EXPECT_EQ(DviDevices[0].monitor.kind, 0u);
    EXPECT_EQ(MonitorModeList, nullptr);
}

// Native sizes: each of width and height the largest the EDID 1.x lists hold;
// an EDID 2.0 EEPROM's own size; a linked HDMI record's size.
TEST(DviNativeSize, LargestWidthAndHeightNeedNotComeFromOneMode) {
    OutputBoard board({"RK80", CHIP_RK80});
    dvi_test::AttachDvi(board.Board(), dvi_test::KIND_8, NamedDigitalEdid());
    InitDvi();
    DetectOutputDevices(DVI_BIT);

    SetDviInfo();

    // The width comes from the 1920 x 1080 detailed timing and the height from the 1600 x 1200
    // standard timing, giving 1920 x 1200, a size neither of them has.
    EXPECT_EQ(DviDevices[0].nativeWidth, 1920u);
    EXPECT_EQ(DviDevices[0].nativeHeight, 1200u);
    EXPECT_EQ(DviDevices[0].nativeCode, ResolutionToCode(1920, 1200));
    // DviNativeModeRow takes a record index, not a mask, and returns a row of ModeTimingTable. The
    // refresh is checked too, since one size may have rows at several rates.
    EXPECT_EQ(ModeTimingTable[DviNativeModeRow(0)].width, 1920u);
    EXPECT_EQ(ModeTimingTable[DviNativeModeRow(0)].height, 1200u);
    EXPECT_EQ(ModeTimingTable[DviNativeModeRow(0)].refresh, 60u);
}

TEST(DviNativeSize, Edid2EepromGivesItsBytes76To79) {
    OutputBoard board({"RK80", CHIP_RK80});
    std::vector<BYTE> edid2(256, 0);
    // The first byte of an EDID 2.0 holds its version and revision, here 2 and 0.
    edid2[0] = 0x20;
    // The offsets are hexadecimal and the low byte comes first: 1680 = 0x0690 is stored as 90 06,
    // and 1050 = 0x041A as 1A 04.
    edid2[0x76] = 1680 & 0xFF;
    edid2[0x77] = 1680 >> 8;
    edid2[0x78] = 1050 & 0xFF;
    edid2[0x79] = 1050 >> 8;
    dvi_test::AttachDvi(board.Board(), dvi_test::KIND_1, NamedDigitalEdid(), edid2);
    InitDvi();
    DetectOutputDevices(DVI_BIT);
    ASSERT_TRUE(ConnectedDevices & DVI_BIT);

    SetDviInfo();

    // The EDID 1.3 on the same monitor would give 1920 x 1200, so this size shows that the EDID
    // 2.0 takes precedence.
    EXPECT_EQ(DviDevices[0].nativeWidth, 1680u);
    EXPECT_EQ(DviDevices[0].nativeHeight, 1050u);
    EXPECT_EQ(DviDevices[0].nativeCode, ResolutionToCode(1680, 1050));
}

TEST(DviNativeSize, LinkedConnectedHdmiRecordGivesTheSizeAndKeepsTheCode) {
    OutputBoard board({"RK80", CHIP_RK80});
    AddHdmi(HDMI_KIND_INTEGRATED, 0, 0);
    HdmiDevices[0].nativeWidth = 1280;
    HdmiDevices[0].nativeHeight = 720;
    // Links the DVI record to HDMI record 0. Its own size differs from the HDMI one in both
    // directions, so a copied value is easy to tell from a kept one.
    AddDvi(DVI_KIND_INTEGRATED_HDMI, 0, 0, 0);
    DviDevices[0].nativeCode = 11;
    DviDevices[0].nativeWidth = 1024;
    DviDevices[0].nativeHeight = 768;

    UpdateDviNativeSizes();
    EXPECT_EQ(DviDevices[0].nativeWidth, 1024u);  // the HDMI record has no sink

    // The connected bit is all that changes between the two calls, so the new size must come from
    // it.
    ConnectedDevices |= HDMI_BIT;
    UpdateDviNativeSizes();
    EXPECT_EQ(DviDevices[0].nativeWidth, 1280u);
    EXPECT_EQ(DviDevices[0].nativeHeight, 720u);
    // Only the size is copied; the code stays at 11 and is not worked out again for 1280 x 720.
    EXPECT_EQ(DviDevices[0].nativeCode, 11u);
}

// Which modes SetDviInfo offers the output for, on a 1280 x 1024 monitor.
struct OfferCase {
    const char* name;
    WORD chip;
    DWORD width, height;
    // Goes to SmallModeFlag. When set, it rules out even a mode the monitor could show, unless
    // shrink is on.
    DWORD smallMode;
    bool shrink;
    bool offered;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

// The limit with a downscaler is 4/3 of the native size, about 1706 x 1365 for 1280 x 1024: 1600 x
// 1200 fits and 1920 x 1440 does not. The RK60 rows have no downscaler, so there the native size
// is the limit. 720 x 480, 720 x 576 and 848 x 480 are refused although they are smaller than the
// panel, and the last two rows show shrink lifting such refusals.
const OfferCase OfferCases[] = {
    {"SmallerMode", CHIP_RK60, 1024, 768, 0, false, true},
    {"NativeMode", CHIP_RK60, 1280, 1024, 0, false, true},
    {"LargerModeWithoutDownscaler", CHIP_RK60, 1600, 1200, 0, false, false},
    {"Mode720x480", CHIP_RK60, 720, 480, 0, false, false},
    {"Mode720x576", CHIP_RK80, 720, 576, 0, false, false},
    {"Mode848x480", CHIP_RK60, 848, 480, 0, false, false},
    {"SmallModeFlagSet", CHIP_RK60, 800, 600, 1, false, false},
    {"DownscaledWithinFourThirds", CHIP_RK80, 1600, 1200, 0, false, true},
    {"DownscaledPastFourThirds", CHIP_RK80, 1920, 1440, 0, false, false},
    {"Mode720x480ThroughShrink", CHIP_RK60, 720, 480, 0, true, true},
    {"SmallModeThroughShrink", CHIP_RK60, 800, 600, 1, true, true},
};

class DviOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(DviOffer, SupportedForModesTheMonitorShows) {
    const OfferCase& c = GetParam();
    display_test::DisplayBoard board({c.name, c.chip});
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);  // the key exists
    UseShrink = c.shrink ? 1 : 0;
    // The record is added by hand with no probe or monitor, so the native size below is exactly
    // what the offer is judged against.
    AddDvi(DVI_KIND_INTEGRATED_TMDS, 8, 8);
    DviDevices[0].nativeWidth = 1280;
    DviDevices[0].nativeHeight = 1024;
    ModeWidth = c.width;
    ModeHeight = c.height;
    ModeTimingId = ResolutionToCode(c.width, c.height);
    // A size missing from the mode table would have no valid timing id, and the case would then no
    // longer test the rule it is named for.
    ASSERT_NE(ModeTimingId, NO_RESOLUTION_CODE);
    SmallModeFlag = c.smallMode;
    SupportedDevices = c.offered ? 0 : DVI_BIT;  // the set-up must change it either way

    SetDviInfo();

    EXPECT_EQ((SupportedDevices & DVI_BIT) != 0, c.offered);
}

INSTANTIATE_TEST_SUITE_P(Cases, DviOffer, ::testing::ValuesIn(OfferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The port masks a set-up records per chip, port and source kind.
struct MaskCase {
    const char* name;
    WORD chip;
    // Capability bits taken from the chip when the board is built. NeitherOtherPort uses this to
    // turn an RK60, otherwise a chip with a panel port, into one with neither feature.
    DWORD capsRemoved;
    BYTE kind;
    BYTE port;
    DWORD pcieI2cPort, plugSlot;
    // The expected PortPowerMask and PortSourceMask.
    DWORD power, source;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// The 10 in the source column is decimal, bits 8 and 2 together, unlike the 0x10 of the last row.
// On a chip with neither feature, port 0x31 gives 8 and 10 only while the PCIe I2C port and the
// plug slot are both 0; either one being set changes both masks to 1.
const MaskCase MaskCases[] = {
    {"Rk10Port31", CHIP_RK10, 0, 1, 0x31, 0, 0, 1, 1},
    {"Rk10OtherPort", CHIP_RK10, 0, 4, 0x2C, 0, 0, 2, 2},
    {"ChipWithPanelPort", CHIP_RK60, 0, 8, 0x25, 0, 0, 2, 2},
    {"ChipWithIntegratedTmds", CHIP_RK20, 0, 3, 0x31, 0, 0, 2, 2},
    {"NeitherPort25", CHIP_RK50, 0, 1, 0x25, 0, 0, 8, 10},
    {"NeitherPort31FreeSlot", CHIP_RK50, 0, 1, 0x31, 0, 0, 8, 10},
    {"NeitherPort31PcieI2c", CHIP_RK50, 0, 1, 0x31, 1, 0, 1, 1},
    {"NeitherPort31PlugSlot", CHIP_RK50, 0, 1, 0x31, 0, 1, 1, 1},
    {"NeitherOtherPort", CHIP_RK60, 0x6, 4, 0x2C, 0, 0, 1, 1},
    {"IntegratedTmds", CHIP_RK20, 0, 2, 0x31, 0, 0, 8, 8},
    {"IntegratedHdmi", CHIP_RK80, 0, 7, 0, 0, 0, 0, 0x10},
};

class DviPortMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DviPortMasks, FollowTheChipPortAndKind) {
    const MaskCase& c = GetParam();
    display_test::DisplayBoard board({c.name, c.chip, c.capsRemoved});
    PCIEI2CPort = c.pcieI2cPort;
    // Written only when the case sets it, so the other cases run with the value absent from the
    // registry.
    if (c.plugSlot) platform::SetRegistryDword(kDriverKey, u"DVIPlugSlot", c.plugSlot);
    AddDvi(c.kind, 0, 0);
    // Filled in by hand because no probe runs here, and SetDviInfo picks the masks by this port.
    DviDevices[0].i2cPort = c.port;

    SetDviInfo();

    EXPECT_EQ(DviDevices[0].PortPowerMask, c.power);
    EXPECT_EQ(DviDevices[0].PortSourceMask, c.source);
}

INSTANTIATE_TEST_SUITE_P(Cases, DviPortMasks, ::testing::ValuesIn(MaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Returns the stored string, or a marker in brackets that no expected name equals, so a missing
// key and a missing value show up differently in a failure. The size receives the stored length in
// bytes, but stays untouched when the key cannot be opened.
std::u16string NameValue(const char16_t* valueName, DWORD* size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, 0, &key) != ERROR_SUCCESS) return u"(no key)";
    // Zeroed and larger than the 28 bytes expected, so the text ends properly even if the stored
    // value has no terminator.
    WCHAR text[32] = {};
    DWORD type = 0;
    *size = sizeof(text);
    // The size goes in as the buffer's capacity and comes back as the bytes stored, which is why
    // it is reset to 64 before each query.
    const LONG result = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return u"(none)";
    EXPECT_EQ(type, REG_SZ);
    return text;
}

// Detection stores each DVI monitor's name: a name followed by an empty name
// descriptor is kept, a monitor without a name is "UnKnown"; 28 bytes each.
TEST(DviMonitorName, StoredPerInstanceAfterDetection) {
    OutputBoard board({"RK80", CHIP_RK80});
    std::vector<BYTE> nameless = Edid(kDigital);
    // Visits the four 18-byte descriptors at 54, 72, 90 and 108. A display descriptor starts with
    // two zero bytes and has its tag in byte 3; changing tag 0xFC (name) to 0x10 (dummy) leaves
    // the monitor without a name.
    for (size_t d = 54; d + 18 <= 126; d += 18)
        if (nameless[d] == 0 && nameless[d + 1] == 0 && nameless[d + 3] == 0xFC) nameless[d + 3] = 0x10;
    // The kind 1 transmitter becomes record 0 and the kind 8 on port 0x2C record 1, following the
    // probe order, so the named monitor belongs to MonitorNameDvi and the nameless one to
    // MonitorNameDvi2.
    dvi_test::AttachDvi(board.Board(), dvi_test::KIND_1, NamedDigitalEdid());
    dvi_test::AttachDvi(board.Board(), {"Kind8", 8, CHIP_RK80, 0x2C, 0x70, 0x2}, nameless);
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);  // the key exists
    InitDvi();
    ASSERT_EQ(DviDeviceCount, 2u);

    // The second DVI instance has the same bit one byte higher, so the two together are 0x0808.
    DetectOutputDevices(DVI_BIT | DVI_BIT << 8);

    ASSERT_EQ(ConnectedDevices & 0x0808, 0x0808u);
    DWORD size = 0;
    EXPECT_EQ(NameValue(u"MonitorNameDvi", &size), u"NAME");
    // 28 bytes are 14 UTF-16 units, the 13 characters a name may have and a terminator. The size
    // is fixed, so the 4 letters of "NAME" take as much as a full name.
    EXPECT_EQ(size, 28u);
    EXPECT_EQ(NameValue(u"MonitorNameDvi2", &size), u"UnKnown");
    EXPECT_EQ(size, 28u);
}

// The CRT shares the name rule: the same EDID on an analog monitor.
TEST(CrtMonitorName, NameBeforeAnEmptyNameDescriptorIsKept) {
    OutputBoard board({"RK80", CHIP_RK80});
    std::vector<BYTE> analog = NamedDigitalEdid();
    // Clears bit 7, which makes the input analog.
    analog[20] = 0x0E;
    // Byte 127 is the checksum that brings the block's sum to 0 modulo 256. Byte 20 fell by 0x80 -
    // 0x0E = 0x72, so the checksum rises by the same amount, and the cast wraps it to a byte.
    analog[127] = static_cast<BYTE>(analog[127] + 0x80 - 0x0E);
    board.Board().Attach<sim::outputs::CrtMonitor>(board.Board(), 0x26, analog);
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);
    InitCrt();

    DetectOutputDevices(CRT_BIT);

    DWORD size = 0;
    EXPECT_EQ(NameValue(u"MonitorNameCrt", &size), u"NAME");
}

// A monitor whose EEPROM holds less than its EDID names: what is missing reads
// 0xFF, the driver reads no further than the image the EDID names, and the bus
// stays usable. With the base block alone the monitor is read and shown; with
// the header alone there is no EDID to use, so the output cannot be chosen.
struct TruncatedCase {
    const char* name;
    // How much of the EDID the EEPROM keeps: 128 is the whole base block, 8 only the fixed header.
    size_t bytes;
    bool usable;
};
void PrintTo(const TruncatedCase& c, std::ostream* os) { *os << c.name; }

class DviTruncatedEdid : public ::testing::TestWithParam<TruncatedCase> {};

TEST_P(DviTruncatedEdid, ReadWithinTheImageAndChosenOnlyWithAnEdid) {
    const TruncatedCase& c = GetParam();
    std::vector<BYTE> edid = Edid(kDigital);
    // With one extension the EDID names an image of 256 bytes, so both cases leave the EEPROM
    // short of it. Without the extension, the 128-byte case would not be truncated at all.
    ASSERT_EQ(edid[126], 1);  // names one extension
    edid.resize(c.bytes);
    OutputBoard board({"RK80", CHIP_RK80});
    dvi_test::AttachDvi(board.Board(), dvi_test::KIND_1, edid);
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);
    // Gives the fallback its CRT record; the last check expects the CRT when the DVI cannot be
    // used.
    InitCrt();
    InitDvi();
    // A small standard mode, so that the monitor's size is no reason to refuse the DVI and only
    // the missing EDID can be.
    ModeWidth = 640;
    ModeHeight = 480;
    ModeTimingId = ResolutionToCode(640, 480);

    DetectOutputDevices(DVI_BIT);
    SetDviInfo();

    EXPECT_EQ(DviDevices[0].monitor.kind != 0, c.usable);
    EXPECT_EQ((SupportedDevices & DVI_BIT) != 0, c.usable);
    if (c.usable) {
        EXPECT_STREQ(DviDevices[0].monitor.name, "K3-2");
    }
    // Reads the transmitter's id register on the bus that carried the short EDID read. The right
    // id shows that the read ended properly and did not leave the bus held.
    EXPECT_EQ(I2CReadByte(dvi_test::KIND_1.port, dvi_test::KIND_1.address, 0x02), 0x92);
    SetActiveOutputDevices(DVI_BIT);
    // Asking for an unsupported DVI must not leave the machine without a display: the CRT becomes
    // active instead.
    EXPECT_EQ(ActiveDevices, c.usable ? DVI_BIT : CRT_BIT);
}

INSTANTIATE_TEST_SUITE_P(Cases, DviTruncatedEdid,
                         ::testing::Values(TruncatedCase{"BaseBlockOnly", 128, true},
                                           TruncatedCase{"HeaderOnly", 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every operation that takes a mask does nothing for a mask that names no DVI
// record: no register, I2C or registry access, and no record read out of range.
struct NoRecordCase {
    const char* name;
    // A plain function pointer, so an operation can join the list only if it takes the mask alone
    // and returns nothing.
    void (*operation)(DWORD);
};
void PrintTo(const NoRecordCase& c, std::ostream* os) { *os << c.name; }

class DviWithoutRecord : public ::testing::TestWithParam<NoRecordCase> {};

TEST_P(DviWithoutRecord, DoesNothing) {
    OutputBoard board({"RK80", CHIP_RK80});
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 0);
    // One valid record exists, so an operation that wrongly fell back to record 0 would have a
    // real transmitter to touch and would be caught.
    AddDvi(1, 2, 2);
    DviDevices[0].i2cPort = 0x31;
    DviDevices[0].i2cAddress = 0x10;
    auto& transmitter = dvi_test::Bus(board.Board(), 0x31).Attach<sim::i2c::RegisterDevice>(BYTE{0x10});
    // Both logs are cleared after the set-up, whose own registry write and any register access
    // would otherwise count against the operation.
    board.Board().Mmio().Log().Clear();
    platform::ClearRegistryWriteLog();

    // No device, a device of another type, and the second and fourth DVI instances, which have a
    // valid bit but no record behind it. All four run before the checks, so a failure does not say
    // which mask caused it.
    for (DWORD mask : {DWORD{0}, CRT_BIT, DVI_BIT << 8, DVI_BIT << 24}) GetParam().operation(mask);

    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
    EXPECT_TRUE(transmitter.Accesses().empty());
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, DviWithoutRecord,
                         ::testing::Values(NoRecordCase{"SetDviMode", SetDviMode},
                                           NoRecordCase{"SetDviDriveRegisters", SetDviDriveRegisters},
                                           NoRecordCase{"EnableDvi", EnableDvi},
                                           NoRecordCase{"DisableDvi", DisableDvi},
                                           NoRecordCase{"SaveDviMonitorName", SaveDviMonitorName},
                                           NoRecordCase{"DetectDvi", DetectDvi}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DviWithoutRecord, NativeRowOfAMissingRecordIsRowZero) {
    AddDvi(1, 2, 2);
    DviDevices[0].nativeCode = ResolutionToCode(1280, 1024);
    // Row 0 is also the answer for a missing record, so this record needs a size whose row is not
    // 0 for the next checks to mean anything.
    EXPECT_NE(DviNativeModeRow(0), 0);
    EXPECT_EQ(DviNativeModeRow(1), 0);
    // A CRT mask names no DVI record. If its index is negative, the cast turns it into a very
    // large DWORD, which must be turned away just like the index 1 above.
    EXPECT_EQ(DviNativeModeRow(static_cast<DWORD>(DviIndexOfMask(CRT_BIT))), 0);
}

}  // namespace
}  // namespace output_test
