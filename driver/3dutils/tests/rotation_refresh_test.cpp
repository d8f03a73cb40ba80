// Software rotation on RK10 and RK50: a scene drawn on the unrotated primary
// reaches the simulated monitor turned, through the refresh thread and the
// 3D engine, within a bounded wait. And the thread ends when the driver is
// unloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "driver/2d/tests/blt_board.h"
#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/tests/pictures.h"
#include "driver/core/hw_globals.h"
#include "driver/core/rotation_refresh.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/eventually.h"
#include "platform/threads.h"
#include "sim/engine3d/engine3d.h"
#include "sim/scanout/scanout.h"

namespace {

using namespace blt_test;
using blt3d_test::Argb;

struct RefreshCase {
    ChipCase chip;
    ModeRow mode;
    DWORD rotation;
};
void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp rotation " << c.rotation;
}

// Sixteen flat blocks of colours that 16 bpp holds exactly.
uint32_t SceneColour(int x, int y, int w, int h) {
    static constexpr uint32_t palette[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF,
                                           0xFF00FF, 0x000000, 0x840000, 0x008200, 0x000084, 0x848284,
                                           0xFF8200, 0x0082FF, 0x84FF00, 0x4A004A};
    return palette[x * 8 / w + 8 * (y * 2 / h)];
}

DWORD Pack(uint32_t rgb, DWORD bpp) {
    if (bpp == 32) return rgb;
    return (rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31);
}

// Pixels of the monitor that differ from the turned scene. Where the 3D
// engine filters (RK50), block edges blend and may drift by a pixel, so only
// pixels whose 3 x 3 neighbourhood in the turned scene is one colour count.
int Mismatches(const sim::scanout::PipePicture& picture, const Argb& turned) {
    if (picture.width != static_cast<DWORD>(turned.width) || picture.height != static_cast<DWORD>(turned.height))
        return -1;
    int wrong = 0;
    for (int y = 1; y + 1 < turned.height; ++y)
        for (int x = 1; x + 1 < turned.width; ++x) {
            const uint32_t want = turned.At(x, y) & 0xFFFFFF;
            bool flat = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) flat = flat && (turned.At(x + dx, y + dy) & 0xFFFFFF) == want;
            if (!flat) continue;
            const sim::scanout::Rgb got = picture.At(static_cast<DWORD>(x), static_cast<DWORD>(y));
            const uint32_t seen = static_cast<uint32_t>(got.red) << 16 | static_cast<uint32_t>(got.green) << 8 | got.blue;
            if (blt3d_test::Difference(seen, want, 0xFFFFFF) > 4) ++wrong;
        }
    return wrong;
}

class RotationRefreshPicture : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RotationRefreshPicture, SceneAppearsTurnedOnTheMonitor) {
    const RefreshCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    Tamber& device = board.Device();
    ASSERT_EQ(device.HardwareRotation, 0u);
    ASSERT_NE(device.RotationSurface, nullptr);
    GPESurf* primary = device.PrimarySurface();
    const int w = primary->Width(), h = primary->Height();
    BYTE* scene = board.Board().VideoMemory() + device.PrimaryOffset;
    Argb drawn(w, h);
    const int bytes = static_cast<int>(c.mode.bpp / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = SceneColour(x, y, w, h);
            drawn.At(x, y) = rgb;
            const DWORD value = Pack(rgb, c.mode.bpp);
            std::memcpy(scene + y * primary->Stride() + x * bytes, &value, static_cast<size_t>(bytes));
        }
    const Argb turned = blt3d_test::Turn(drawn, c.rotation, false);

    auto* scanout = board.Board().Find<sim::scanout::Scanout>();
    ASSERT_NE(scanout, nullptr);
    int wrong = -1;
    platform::testing::Eventually([&] { return (wrong = Mismatches(scanout->Pipe(0), turned)) == 0; });
    EXPECT_EQ(wrong, 0) << "the monitor never showed the turned scene (-1: picture of another size)";
    // The module's unload would end the thread; the board goes first here.
    StopRotationRefresh();
}

std::vector<RefreshCase> Cases() {
    std::vector<RefreshCase> cases;
    for (ChipCase chip : {RK10, RK50})
        for (ModeRow mode : {Mode640x480x16, Mode640x480x32})
            for (DWORD rotation = 1; rotation < 4; ++rotation) cases.push_back({chip, mode, rotation});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, RotationRefreshPicture, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp_rotation" +
           std::to_string(info.param.rotation);
});

// What a start-up creates lives as long as the module by design; only the
// unload itself is held to the sanitizers.
struct StartUpKeepsItsRecords {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler keep;
#endif
};

// The driver loaded by name with software rotation running, then unloaded:
// the thread ends with the module and draws no more.
TEST(RotationRefreshUnload, UnloadingStopsTheThread) {
    platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", Mode640x480x16.row);
    platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", 1);
    platform::SetRegistryDword(kDriverKey, u"RotationDegree", 1);
    sim::BoardConfig config;
    config.chipId = RK50.id;
    sim::Board board(config);
    board.Install();
    auto* engine = board.Find<sim::engine3d::Engine3D>();
    ASSERT_NE(engine, nullptr);
    {
        [[maybe_unused]] StartUpKeepsItsRecords keep;
        ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 1));
        ASSERT_TRUE(gdi::EnableDevice(0));
        ASSERT_TRUE(gdi::SetDisplayMode(0, 0));
    }
    platform::testing::Eventually([&] { return engine->Draws() >= 2; });
    ASSERT_GE(engine->Draws(), 2u) << "the refresh thread never drew";
    gdi::StopDisplay();
    const unsigned afterUnload = engine->Draws();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // several refresh periods
    EXPECT_EQ(engine->Draws(), afterUnload);
}

}  // namespace
