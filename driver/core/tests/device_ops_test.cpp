// Tamber's device operations as the simulated chip sees them: busy and
// vertical blank, the video-memory getters, the DAC palette and power.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/cursor_plane.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"
#include "sim/display/display_decode.h"

namespace core_test {
namespace {

class DeviceOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes googletest skip the test body, so the tests can use the
        // device without checking it.
        device = board.Start(ROW_640x480x8);
        ASSERT_NE(device, nullptr);
    }

    ModeSetBoard board{BoardFor(0x7122)};
    Tamber* device = nullptr;
};

struct BusyCase {
    const char* name;
    DWORD activeDevices;
    DWORD primaryOnIga1;
    bool primaryStatus;    // MMIO 0x204 bit 1
    bool secondaryStatus;  // CR61 bit 5
    int busy;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

// With one active output only the pipe that primaryOnIga1 selects is looked at, so a pending
// status on the other pipe reads as idle. With CRT and LCD both active, either pipe makes the
// device busy: TwoOutputsSecondPipe has the primary on IGA1, yet the CR61 status alone gives 1.
const BusyCase BusyCases[] = {
    {"Iga1Flipping", CRT_BIT, 1, true, false, 1},
    {"Iga1IgnoresOtherPipe", CRT_BIT, 1, false, true, 0},
    {"Iga2Flipping", CRT_BIT, 0, false, true, 1},
    {"Iga2IgnoresOtherPipe", CRT_BIT, 0, true, false, 0},
    {"TwoOutputsFirstPipe", CRT_BIT | LCD_BIT, 1, true, false, 1},
    {"TwoOutputsSecondPipe", CRT_BIT | LCD_BIT, 1, false, true, 1},
    {"Idle", CRT_BIT, 1, false, false, 0},
};

class BusyStatus : public DeviceOpsTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyStatus, ReadsThePipesThatShowTheDesktop) {
    const BusyCase& c = GetParam();
    // The routing globals are overwritten after the mode set, so each case tests just the status
    // reads and needs no second mode set.
    ActiveDevices = c.activeDevices;
    PrimaryOnIGA1 = c.primaryOnIga1;
    if (c.primaryStatus) board.Board().Display().HoldFlipPending(1);
    if (c.secondaryStatus) board.Board().Find<sim::display::DisplayDecode>()->HoldSecondaryBusy(1);
    EXPECT_EQ(device->IsBusy(), c.busy);
}

INSTANTIATE_TEST_SUITE_P(Device, BusyStatus, ::testing::ValuesIn(BusyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceOpsTest, WaitForNotBusyReturnsOnceTheEngineIsIdle) {
    sim::EngineStatus& engine = board.Board().Engine();
    engine.HoldBusy(0x1 | 0x10, 25);
    const unsigned before = engine.Reads();
    device->WaitForNotBusy();
    // The engine is held busy for 25 reads, so the wait needs those 25 and one more that finds it
    // idle: 26 at least.
    EXPECT_GE(engine.Reads() - before, 26u);
    EXPECT_EQ(EngineBusyBits(), 0u);
}

TEST_F(DeviceOpsTest, InVBlankAlternatesStartingInBlank) {
    std::vector<int> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(device->InVBlank());
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(DeviceOpsTest, VideoMemoryGettersGiveTheFrameBufferAndTheHeapSize) {
    ULONG physical = 0, size = 0;
    device->GetPhysicalVideoMemory(&physical, &size);
    EXPECT_EQ(physical, board.Board().FrameBufferPhysical());
    EXPECT_EQ(size, UsableVideoMemory);
    ULONG_PTR virtualBase = 0;
    device->GetVirtualVideoMemory(&virtualBase, &size);
    EXPECT_EQ(virtualBase, reinterpret_cast<ULONG_PTR>(FrameBufferBase));
    EXPECT_EQ(size, UsableVideoMemory);
    EXPECT_LT(UsableVideoMemory, board.Board().Config().videoMemory);
}

TEST_F(DeviceOpsTest, SetPaletteLoadsTheDacWithSixBitsPerColour) {
    const PALETTEENTRY entries[3] = {{0xFF, 0x80, 0x03, 0}, {0x04, 0xFC, 0x7F, 0}, {0x12, 0x34, 0x56, 0}};
    ASSERT_EQ(device->SetPalette(entries, 254, 2), S_OK);
    // Each 8-bit level loses its two low bits: 0xFF becomes 0x3F, 0x80 becomes 0x20 and 0x03
    // becomes 0. Start 254 with count 2 ends exactly at entry 255, the last one allowed.
    EXPECT_EQ(board.Board().Palette(0, 254), (sim::PaletteEntry{0x3F, 0x20, 0x00}));
    EXPECT_EQ(board.Board().Palette(0, 255), (sim::PaletteEntry{0x01, 0x3F, 0x1F}));

    // Ranges past the last entry and a missing source change nothing.
    ASSERT_EQ(device->SetPalette(entries, 254, 3), E_INVALIDARG);
    ASSERT_EQ(device->SetPalette(nullptr, 0, 1), E_INVALIDARG);
    // The refused range 254 to 256 is dropped as a whole: entry 254 keeps the colour of the first
    // call although it lies inside the palette.
    EXPECT_EQ(board.Board().Palette(0, 254), (sim::PaletteEntry{0x3F, 0x20, 0x00}));
    EXPECT_EQ(board.Board().Palette(0, 0), (sim::PaletteEntry{}));
}

// The pointer's planes are put back from what power-off found: the hardware
// cursor on its pipe at its 1024-aligned image, icon 1 keyed, icon 2 left off.
TEST_F(DeviceOpsTest, PowerCycleRestoresTheEnabledPointerPlanes) {
    // These two values are the pointer registers' state at power-off. They are expected back in
    // 0x2D8 and 0x2D4, and also in 0x2FC and 0x2F8, which the test has not set to them.
    sim::RegisterWindow& mmio = board.Board().Mmio();
    mmio.Poke(0x2D8, 0x00030004);
    mmio.Poke(0x2D4, 0x01000080);

    // A one-block surface first puts the image off the 1024-byte grid.
    GPESurf* spacer = nullptr;
    ASSERT_EQ(device->AllocSurface(&spacer, 1, 1, gpe8Bpp, GPE_REQUIRE_VIDEO_MEMORY), S_OK);
    std::unique_ptr<GPESurf> ownedSpacer(spacer);
    GPESurf* image = nullptr;
    ASSERT_EQ(device->AllocSurface(&image, 64, 64, gpe16Bpp, GPE_REQUIRE_VIDEO_MEMORY), S_OK);
    ASSERT_NE(image->OffsetInVideoMemory() % 1024, 0u) << "the test wants an unaligned image";
    // Rounds up to the next multiple of 1024: an offset of 1040 gives 2048. The image must start
    // there, inside its surface, since the offset itself is off the grid.
    const DWORD imageStart = (image->OffsetInVideoMemory() + 1023) & ~1023u;
    // The plane record owns its surface: the outputs' power-on chooses the
    // planes again and may give it back.
    delete CursorPlanes[0]->surface;
    CursorPlanes[0]->enabled = 1;
    CursorPlanes[0]->pipe = 2;
    CursorPlanes[0]->surface = image;
    CursorPlanes[1]->enabled = 1;

    device->PowerHandler(TRUE);
    // Zeroed between power-off and power-on, so a value read back from one of these registers
    // below was written by the power-on and is not left over.
    for (const DWORD offset : {0x2D0u, 0x2D4u, 0x2D8u, 0x2F0u, 0x2F8u, 0x2FCu, 0x260u}) mmio.Poke(offset, 0);
    platform::ClearDebugLog();
    device->PowerHandler(FALSE);

    EXPECT_EQ(board.Board().MmioLatch(0x2D8), 0x00030004u);
    EXPECT_EQ(board.Board().MmioLatch(0x2D4), 0x01000080u);
    EXPECT_EQ(board.Board().MmioLatch(0x2D0), imageStart | 0x80000001u);
    EXPECT_EQ(board.Board().MmioLatch(0x2FC), 0x00030004u);
    EXPECT_EQ(board.Board().MmioLatch(0x2F8), 0x01000080u);
    EXPECT_EQ(board.Board().MmioLatch(0x2EC), 0x808080u);
    EXPECT_EQ(board.Board().MmioLatch(0x120C), 0x8000FFFFu);
    EXPECT_EQ(board.Board().MmioLatch(0x2F0), 0x86000001u);
    // Icon 2 was not enabled before power-off, so its control word has to stay at the zero poked
    // above.
    EXPECT_EQ(board.Board().MmioLatch(0x260), 0u);

    const auto log = platform::DebugLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Tamber: PowerHanlder:0,on"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Tamber: PowerHandler_Overlay:0, off"), 1);
}

}  // namespace
}  // namespace core_test
