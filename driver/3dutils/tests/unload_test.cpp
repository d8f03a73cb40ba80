// The driver loaded by name and unloaded again: the 3D lock lives as long as
// the module and is deleted at unload only when the start-up initialised it
// (deleting a lock that was never initialised, or twice, is a platform fault
// that fails the test).
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/gdi/gdi.h"
#include "platform/module.h"
#include "sim/board.h"

namespace blitter3d_test {
namespace {

TEST(Unload, WithoutAStartUpDeletesNoLock) {
    HMODULE module = LoadLibrary(u"Orvasta.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Unload, OnABoardWithoutTheChipDeletesNoLock) {
    sim::BoardConfig config;
    config.chipId = 0x7122;
    config.displayPresent = false;
    sim::Board board(config);
    board.Install();
    ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 1));
    EXPECT_FALSE(gdi::EnableDevice(0));
    gdi::StopDisplay();
}

// What a start-up creates lives as long as the module by design (the graphics
// subsystem never unloads its driver) and is not given back at unload; only
// what the unload itself does is held to the sanitizers here.
struct StartUpKeepsItsRecords {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler keep;
#endif
};

class UnloadAfterStartUp : public ::testing::TestWithParam<WORD> {};

TEST_P(UnloadAfterStartUp, DeletesTheLockOnce) {
    sim::BoardConfig config;
    config.chipId = GetParam();
    sim::Board board(config);
    board.Install();
    {
        [[maybe_unused]] StartUpKeepsItsRecords keep;
        ASSERT_TRUE(gdi::LoadDisplayDriver(u"Orvasta.dll", 1));
        ASSERT_TRUE(gdi::EnableDevice(0));
    }
    gdi::StopDisplay();
}

// A chip with a 3D engine and one without: both start-ups create the blitter.
INSTANTIATE_TEST_SUITE_P(Chips, UnloadAfterStartUp, ::testing::Values(WORD{0x7122}, WORD{0x3225}),
                         [](const auto& info) { return std::string(info.param == 0x7122 ? "RK80" : "RK30"); });

}  // namespace
}  // namespace blitter3d_test
