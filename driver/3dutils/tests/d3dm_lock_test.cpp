// The shared 3D lock the proxy lends: while the outside driver holds it, the
// display driver's own 3D work waits, and runs once it is given back. The
// outside driver keeps the order its callers must keep: command space
// (the manager's lock) before Lock3D, never the other way round, as a
// Blt3D holding the manager's lock waits for Lock3D.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/tests/d3dm_proxy_board.h"
#include "driver/core/hw_globals.h"
#include "sim/engine3d/engine3d.h"

namespace d3dm_test {
namespace {

constexpr DWORD F565 = 4;  // the 3D blit's pixel format code of 5-6-5
constexpr auto WAITING = std::chrono::milliseconds(300);
constexpr auto BOUND = std::chrono::seconds(30);

TEST(ProxyLock, DriverBlt3DWaitsWhileTheOutsideDriverHoldsLock3D) {
    ProxyBoard board(BoardOptions{.chip = RK70, .commandBuffer = true});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(proxy->SharedLock, nullptr);
    ASSERT_EQ(proxy->SharedLock, Blitter3DInstance->lock3D);
    GPESurf* src = board.Surface(proxy, 64, 32, gpe16Bpp);
    GPESurf* dst = board.Surface(proxy, 64, 32, gpe16Bpp);
    ASSERT_TRUE(src && dst);
    sim::engine3d::Engine3D* engine = board.Board().Find<sim::engine3d::Engine3D>();
    ASSERT_NE(engine, nullptr);

    // Command space first, then Lock3D; the run goes, the lock stays.
    DWORD* space = proxy->GetCommandSpace(0);
    ASSERT_NE(space, nullptr);
    proxy->Lock();
    proxy->SubmitCommands(0);

    const unsigned draws = engine->Draws();
    auto blit = std::async(std::launch::async, [&] {
        return Blitter3DInstance->blt3D(&board.Device(), src->OffsetInVideoMemory(), dst->OffsetInVideoMemory(),
                                        static_cast<DWORD>(src->Stride()), static_cast<DWORD>(dst->Stride()), F565,
                                        F565, 64, 32, {0, 0, 64, 32}, {0, 0, 64, 32}, 0, 0, 1, 0);
    });
    EXPECT_EQ(blit.wait_for(WAITING), std::future_status::timeout) << "Blt3D ran under the outside driver's lock";
    EXPECT_EQ(engine->Draws(), draws);

    proxy->Unlock();
    if (blit.wait_for(BOUND) != std::future_status::ready) {
        std::fprintf(stderr, "Blt3D did not run once Lock3D was given back\n");
        std::_Exit(1);
    }
    EXPECT_EQ(blit.get(), 1u);
    EXPECT_GT(engine->Draws(), draws);
}

}  // namespace
}  // namespace d3dm_test
