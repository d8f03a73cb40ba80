// DirectDraw over the driver loaded by name: the runtime finds HALInit among
// the module's exports, and a flip of the primary chain reaches the monitor.
#include <gtest/gtest.h>

#include "driver/core/tests/hal_fixture.h"
#include "platform/gdi/gdi.h"

namespace hal_test {
namespace {

TEST(LoadedDriver, ARuntimeFlipsThePrimaryChainOnTheMonitor) {
    sim::Board board(BoardFor(0x7122));
    board.Install();
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", ROW_800x600x16);
    ASSERT_TRUE(gdi::StartDisplay(u"Orvasta.dll", 1, 0));
    {
        std::unique_ptr<ddraw::Runtime> runtime = ddraw::Runtime::Open(u"Orvasta.dll", DisplayFormat(16));
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->HalInfo().ddCaps.dwNumFourCCCodes, 12u);
        HRESULT result = E_FAIL;
        ASSERT_TRUE(ReturnsWithin([&] { runtime->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, &result); }));

        ddraw::Surface chain;
        ASSERT_EQ(runtime->CreateSurface(PrimaryChainDesc(1), &chain), S_OK);
        const WORD colours[2] = {0xF800, 0x07E0};
        for (size_t i = 0; i < 2; ++i) {
            void* bits = nullptr;
            ASSERT_EQ(runtime->Lock(chain, nullptr, DDLOCK_WAITNOTBUSY, &bits, i), S_OK);
            Fill16(bits, chain.desc.lPitch, 800, 600, colours[i]);
            runtime->Unlock(chain, i);
        }
        const sim::scanout::Rgb shown[2] = {{255, 0, 0}, {0, 255, 0}};
        for (int flip = 1; flip <= 3; ++flip) {
            SCOPED_TRACE(flip);
            ASSERT_EQ(runtime->Flip(&chain, DDFLIP_WAITNOTBUSY), S_OK);
            EXPECT_EQ(runtime->GetFlipStatus(chain, DDGFS_ISFLIPDONE), DDERR_WASSTILLDRAWING);
            ASSERT_TRUE(ReturnsWithin([&] { runtime->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, &result); }));
            EXPECT_EQ(runtime->GetFlipStatus(chain, DDGFS_ISFLIPDONE), S_OK);
            const auto lit = board.Find<sim::scanout::Scanout>()->LitOutputs();
            ASSERT_EQ(lit.size(), 1u);
            EXPECT_TRUE(lit[0].picture.At(400, 300) == shown[flip % 2]);
            EXPECT_TRUE(lit[0].picture.At(799, 599) == shown[flip % 2]);
        }
        // Back on the desktop's own buffer before the surfaces go.
        ASSERT_EQ(runtime->Flip(&chain, DDFLIP_WAITNOTBUSY), S_OK);
    }
    reinterpret_cast<PFN_DrvDisableSurface>(gdi::DriverEntry(INDEX_DrvDisableSurface))(gdi::Device(0));
}

}  // namespace
}  // namespace hal_test
