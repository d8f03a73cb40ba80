// The proxy as an outside Direct3D Mobile driver obtains it: through
// ExtEscape on the display driver loaded by the graphics subsystem, then the
// adapter record read through the object's pointer, each field held against
// what the board itself says.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "driver/3dutils/d3dm_proxy.h"
#include "driver/core/escape.h"
#include "platform/ddk.h"
#include "platform/gdi/gdi.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/scanout/scanout.h"

namespace {

const WCHAR kDriverKey[] = u"Drivers\\Display\\Tamber";

struct AdapterCase {
    const char* name;
    WORD chip;
    DWORD modeRow;
    DWORD rotation;  // RotationDegree
    bool proxyBases;  // the BARs where the record says they are
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class GdiBoard {
public:
    explicit GdiBoard(const AdapterCase& c) {
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", c.modeRow);
        platform::SetRegistryDword(kDriverKey, u"RotationDegree", c.rotation);
        sim::BoardConfig config{.chipId = c.chip};
        if (c.proxyBases) {
            config.registerWindowBase = 0xDD000000;
            config.frameBufferBase = 0xD8000000;
        }
        board_ = std::make_unique<sim::Board>(config);
        board_->Install();
        {
            // What a start-up creates lives as long as the module by design
            // and is not given back when the board unloads it.
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler keep;
#endif
            started_ = gdi::StartDisplay(u"Orvasta.dll", 1, 0);
        }
        dc_ = started_ ? CreateDC(u"DISPLAY", nullptr, nullptr, nullptr) : nullptr;
    }
    // The driver goes before the board: a turned desktop's refresh thread
    // reads the board's registers until the module's unload ends it.
    ~GdiBoard() {
        if (dc_) DeleteDC(dc_);
        if (started_) gdi::StopDisplay();
    }
    GdiBoard(const GdiBoard&) = delete;
    GdiBoard& operator=(const GdiBoard&) = delete;

    bool Ready() const { return dc_ != nullptr; }
    sim::Board& Board() { return *board_; }

    // What ExtEscape leaves in the caller's buffer, and its answer.
    D3DMProxy* CreateProxy(int* answer) {
        D3DMProxy* proxy = reinterpret_cast<D3DMProxy*>(1);
        *answer = ExtEscape(dc_, static_cast<int>(CreateD3DMProxyEscape), sizeof proxy, reinterpret_cast<LPCSTR>(&proxy), 0, nullptr);
        return proxy;
    }

private:
    std::unique_ptr<sim::Board> board_;
    bool started_ = false;
    HDC dc_ = nullptr;
};

DWORD DepthOf(sim::scanout::PixelFormat f) {
    switch (f) {
        case sim::scanout::PixelFormat::Indexed8: return 8;
        case sim::scanout::PixelFormat::Rgb565: return 16;
        case sim::scanout::PixelFormat::Xrgb8888: return 32;
        default: return 0;
    }
}

const AdapterCase Cases[] = {
    {"RK70At1024x768x32OnTheBoardsOwnMap", 0x5122, 8, 0, true},
    {"RK50At800x600x16TurnedOnTheBoardsOwnMap", 0x3371, 3, 1, true},
    {"RK80At640x480x16OnTheDefaultMap", 0x7122, 0, 0, false},
};

class AdapterRecord : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterRecord, DescribesTheBoardTheDriverRunsOn) {
    const AdapterCase& c = GetParam();
    GdiBoard board(c);
    ASSERT_TRUE(board.Ready());
    int answer = 0;
    D3DMProxy* proxy = board.CreateProxy(&answer);
    EXPECT_EQ(answer, 1);
    ASSERT_NE(proxy, nullptr);
    const D3DMAdapterInfo* info = proxy->AdapterInfo;
    ASSERT_NE(info, nullptr);
    sim::Board& b = board.Board();

    EXPECT_EQ(info->AdapterChipId, c.chip);
    DWORD vendor = 0;
    ASSERT_TRUE(b.PciConfigRead(1, 0, 0, 0, 2, &vendor));
    EXPECT_EQ(info->AdapterVendorId, vendor);
    // The record names the fixed map whatever the BARs hold.
    EXPECT_EQ(info->RegisterPhysBase, 0xDD000000u);
    EXPECT_EQ(info->FrameBufferPhysBase, 0xD8000000u);
    EXPECT_EQ(b.RegisterWindowPhysical() == 0xDD000000u, c.proxyBases);
    EXPECT_EQ(b.FrameBufferPhysical() == 0xD8000000u, c.proxyBases);

    // The virtual bases reach the board's register window and video memory.
    // (A scratch word of this test's board: the refresh threads also read
    // the engine status.)
    constexpr DWORD SCRATCH = 0x7F00;
    b.Mmio().DeclareStorage("outside driver's probe (test)", SCRATCH);
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(info->RegisterVirtBase + SCRATCH), 0x5AA5C33C);
    EXPECT_EQ(b.MmioLatch(SCRATCH), 0x5AA5C33Cu);
    DWORD physical = 0;
    ASSERT_TRUE(platform::PhysicalAddressOf(info->FrameBufferVirtBase, &physical));
    EXPECT_EQ(physical, b.FrameBufferPhysical());
    EXPECT_EQ(info->FrameBufferSize, b.Memory().VideoSize());

    EXPECT_EQ(info->ShrinkState, 0u);
    EXPECT_EQ(info->ScreenRotation, c.rotation);
    EXPECT_EQ(info->AdapterVirtualScreen, 0u);

    // The mode the pipe scans, and the desktop that holds it.
    const sim::scanout::PipePicture picture = b.Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(picture.running);
    EXPECT_EQ(info->AdapterModeWidth, picture.width);
    EXPECT_EQ(info->AdapterModeHeight, picture.height);
    EXPECT_EQ(info->AdapterModeBpp, DepthOf(picture.format));
    const double frame = static_cast<double>(picture.timing.hTotal) * picture.timing.vTotal;
    EXPECT_EQ(info->AdapterModeRefresh, std::lround(picture.pixelClockHz / frame));
    const GPESurf* primary = info->PrimarySurfacePtr;
    ASSERT_NE(primary, nullptr);
    const bool turned = c.rotation % 2 == 1;
    EXPECT_EQ(static_cast<DWORD>(primary->ScreenWidth()), turned ? picture.height : picture.width);
    EXPECT_EQ(static_cast<DWORD>(primary->ScreenHeight()), turned ? picture.width : picture.height);
    if (c.rotation == 0) {
        EXPECT_EQ(primary->OffsetInVideoMemory(), picture.startAddress);
    }

    proxy->DeletingDestructor(1);
}

INSTANTIATE_TEST_SUITE_P(Proxy, AdapterRecord, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProxyEscape, EveryCallMakesANewObjectItsCallerDestroys) {
    GdiBoard board(Cases[0]);
    ASSERT_TRUE(board.Ready());
    int answer = 0;
    D3DMProxy* first = board.CreateProxy(&answer);
    D3DMProxy* second = board.CreateProxy(&answer);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->AdapterInfo, second->AdapterInfo);
    // Slot 0 with bit 0 frees the object and its record (the sanitizer's
    // leak check at exit holds the rest); the other object is untouched.
    EXPECT_EQ(first->DeletingDestructor(1), first);
    EXPECT_EQ(second->AdapterInfo->AdapterChipId, Cases[0].chip);
    second->DeletingDestructor(1);
}

TEST(ProxyEscape, CountsReferencesWithoutEverDeleting) {
    GdiBoard board(Cases[0]);
    ASSERT_TRUE(board.Ready());
    int answer = 0;
    D3DMProxy* proxy = board.CreateProxy(&answer);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->RefCount, 0);
    proxy->AddRef();
    proxy->AddRef();
    EXPECT_EQ(proxy->RefCount, 2);
    for (int i = 0; i < 3; ++i) proxy->Release();
    EXPECT_EQ(proxy->RefCount, -1);
    // Still whole: its record is read and its operations run.
    EXPECT_EQ(proxy->AdapterInfo->AdapterChipId, Cases[0].chip);
    EXPECT_EQ(proxy->GetShrinkDevices(), 0u);
    proxy->DeletingDestructor(1);
}

}  // namespace
