// The device objects the class library gets, by the number of monitors
// announced and by what the board carries.
#include <gtest/gtest.h>

#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/pci_config.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/gpe/ddi.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "sim/startup/engine_queues.h"

namespace core_test {
namespace {

TEST(DeviceObjects, NoMonitorAnnouncedGivesNoDeviceButGetGPEStillBuildsOne) {
    StartedBoard started(BoardFor(CHIP_RK80), 0);
    EXPECT_EQ(GetDeviceByIndex(0), nullptr);
    EXPECT_EQ(DeviceObjects[0], nullptr);

    // GetGPE takes no index, so the announced count of zero does not hold it back. It builds
    // object 0 on the first call and answers later calls with that same object.
    GPE* device = GetGPE();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device, FirstDevice);
    EXPECT_EQ(GetGPE(), device);
    EXPECT_EQ(FirstDevice->DeviceIndex, 0u);
    EXPECT_NE(MmioBase, nullptr);
}

// Counts the address-space reservations the owner process still holds, which is how the tests see
// whether a failed start or a deleted device left a window reserved.
DWORD Reservations() {
    return static_cast<DWORD>(platform::ReservationsOf(GetProcessId(GetOwnerProcess())));
}

// PipeMode is set only when the driver key exists.
void CreateDriverKey() {
    // Writing a value is what makes the key exist, so this has to run before the board starts.
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", 0);
}

TEST(DeviceObjects, OneMonitorGivesOneObjectOnIGA1) {
    CreateDriverKey();
    StartedBoard started(BoardFor(CHIP_RK50), 1);
    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(FirstDevice, device);
    EXPECT_EQ(device->DeviceIndex, 0u);
    EXPECT_EQ(GetDeviceByIndex(1), nullptr);
    EXPECT_EQ(PipeMode, 2u);
}

TEST(DeviceObjects, TwoMonitorsGiveOneObjectPerPipeAndMonitor123IsObject0) {
    CreateDriverKey();
    StartedBoard started(BoardFor(CHIP_RK60), 2);
    // Hands the driver's lookup to the class library, so the GetGPEPerCard calls below go through
    // the library's own entry instead of calling GetDeviceByIndex directly.
    RegisterGetGPEPerCard(GetDeviceByIndex);
    auto* first = static_cast<Tamber*>(GetGPEPerCard(0));
    auto* second = static_cast<Tamber*>(GetGPEPerCard(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->DeviceIndex, 0u);
    EXPECT_EQ(second->DeviceIndex, 1u);
    EXPECT_EQ(GetGPEPerCard(kGetGPEMonitor), first);
    EXPECT_EQ(PipeMode, 4u);

    // Object 1 shares what object 0 found and did not start the hardware again.
    EXPECT_EQ(second->m_frameBufferPhysical, first->m_frameBufferPhysical);
    EXPECT_EQ(second->m_frameBufferVirtual, first->m_frameBufferVirtual);
    EXPECT_EQ(second->m_usableVideoMemory, first->m_usableVideoMemory);
    EXPECT_EQ(second->m_registerWindow, first->m_registerWindow);
    // Decodes the register log of the start-up of both objects. A count of one per queue means the
    // second object used the engine as it was already set up; a repeated initialisation would give
    // two.
    const sim::EngineQueues queues = sim::DecodeEngineQueues(started.Board().Mmio().Log());
    EXPECT_EQ(queues.queue[0].programmed, 1u);
    EXPECT_EQ(queues.queue[1].programmed, 1u);
}


TEST(DeviceObjects, DeletingObject0GivesBackTheFrameBufferButKeepsTheRegisterWindow) {
    StartedBoard started(BoardFor(CHIP_RK50), 1);
    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    // An RK50 start holds two windows, the registers and the frame buffer. Deleting object 0 must
    // release the second, so the count falls from 2 to 1 while MmioBase stays set.
    EXPECT_EQ(Reservations(), 2u);
    delete static_cast<GPE*>(device);  // as the class library deletes its device
    // The globals must not go on pointing at the deleted object, so both are cleared by hand.
    DeviceObjects[0] = FirstDevice = nullptr;
    EXPECT_EQ(Reservations(), 1u);
    EXPECT_EQ(FrameBufferBase, nullptr);
    EXPECT_NE(MmioBase, nullptr);
}

TEST(DeviceObjects, BoardWithoutDisplayFunctionGivesNoDevice) {
    sim::BoardConfig config = BoardFor(CHIP_RK80);
    config.displayPresent = false;
    StartedBoard started(config);
    EXPECT_EQ(started.Start(), nullptr);
    EXPECT_EQ(DeviceObjects[0], nullptr);
    EXPECT_EQ(FirstDevice, nullptr);
    EXPECT_EQ(Reservations(), 0u);
    // A later request does not try the failed start-up again.
    EXPECT_EQ(GetDeviceByIndex(0), nullptr);
}

// Functions the PCI walk counts but the start-up cannot drive: a sub-class
// 0x80 display controller, or one beyond device 15.
TEST(DeviceObjects, DisplayFunctionTheStartupCannotUseGivesNoDevice) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        sim::BoardConfig config = BoardFor(CHIP_RK50);
        if (variant == 0) config.displaySubClass = 0x80;
        else config.displayAt = {1, 16, 0};
        sim::Board board(config);
        board.Install();
        // The walk finds the function in both variants, while FindGraphicsDevice, with its
        // narrower search, leaves ChipId at 0.
        EXPECT_TRUE(FindGraphicsFunction(0));
        FindGraphicsDevice();
        EXPECT_EQ(ChipId, 0u);
    }
    sim::BoardConfig config = BoardFor(CHIP_RK50);
    config.displayAt = {1, 16, 0};
    StartedBoard started(config);
    EXPECT_EQ(started.Start(), nullptr);
    EXPECT_EQ(Reservations(), 0u);
    EXPECT_EQ(MmioBase, nullptr);
}

TEST(DeviceObjects, PciWalkCountsDisplayFunctionsOfTheChipMakerPerDevice) {
    sim::Board board(BoardFor(CHIP_RK80));
    board.Install();
    board.Pci().Add({2, 0, 0}, 0x8086, 0x1234, 0x030000, 0);  // another maker's display
    board.Pci().Add({1, 0, 1}, 0x1106, 0x7122, 0x030000, 0);  // second function, same device
    // The board's own function and the one at {1, 0, 1} sit on one device and count once, and the
    // 0x8086 function does not count, so index 0 is found and index 1 is not. The function added
    // at {3, 4, 0} is a second device, and its sub-class 0x80 does not keep it from being counted.
    EXPECT_TRUE(FindGraphicsFunction(0));
    EXPECT_FALSE(FindGraphicsFunction(1));
    board.Pci().Add({3, 4, 0}, 0x1106, 0x7122, 0x038000, 0);
    EXPECT_TRUE(FindGraphicsFunction(1));
    EXPECT_FALSE(FindGraphicsFunction(2));
}

}  // namespace
}  // namespace core_test
