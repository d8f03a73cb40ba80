// Which output's device a DeviceMask reaches: the walk over the mask's
// instance bytes and kinds, against a table of output records.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>

#include "driver/core/i2c.h"

namespace {

// Records of the board under test: {kind bit, instance} -> {port, address}.
const std::map<std::pair<DWORD, DWORD>, I2CDeviceTarget> kRecords = {
    {{0x02, 0}, {0x25, 0x80}},  // LCD1: LVDS transmitter
    {{0x08, 0}, {0x2C, 0x10}},  // DVI1: TMDS transmitter
    {{0x04, 0}, {0x31, 0x40}},  // TV1: encoder
    {{0x10, 0}, {0x31, 0x72}},  // HDMI1: transmitter
    {{0x01, 0}, {0x26, 0xA0}},  // CRT1
    {{0x01, 1}, {0x3D, 0xA0}},  // CRT2
};

bool Lookup(DWORD kindBit, DWORD instance, BYTE* port, BYTE* address) {
    auto it = kRecords.find({kindBit, instance});
    if (it == kRecords.end()) return false;
    *port = it->second.port;
    *address = it->second.address;
    return true;
}

struct WalkCase {
    const char* name;
    DWORD mask;
    I2CDeviceChoice choice;
    bool found;
    BYTE port, address;
};
void PrintTo(const WalkCase& v, std::ostream* os) {
    *os << v.name;
}

class I2CDeviceWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(I2CDeviceWalkTest, PicksTheOutputTheMaskNames) {
    const WalkCase& c = GetParam();
    I2CDeviceTarget target{0xEE, 0xEE};
    EXPECT_EQ(FindI2CDevice(c.mask, c.choice, Lookup, &target), c.found);
    if (c.found) {
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.address, c.address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, I2CDeviceWalkTest,
    testing::Values(
        // LCD of instance 0 and CRT of instance 1: a read uses the LCD's bus, a write the CRT's.
        WalkCase{"ReadLcd1OverCrt2", 0x102, I2CDeviceChoice::FirstMatch, true, 0x25, 0x80},
        WalkCase{"WriteCrt2OverLcd1", 0x102, I2CDeviceChoice::LastMatch, true, 0x3D, 0xA0},
        // Within one instance: LCD, DVI, TV, HDMI, CRT.
        WalkCase{"ReadDviBeforeTv", 0x0D, I2CDeviceChoice::FirstMatch, true, 0x2C, 0x10},
        WalkCase{"WriteCrtAfterHdmi", 0x1D, I2CDeviceChoice::LastMatch, true, 0x26, 0xA0},
        WalkCase{"ReadTvBeforeHdmi", 0x14, I2CDeviceChoice::FirstMatch, true, 0x31, 0x40},
        // EDID sinks: CRT, DVI, HDMI; the LCD and TV have no EEPROM.
        WalkCase{"EdidCrtBeforeDvi", 0x0B, I2CDeviceChoice::FirstEdidSink, true, 0x26, 0xA0},
        WalkCase{"EdidSkipsLcdAndTv", 0x16, I2CDeviceChoice::FirstEdidSink, true, 0x31, 0x72},
        // A bit whose output has no record names nothing; the walk goes on.
        WalkCase{"BitWithoutRecordSkipped", 0x0800 | 0x0100, I2CDeviceChoice::FirstMatch, true, 0x3D, 0xA0},
        WalkCase{"NoRecordAtAll", 0x2020, I2CDeviceChoice::FirstMatch, false, 0, 0},
        WalkCase{"EmptyMask", 0, I2CDeviceChoice::LastMatch, false, 0, 0}),
    [](const testing::TestParamInfo<WalkCase>& p) { return std::string(p.param.name); });

}  // namespace
