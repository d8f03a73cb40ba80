// The driver as the graphics subsystem loads it: by name, through its three
// exports, with the device built at the first device request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/core/tests/startup_fixture.h"
#include "platform/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/module.h"
#include "platform/text.h"

namespace core_test {
namespace {

size_t BannerLines() {
    const auto log = platform::DebugLog();
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Orvasta.DLL  Version ", 0) == 0;
    }));
}

// The graphics subsystem never unloads its display driver, and the driver keeps
// what its start-up made for as long as it is loaded: the cases leave it loaded.
TEST(LoadedDriver, ExportsOnlyItsEntryPoints) {
    HMODULE module = LoadLibrary(u"Orvasta.dll");
    ASSERT_NE(module, nullptr);
    for (const char16_t* name : {u"DisplayInit", u"DrvEnableDriver", u"HALInit"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << platform::Narrow(name);
    for (const char16_t* name : {u"GetGPE", u"GetColorMasks", u"GPEEnableDriver", u"RegisterGetGPEPerCard"})
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << platform::Narrow(name);
    FreeLibrary(module);
}

TEST(LoadedDriver, StartsTheChipAtTheFirstDeviceRequestAndPrintsItsBanner) {
    sim::Board board(BoardFor(0x3371));
    board.Install();
    ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 1));
    EXPECT_EQ(BannerLines(), 1u);
    // Nothing of the chip is touched before the class library asks for a device.
    EXPECT_EQ(board.Mmio().Log().Size(), 0u);

    ASSERT_TRUE(gdi::EnableDevice(0));
    // SR2C := 0xFE went out; the first CRT detection probes port 0x2C
    // afterwards and releases its lines, so the value it holds now is the bus's.
    const auto sr2c = board.Mmio().Log().At(0x83C4);
    EXPECT_TRUE(std::any_of(sr2c.begin(), sr2c.end(),
                            [](const sim::RegisterWrite& w) { return w.width == 2 && w.value == 0xFE2C; }));
    EXPECT_EQ(board.SR(0x10), 0x01);
    EXPECT_GT(board.Mmio().Log().Size(), 0u);
}

TEST(LoadedDriver, TwoMonitorsGiveTwoDevices) {
    sim::Board board(BoardFor(0x7122));
    board.Install();
    ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 2));
    ASSERT_TRUE(gdi::EnableDevice(0));
    ASSERT_TRUE(gdi::EnableDevice(1));
    EXPECT_NE(gdi::Device(0), gdi::Device(1));
}

TEST(LoadedDriver, BoardWithoutTheChipGivesNoDevice) {
    sim::BoardConfig config = BoardFor(0x7122);
    config.displayPresent = false;
    sim::Board board(config);
    board.Install();
    ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 1));
    EXPECT_FALSE(gdi::EnableDevice(0));
}

TEST(LoadedDriver, BannerIsPrintedOnEveryEnable) {
    HMODULE module = LoadLibrary(u"Orvasta.dll");
    ASSERT_NE(module, nullptr);
    using EnableDriver = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*, PENGCALLBACKS);
    auto enable = reinterpret_cast<EnableDriver>(GetProcAddress(module, u"DrvEnableDriver"));
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA data{};
    EXPECT_TRUE(enable(DDI_DRIVER_VERSION, sizeof(data), &data, nullptr));
    EXPECT_TRUE(enable(DDI_DRIVER_VERSION, sizeof(data), &data, nullptr));
    EXPECT_EQ(BannerLines(), 2u);
    // The class library's answer is passed back unchanged.
    EXPECT_FALSE(enable(DDI_DRIVER_VERSION, 0, &data, nullptr));
    FreeLibrary(module);
}

}  // namespace
}  // namespace core_test
