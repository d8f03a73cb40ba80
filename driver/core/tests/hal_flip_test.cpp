// Locks and primary flips as an application's DirectDraw makes them: what it
// writes through a lock is what the monitor shows, each flip reaches the
// screen at the next vertical blank, and a busy display refuses what must
// wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/tests/hal_fixture.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"
#include "platform/testing/eventually.h"
#include "platform/threads.h"

namespace hal_test {
namespace {

using sim::scanout::Rgb;

constexpr WORD RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F, WHITE = 0xFFFF;
constexpr Rgb RED_RGB{255, 0, 0}, GREEN_RGB{0, 255, 0}, BLUE_RGB{0, 0, 255}, WHITE_RGB{255, 255, 255};

bool Logged(const std::string& text) {
    const std::vector<std::string> log = platform::DebugLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string Text(const Rgb& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Lets the flip pending after the mode set's start-address writes reach the
// screen, as it does long before an application's first call.
void Settle(HalBoard& board) {
    board.RunToBlank(0);
    board.RunToBlank(1);
}

void FillRecord(HalBoard& board, const ddraw::Surface& s, size_t record, WORD colour) {
    void* bits = nullptr;
    ASSERT_EQ(board.Runtime().Lock(s, nullptr, DDLOCK_WAITNOTBUSY, &bits, record), S_OK);
    const GPESurf* surf = DDGPESurf::GetDDGPESurf(s.records[record].get());
    Fill16(bits, surf->Stride(), surf->ScreenWidth(), surf->ScreenHeight(), colour);
    board.Runtime().Unlock(s, record);
}

TEST(PrimaryLock, WhatIsWrittenThroughTheLockIsWhatTheMonitorShows) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    Settle(board);
    ddraw::Surface primary;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(0), &primary), S_OK);
    FillRecord(board, primary, 0, BLUE);
    const RECT area{100, 50, 140, 80};
    void* bits = nullptr;
    ASSERT_EQ(board.Runtime().Lock(primary, &area, 0, &bits), S_OK);
    // The pointer is the rectangle's top left pixel: the caller writes from there.
    Fill16(bits, primary.desc.lPitch, 40, 30, RED);
    board.Runtime().Unlock(primary);

    const sim::scanout::PipePicture picture = board.Picture(0);
    ASSERT_TRUE(picture.running);
    struct Probe {
        DWORD x, y;
        Rgb want;
    };
    for (const Probe& p : {Probe{0, 0, BLUE_RGB}, {639, 479, BLUE_RGB}, {100, 50, RED_RGB}, {139, 79, RED_RGB},
                           {99, 50, BLUE_RGB}, {140, 79, BLUE_RGB}, {100, 80, BLUE_RGB}, {120, 49, BLUE_RGB}})
        EXPECT_EQ(Text(picture.At(p.x, p.y)), Text(p.want)) << "(" << p.x << ", " << p.y << ")";
}

TEST(PrimaryLock, PendingFlipRefusesALockUnlessAskedToWait) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    Settle(board);
    ddraw::Surface chain;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(1), &chain), S_OK);
    ASSERT_EQ(board.Runtime().Flip(&chain, 0), S_OK);
    ASSERT_TRUE(board.Display().FlipPending(0));
    void* bits = nullptr;
    EXPECT_EQ(board.Runtime().Lock(chain, nullptr, 0, &bits), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(bits, nullptr);

    // Flag 0x8 waits for the engines, not for the display.
    sim::EngineStatus& engine = board.Board().Engine();
    engine.HoldBusy(0x1, 40);
    const unsigned before = engine.Reads();
    EXPECT_EQ(board.Runtime().Lock(chain, nullptr, DDLOCK_WAITNOTBUSY, &bits), S_OK);
    EXPECT_GE(engine.Reads() - before, 41u);
    EXPECT_NE(bits, nullptr);
    board.Runtime().Unlock(chain);

    // A busy engine alone does not refuse a lock.
    board.RunToBlank(0);
    ASSERT_FALSE(board.Display().FlipPending(0));
    engine.HoldBusy(0x1, 1000);
    EXPECT_EQ(board.Runtime().Lock(chain, nullptr, 0, &bits), S_OK);
    board.Runtime().Unlock(chain);
}

TEST(RotatedLock, BackBufferWrittenUnrotatedIsShownTurnedOnceFlippedTo) {
    HalBoard board({.rotation = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    Settle(board);
    ddraw::Surface chain;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(1), &chain), S_OK);
    // The same drawing into the front buffer, whose window the desktop
    // always has, and into the back buffer, which has one only while locked.
    auto draw = [&](size_t record) {
        const DWORD windowsBefore = board.Device().m_directWindowCount;
        void* bits = nullptr;
        ASSERT_EQ(board.Runtime().Lock(chain, nullptr, DDLOCK_WAITNOTBUSY, &bits, record), S_OK);
        const LONG pitch = static_cast<LONG>(DDGPESurf::GetDDGPESurf(chain.records[record].get())->Stride());
        Fill16(bits, pitch, 480, 640, WHITE);
        Fill16(static_cast<BYTE*>(bits) + 20 * pitch + 10 * 2, pitch, 30, 60, RED);
        Fill16(static_cast<BYTE*>(bits) + 500 * pitch + 400 * 2, pitch, 70, 100, GREEN);
        if (record == 0) {
            EXPECT_EQ(board.Device().m_directWindowCount, windowsBefore) << "the primary got a window";
        } else {
            EXPECT_GT(board.Device().m_directWindowCount, windowsBefore) << "no window for the back buffer";
        }
        board.Runtime().Unlock(chain, record);
    };
    draw(0);
    const sim::scanout::PipePicture front = board.Picture(0);
    ASSERT_TRUE(front.running);
    ASSERT_EQ(front.width, 640u);  // the monitor gets the turned picture
    draw(1);
    ASSERT_EQ(board.Runtime().Flip(&chain, DDFLIP_WAIT), S_OK);
    HRESULT result = E_FAIL;
    ASSERT_TRUE(ReturnsWithin([&] { board.Runtime().WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, &result); }));
    const sim::scanout::PipePicture back = board.Picture(0);
    ASSERT_EQ(board.Display().ScannedStart(0), DDGPESurf::GetDDGPESurf(chain.Front())->OffsetInVideoMemory());
    ASSERT_NE(board.Display().ScannedStart(0), board.Device().PrimaryOffset);
    int wrong = 0;
    for (DWORD y = 0; y < front.height && wrong < 5; ++y)
        for (DWORD x = 0; x < front.width && wrong < 5; ++x)
            if (!(back.At(x, y) == front.At(x, y))) {
                ++wrong;
                ADD_FAILURE() << "(" << x << ", " << y << "): " << Text(back.At(x, y)) << ", the primary shows "
                              << Text(front.At(x, y));
            }
}

enum class Pipes { Iga1, Iga2, SplitDual, VirtualScreen };

struct FlipCase {
    const char* name;
    DWORD backBuffers;
    Pipes pipes;
};
void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

const FlipCase FlipCases[] = {
    {"TwoBuffersOnIga1", 1, Pipes::Iga1},         {"ThreeBuffersOnIga1", 2, Pipes::Iga1},
    {"TwoBuffersOnIga2", 1, Pipes::Iga2},         {"ThreeBuffersOnIga2", 2, Pipes::Iga2},
    {"ThreeBuffersSplitDual", 2, Pipes::SplitDual}, {"TwoBuffersVirtualScreen", 1, Pipes::VirtualScreen},
};

class PrimaryFlip : public ::testing::TestWithParam<FlipCase> {
protected:
    void TearDown() override { VirtualScreen = 0; }
};

TEST_P(PrimaryFlip, EachFlipShowsTheNextBufferFromTheNextVerticalBlank) {
    const FlipCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    switch (c.pipes) {
        case Pipes::Iga1: ActiveDevices = CRT_BIT, IGA2Devices = 0, PrimaryOnIGA1 = 1; break;
        case Pipes::Iga2: ActiveDevices = CRT_BIT, IGA2Devices = CRT_BIT, PrimaryOnIGA1 = 0; break;
        case Pipes::SplitDual:
            ActiveDevices = CRT_BIT | LCD_BIT, IGA2Devices = LCD_BIT, PrimaryOnIGA1 = 1, PipeMode = 2;
            break;
        case Pipes::VirtualScreen: ActiveDevices = CRT_BIT, IGA2Devices = 0, PrimaryOnIGA1 = 1, VirtualScreen = 1; break;
    }
    const unsigned desktopPipe = c.pipes == Pipes::Iga2 ? 1 : 0;
    Settle(board);
    ddraw::Surface chain;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(c.backBuffers), &chain), S_OK);
    ASSERT_EQ(chain.records.size(), c.backBuffers + 1);
    const WORD colours[] = {RED, GREEN, BLUE};
    const Rgb shown[] = {RED_RGB, GREEN_RGB, BLUE_RGB};
    std::vector<DWORD> offsets;
    for (size_t i = 0; i < chain.records.size(); ++i) {
        FillRecord(board, chain, i, colours[i]);
        offsets.push_back(DDGPESurf::GetDDGPESurf(chain.records[i].get())->OffsetInVideoMemory());
    }
    // IGA2 shows the right half of a double-width desktop: 640 pixels of 2 bytes on.
    const DWORD iga2Shift = c.pipes == Pipes::VirtualScreen ? 640 * 2 : 0;

    for (size_t flip = 1; flip <= 2 * chain.records.size(); ++flip) {
        SCOPED_TRACE("flip " + std::to_string(flip));
        const size_t next = flip % chain.records.size();
        const DWORD before = board.Display().ScannedStart(desktopPipe);
        ASSERT_EQ(board.Runtime().Flip(&chain, 0), S_OK);
        // Latched, not yet scanned.
        const bool iga1 = c.pipes != Pipes::Iga2;
        const bool iga2 = c.pipes != Pipes::Iga1;
        if (iga1) {
            EXPECT_EQ(board.Display().LatchedStart(0), offsets[next]);
        }
        if (iga2) {
            EXPECT_EQ(board.Display().LatchedStart(1), offsets[next] + iga2Shift);
        }
        EXPECT_EQ(board.Display().ScannedStart(desktopPipe), before);
        EXPECT_EQ(board.Runtime().GetFlipStatus(chain, DDGFS_ISFLIPDONE), DDERR_WASSTILLDRAWING);
        HRESULT result = E_FAIL;
        ASSERT_TRUE(ReturnsWithin([&] { board.Runtime().WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, &result); }));
        EXPECT_EQ(result, S_OK);
        if (c.pipes == Pipes::SplitDual) board.RunToBlank(1);
        if (iga1) {
            EXPECT_EQ(board.Display().ScannedStart(0), offsets[next]);
        }
        if (iga2) {
            EXPECT_EQ(board.Display().ScannedStart(1), offsets[next] + iga2Shift);
        }
        if (c.pipes != Pipes::VirtualScreen) {
            EXPECT_EQ(board.Runtime().GetFlipStatus(chain, DDGFS_ISFLIPDONE), S_OK);
        }
        if (desktopPipe == 0) {
            const sim::scanout::PipePicture picture = board.Picture(0);
            ASSERT_TRUE(picture.running);
            EXPECT_EQ(Text(picture.At(320, 240)), Text(shown[next]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, PrimaryFlip, ::testing::ValuesIn(FlipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimaryFlipBusy, FlipWithoutAWaitFlagWhileAFlipIsPendingIsRefused) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    Settle(board);
    ddraw::Surface chain;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(2), &chain), S_OK);
    const DWORD second = DDGPESurf::GetDDGPESurf(chain.records[2].get())->OffsetInVideoMemory();
    ASSERT_EQ(board.Runtime().Flip(&chain, 0), S_OK);
    const DDRAWI_DDRAWSURFACE_LCL* front = chain.Front();
    platform::ClearDebugLog();
    EXPECT_EQ(board.Runtime().Flip(&chain, 0), DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(Logged("Graphics engine busy"));
    EXPECT_EQ(chain.Front(), front) << "a refused flip moved the chain on";
    // Asked to wait, the flip goes on once the display is idle.
    ASSERT_TRUE(ReturnsWithin([&] { EXPECT_EQ(board.Runtime().Flip(&chain, DDFLIP_WAITNOTBUSY), S_OK); }));
    EXPECT_EQ(board.Display().LatchedStart(0), second);
}

TEST(SoftwareRotatedFlip, WritesNoStartRegisterAndTheRotationThreadShowsTheBuffer) {
    // RK50 turns the desktop with the CPU-driven refresh.
    HalBoard board({.chip = CHIP_RK50, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 0u);
    Settle(board);
    ddraw::Surface chain;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(1), &chain), S_OK);
    FillRecord(board, chain, 1, GREEN);
    const DWORD target = DDGPESurf::GetDDGPESurf(chain.records[1].get())->OffsetInVideoMemory();
    const DWORD block = board.Board().Chip().videoRegisterBlock;
    const size_t startWrites = board.Board().Mmio().Log().Between(block + 0x214, block + 0x218).size();
    const DWORD scanned = board.Display().ScannedStart(0);
    ASSERT_EQ(board.Runtime().Flip(&chain, 0), S_OK);
    EXPECT_EQ(board.Board().Mmio().Log().Between(block + 0x214, block + 0x218).size(), startWrites);
    EXPECT_EQ(RotationSourceOffset, target);
    EXPECT_EQ(board.Display().ScannedStart(0), scanned);
    const bool shown = platform::testing::Eventually([&] {  // the thread runs once a refresh
        return board.Picture(0).At(320, 240) == GREEN_RGB && board.Picture(0).At(5, 5) == GREEN_RGB;
    });
    EXPECT_TRUE(shown) << "the rotation refresh does not show the flipped buffer";
}

}  // namespace
}  // namespace hal_test
