// Flips of overlay surfaces: every chain that takes part is handed the new
// picture's planes; a decode proxy whose caller keeps its picture in its own
// memory has it copied by chained PCI DMA into the rotation stage's previous
// buffer, through a page list that lives (its pages locked) while the
// caller's buffer stays the same, never past the buffer and never from
// memory that is not the caller's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/core/decode_proxy.h"
#include "driver/core/tests/hal_overlay_fixture.h"
#include "platform/memory.h"
#include "sim/agp/dma_engine.h"

namespace hal_test {
namespace {

constexpr DWORD PAGE = 4096;

// A caller's buffer over single board pages, apart from each other and
// mapped side by side.
class CallerPicture {
public:
    explicit CallerPicture(DWORD pages) : bytes_(pages * PAGE) {
        view_ = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes_, MEM_RESERVE, PAGE_NOACCESS));
        for (DWORD i = 0; i < pages; ++i) {
            ULONG physical = 0, gap = 0;
            blocks_.push_back(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &physical));
            blocks_.push_back(AllocPhysMem(PAGE, PAGE_READWRITE, 0, 0, &gap));
            EXPECT_TRUE(VirtualCopy(view_ + i * PAGE, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(physical >> 8)),
                                    PAGE, PAGE_READWRITE | PAGE_PHYSICAL));
        }
        Paint(1);
    }
    ~CallerPicture() {
        VirtualFree(view_, 0, MEM_RELEASE);
        for (LPVOID block : blocks_) FreePhysMem(block);
    }
    void Paint(BYTE seed) {
        for (DWORD i = 0; i < bytes_; ++i) view_[i] = static_cast<BYTE>(seed + i * 7 + (i >> 9));
    }
    BYTE* Bytes() { return view_; }
    std::vector<BYTE> First(DWORD n) const { return {view_, view_ + n}; }

private:
    DWORD bytes_;
    BYTE* view_ = nullptr;
    std::vector<LPVOID> blocks_;
};

class ProxyFlip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.Ready());
        ASSERT_EQ(board_.Runtime().CreateSurface(OverlayDesc(176, 144, FourCCFormat('A', 'F', 'P', '1')), &proxy_),
                  S_OK);
        chain_ = ChainsOf(proxy_)[0];
        stage_ = Stage<RotationStageState>(chain_, ITEM_ROTATE_3D);
        ASSERT_NE(stage_, nullptr);
        ASSERT_EQ(stage_->OutputCount, 2u);
        const SurfInfo& previous = stage_->OutputInfo[1];
        target_ = previous.Plane0;
        capacity_ = static_cast<DWORD>(previous.Surface->Stride()) * static_cast<DWORD>(previous.Surface->Height());
    }
    // The caller fills the proxy's record through a lock, as a decoder's
    // client does.
    void Describe(DWORD flags, LPVOID picture, DWORD size) {
        void* bits = nullptr;
        ASSERT_EQ(board_.Runtime().Lock(proxy_, nullptr, DDLOCK_WAITNOTBUSY, &bits), S_OK);
        auto* record = static_cast<DecodeProxyRecord*>(bits);
        *record = {};
        record->flags = flags;
        record->picture = picture;
        record->size = size;
        board_.Runtime().Unlock(proxy_);
    }
    void Flip(DWORD flags = DDFLIP_WAIT) {
        DDHAL_FLIPDATA pd{};
        pd.lpSurfCurr = proxy_.Front();
        pd.lpSurfTarg = proxy_.Front();
        pd.dwFlags = flags;
        ASSERT_EQ(board_.Runtime().HalInfo().lpDDSurfaceCallbacks->Flip(&pd), DDHAL_DRIVER_HANDLED);
        ASSERT_EQ(pd.ddRVal, S_OK);
    }
    sim::agp::DmaEngine& Dma() { return *board_.Board().Find<sim::agp::DmaEngine>(); }
    ProxyPageList& PageList() { return SurfOf(proxy_.Front())->PageList(); }

    HalBoard board_;
    ddraw::Surface proxy_;
    OverlayChain* chain_ = nullptr;
    RotationStageState* stage_ = nullptr;
    DWORD target_ = 0;
    DWORD capacity_ = 0;
};

TEST_F(ProxyFlip, CopiesTheCallersPictureAndKeepsItsPageListWhileItStays) {
    CallerPicture picture(3);
    Describe(PROXY_INTERLACED | PROXY_SECOND_FIELD, picture.Bytes(), 3 * PAGE);
    Flip();
    EXPECT_EQ(VideoBytes(board_, target_, 3 * PAGE), picture.First(3 * PAGE));
    EXPECT_GE(Dma().DescriptorsWalked(), 3u);
    EXPECT_EQ(Stage<HqvUnit>(chain_, ITEM_HQV)->FieldFlags, static_cast<DWORD>(DDFLIP_ODD));
    EXPECT_EQ(platform::LockedRanges(), 1u);
    const DmaPageEntry* list = PageList().pages;

    // The same buffer again: the list is reused, the new picture copied.
    picture.Paint(9);
    const unsigned started = Dma().TransfersStarted();
    Describe(PROXY_INTERLACED, picture.Bytes(), 3 * PAGE);
    Flip();
    EXPECT_EQ(PageList().pages, list);
    EXPECT_EQ(platform::LockedRanges(), 1u);
    EXPECT_EQ(Dma().TransfersStarted(), started + 1);
    EXPECT_EQ(VideoBytes(board_, target_, 3 * PAGE), picture.First(3 * PAGE));
    EXPECT_EQ(Stage<HqvUnit>(chain_, ITEM_HQV)->FieldFlags, static_cast<DWORD>(DDFLIP_EVEN));

    // Another size: the list is made again over the new range only.
    picture.Paint(20);
    Describe(0, picture.Bytes() + 16, 2 * PAGE);
    Flip(DDFLIP_WAIT | DDFLIP_ODD);
    EXPECT_EQ(PageList().address, picture.Bytes() + 16);
    EXPECT_EQ(PageList().size, 2 * PAGE);
    EXPECT_EQ(platform::LockedRanges(), 1u);
    const std::vector<BYTE> shown = VideoBytes(board_, target_, 2 * PAGE);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), picture.Bytes() + 16));
    EXPECT_EQ(Stage<HqvUnit>(chain_, ITEM_HQV)->FieldFlags, 0u);

    board_.Runtime().DestroySurface(&proxy_);
    EXPECT_EQ(platform::LockedRanges(), 0u);
}

TEST_F(ProxyFlip, RecordClaimingMoreThanTheBufferHoldsCopiesOnlyTheBuffer) {
    const DWORD pages = capacity_ / PAGE + 3;
    CallerPicture picture(pages);
    const std::vector<BYTE> after = VideoBytes(board_, target_ + capacity_, PAGE);
    Describe(0, picture.Bytes(), pages * PAGE);
    Flip();
    EXPECT_EQ(VideoBytes(board_, target_, capacity_), picture.First(capacity_));
    EXPECT_EQ(VideoBytes(board_, target_ + capacity_, PAGE), after);
    EXPECT_EQ(PageList().size, capacity_);
}

TEST_F(ProxyFlip, PictureOutsideTheCallersMemoryIsRefused) {
    std::vector<BYTE> heap(2 * PAGE, 0x5A);
    Describe(0, heap.data(), 2 * PAGE);
    Flip();
    EXPECT_EQ(platform::LockedRanges(), 0u);

    // The desktop's own pixels in video memory are no caller's picture.
    ddraw::Surface primary;
    ASSERT_EQ(board_.Runtime().CreateSurface(PrimaryChainDesc(0), &primary), S_OK);
    void* desktop = nullptr;
    ASSERT_EQ(board_.Runtime().Lock(primary, nullptr, DDLOCK_WAITNOTBUSY, &desktop), S_OK);
    std::memset(desktop, 0xC3, 2 * PAGE);
    board_.Runtime().Unlock(primary);
    Describe(0, desktop, 2 * PAGE);
    Flip();
    EXPECT_EQ(platform::LockedRanges(), 0u);
    EXPECT_EQ(PageList().pages, nullptr);
    const std::vector<BYTE> buffer = VideoBytes(board_, target_, 2 * PAGE);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
}

TEST(OverlayFlip, HandsTheNewPictureToEveryChainThatTakesPart) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    SplitDesktop();
    DDSURFACEDESC desc = OverlayDesc(176, 144, FourCCFormat('Y', 'U', 'Y', '2'), DDSCAPS_FLIP);
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    ddraw::Surface overlay;
    ASSERT_EQ(board.Runtime().CreateSurface(desc, &overlay), S_OK);
    std::vector<OverlayChain*> chains = ChainsOf(overlay);
    ASSERT_EQ(chains.size(), 2u);
    ASSERT_EQ(board.Runtime().Flip(&overlay, DDFLIP_WAIT), S_OK);
    const DWORD shown = SurfOf(overlay.Front())->OffsetInVideoMemory();
    for (OverlayChain* chain : chains) {
        EXPECT_EQ(chain->Planes[0], shown);
        EXPECT_EQ(chain->SavedSrc.Plane0, shown);
    }

    chains[0]->VisibilityMark = CHAIN_HIDDEN;
    chains[1]->VisibilityMark = CHAIN_SHOWN;
    ASSERT_EQ(board.Runtime().Flip(&overlay, DDFLIP_WAIT), S_OK);
    const DWORD next = SurfOf(overlay.Front())->OffsetInVideoMemory();
    ASSERT_NE(next, shown);
    EXPECT_EQ(chains[0]->Planes[0], shown);
    EXPECT_EQ(chains[1]->Planes[0], next);
    PipeMode = 0;
}

// No decoder shows pictures for the proxy: its planes count from offset 0,
// the second one a whole allocated picture further on.
TEST(OverlayFlip, ProxyWithoutDecoderShowsFromOffsetZero) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    ddraw::Surface proxy;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(720, 470, FourCCFormat('M', 'P', 'G', '2')), &proxy), S_OK);
    DDHAL_FLIPDATA pd{};
    pd.lpSurfCurr = pd.lpSurfTarg = proxy.Front();
    pd.dwFlags = DDFLIP_WAIT;
    board.Runtime().HalInfo().lpDDSurfaceCallbacks->Flip(&pd);
    EXPECT_EQ(pd.ddRVal, S_OK);
    const OverlayChain* chain = ChainsOf(proxy)[0];
    EXPECT_EQ(chain->Planes[0], 0u);
    EXPECT_EQ(chain->Planes[1], 768u * 480u);
    EXPECT_EQ(chain->Planes[2], 0u);
}

}  // namespace
}  // namespace hal_test
