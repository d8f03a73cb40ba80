// What the rest of the driver asks of the output records: which outputs
// exist, the instance and pipe of a mask, where an output's external chip
// sits, and the active set the utility's switch saves.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/i2c.h"
#include "driver/display/tests/output_board.h"

namespace output_test {
namespace {

TEST(DeviceIndexFromMask, FirstByteWithAnOutputBit) {
    EXPECT_EQ(DeviceIndexFromMask(0), 0u);
    EXPECT_EQ(DeviceIndexFromMask(0x40), 0u);  // no kind has bit 0x40
    EXPECT_EQ(DeviceIndexFromMask(0x200), 1u);
    EXPECT_EQ(DeviceIndexFromMask(0x40002000), 1u);
    EXPECT_EQ(DeviceIndexFromMask(0x04000000), 3u);
}

TEST(IGAFromDeviceMask, Iga2WhenTheMaskSharesABitWithIga2Devices) {
    IGA2Devices = ~0x1u;
    EXPECT_EQ(IGAFromDeviceMask(0x1), 1u);
    EXPECT_EQ(IGAFromDeviceMask(0x3), 2u);
    IGA2Devices = 0;
    EXPECT_EQ(IGAFromDeviceMask(ALL_OUTPUTS), 1u);
}

TEST(InitOutputDevices, ChipsetDacIsTheFirstRecord) {
    OutputBoard board(display_test::RK80);  // the probes of the other kinds find nothing
    InitOutputDevices();
    ASSERT_EQ(CrtDeviceCount, 1u);
    EXPECT_EQ(CrtDevices[0].kind, CRT_KIND_CHIPSET_DAC);
    EXPECT_EQ(CrtDevices[0].linkedRecord, -1);
    // A DeviceMask has room for four instances of a kind: no fifth record.
    for (int i = 0; i < 6; ++i) InitCrt();
    EXPECT_EQ(CrtDeviceCount, MAX_OUTPUT_INSTANCES);
}

TEST(PresentDevices, EveryRecordPlusCrt1AndTheEmbeddedTvMark) {
    EXPECT_EQ(PresentDevices(), CRT_BIT);
    AddCrt(0);
    AddCrt(CRT_KIND_TE10_DAC);
    AddLcd(1, 0, 0);
    AddTv(1, 0, 0);
    AddTv(TV_KIND_EMBEDDED, 0, 0);
    AddDvi(1, 0, 0);
    AddHdmi(3, 0, 0);
    AddDp(DP_KIND_DP1, 0, 0);
    AddDp(DP_KIND_DP2, 0, 0);
    EXPECT_EQ(PresentDevices(), 0x1000000u | 0x101 | 0x2 | 0x404 | 0x8 | 0x10 | 0x2020);
}

// The device-level I2C finds an output's chip through its record.
TEST(OutputI2CLocation, AnswersFromTheRecordOfTheKindAndInstance) {
    AddCrt(0);
    AddCrt(CRT_KIND_TE10_DAC);
    CrtDevices[1].i2cPort = 0x2C;
    CrtDevices[1].i2cAddress = 0x40;
    AddHdmi(HDMI_KIND_TRANSMITTER, 0, 0);
    HdmiDevices[0].i2cPort = 0x31;
    HdmiDevices[0].i2cAddress = 0x72;
    BYTE port = 0, address = 0;
    ASSERT_TRUE(OutputI2CLocation(CRT_BIT, 1, &port, &address));
    EXPECT_EQ(port, 0x2C);
    EXPECT_EQ(address, 0x40);
    ASSERT_TRUE(OutputI2CLocation(HDMI_BIT, 0, &port, &address));
    EXPECT_EQ(port, 0x31);
    EXPECT_EQ(address, 0x72);
    EXPECT_FALSE(OutputI2CLocation(HDMI_BIT, 1, &port, &address));
    EXPECT_FALSE(OutputI2CLocation(LCD_BIT, 0, &port, &address));
    EXPECT_FALSE(OutputI2CLocation(0x40, 0, &port, &address));
}

TEST(SwitchActiveDevices, SavesTheActiveSetAsDisplayDevice) {
    OutputBoard board(display_test::RK80);
    platform::SetRegistryDword(kDriverKey, u"DisplayDevice", 0);
    AddCrt(0);
    AddLcd(1, 0x8, 0x8);
    ConnectedDevices = SupportedDevices = 0x3;
    platform::ClearRegistryWriteLog();

    SwitchActiveDevices(0x2 | 0x10);  // the HDMI is not there

    const auto writes = platform::RegistryWriteLog();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].name, u"DisplayDevice");
    EXPECT_EQ(writes[0].type, REG_DWORD);
    DWORD saved = 0;
    ASSERT_EQ(writes[0].data.size(), sizeof(saved));
    std::memcpy(&saved, writes[0].data.data(), sizeof(saved));
    EXPECT_EQ(saved, 0x2u);
}

}  // namespace
}  // namespace output_test
