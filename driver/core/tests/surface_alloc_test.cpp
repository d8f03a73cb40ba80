// Tamber's surface allocation: block sizes from the shared video heap, the
// fall-back to system memory, and sizes that cannot be held at all.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <ostream>

#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber_surf.h"
#include "driver/core/tests/mode_set_fixture.h"

namespace core_test {
namespace {

// Starts a simulated board in 640 x 480 at 16 bits, then asks the device for surfaces and compares
// the free bytes of the shared VideoHeap before and after. Alloc wraps AllocSurface and hands the
// result to a unique_ptr, so a surface gives its memory back when the test drops it. FillHeap
// leaves nothing free, which forces the fall-back, and TearDown returns those blocks. Two tables
// drive the parameterized tests, one of sizes that fit and one of sizes that must be refused. The
// last test builds a TamberSurf directly and needs no board.
class SurfaceAllocTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = board.Start(ROW_640x480x16);
        ASSERT_NE(device, nullptr);
        ASSERT_NE(VideoHeap, nullptr);
    }

    // The surface of one allocation, owned by the test.
    std::unique_ptr<TamberSurf> Alloc(int width, int height, EGPEFormat format, SurfaceFormatCode pixelFormat,
                                      int flags, SCODE* result = nullptr) {
        // The pointer starts as a non-null dummy, so the check for null after a failure proves
        // that AllocSurface cleared it itself and did not just leave it alone.
        DDGPESurf* surf = reinterpret_cast<DDGPESurf*>(0x1);  // must be overwritten
        const SCODE sc = device->AllocSurface(&surf, width, height, format, pixelFormat, flags);
        if (result) *result = sc;
        if (sc != S_OK) {
            EXPECT_EQ(surf, nullptr);
        }
        // After a failure the pointer is null and the caller gets an empty unique_ptr, which tests
        // compare with nullptr.
        return std::unique_ptr<TamberSurf>(static_cast<TamberSurf*>(surf));
    }

    // Takes every free byte of the heap.
    void FillHeap() {
        while (SurfaceHeap* block = VideoHeap->Alloc(VideoHeap->Largest())) held.push_back(block);
        // The loop takes the largest free block each time, so a fragmented heap is used up too; it
        // ends when Alloc gives null. Zero bytes left confirms that no smaller piece remains.
        ASSERT_EQ(VideoHeap->Available(), 0u);
    }
    // Runs before the fixture's members are destroyed, so the board is still there when the blocks
    // go back.
    void TearDown() override {
        for (SurfaceHeap* block : held) block->Free();
    }

    ModeSetBoard board{BoardFor(0x7122)};
    Tamber* device = nullptr;
    std::vector<SurfaceHeap*> held;
};

// One request and the surface expected from it. The stride is in bytes, while allocationWidth is
// the padded width in pixels: 224 bytes at 2 bytes per pixel are 112. blockBytes is stride x
// allocationHeight, rounded up to whole 256-byte blocks.
struct VideoCase {
    const char* name;
    int width, height;
    EGPEFormat format;
    SurfaceFormatCode pixelFormat;
    bool hardwareRotation;
    int stride;
    DWORD blockBytes;
    int allocationWidth, allocationHeight;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

// The RGB and palette widths go up to a multiple of 16 pixels: 100 becomes 112, 1 becomes 16 and
// 64 stays. For YV12, 768 x 12 / 8 gives the stride of 1,152, and its 480 lines fill exactly 2,160
// blocks.
const VideoCase VideoCases[] = {
    // 112 x 2 x 50 = 11,200 bytes, in whole 256-byte blocks.
    {"Rgb16_100x50", 100, 50, gpe16Bpp, ddgpePixelFormat_565, false, 224, 11264, 112, 50},
    // Width and height to 64, 12 bits per pixel: 1,152 x 480.
    {"Yv12_720x480", 720, 480, gpe16Bpp, FORMAT_YV12, false, 1152, 552960, 768, 480},
    // Under hardware rotation the rows are padded too: 224 x 64.
    {"Rgb16_100x50_Rotated", 100, 50, gpe16Bpp, ddgpePixelFormat_565, true, 224, 14336, 112, 64},
    // A single line is never padded.
    {"Rgb16_100x1_Rotated", 100, 1, gpe16Bpp, ddgpePixelFormat_565, true, 224, 256, 112, 1},
    {"Pal8_1x1", 1, 1, gpe8Bpp, ddgpePixelFormat_8bpp, false, 16, 256, 16, 1},
    {"Argb32_64x1", 64, 1, gpe32Bpp, ddgpePixelFormat_8888, false, 256, 256, 64, 1},
};

class VideoSizes : public SurfaceAllocTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoSizes, TakeAlignedBlocksOfTheHeapAndGiveThemBack) {
    const VideoCase& c = GetParam();
    // Both fields are set before the first allocation, because the rotated cases expect the extra
    // rows from the allocation itself.
    device->Rotation = c.hardwareRotation ? 1 : 0;
    device->HardwareRotation = c.hardwareRotation ? 1 : 0;
    const DWORD before = VideoHeap->Available();
    // With room in the heap, requiring and preferring video memory must give the same result.
    for (const int flags : {GPE_REQUIRE_VIDEO_MEMORY, GPE_PREFER_VIDEO_MEMORY}) {
        SCOPED_TRACE(flags);
        std::unique_ptr<TamberSurf> surf = Alloc(c.width, c.height, c.format, c.pixelFormat, flags);
        ASSERT_NE(surf, nullptr);
        EXPECT_EQ(before - VideoHeap->Available(), c.blockBytes);
        EXPECT_TRUE(surf->InVideoMemory());
        EXPECT_EQ(surf->Stride(), c.stride);
        EXPECT_EQ(surf->Width(), c.allocationWidth);
        EXPECT_EQ(surf->Height(), c.allocationHeight);
        // The padding must not show in the screen size, which stays as requested.
        EXPECT_EQ(surf->ScreenWidth(), c.width);
        EXPECT_EQ(surf->ScreenHeight(), c.height);
        EXPECT_EQ(surf->PixelFormat(), c.pixelFormat);
        EXPECT_EQ(surf->OffsetInVideoMemory() % 256, 0u);
        // The buffer is a view into the frame buffer, not memory of its own, so the surface must
        // not claim to own it.
        EXPECT_EQ(surf->Buffer(), FrameBufferBase + surf->OffsetInVideoMemory());
        EXPECT_FALSE(surf->OwnsBuffer());
        // Destroying the surface has to free its block before the next flag is tried, since that
        // round measures from the same starting count.
        surf.reset();
        EXPECT_EQ(VideoHeap->Available(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, VideoSizes, ::testing::ValuesIn(VideoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels written through one surface land at its offset in the frame buffer
// the chip reads, and never inside another surface.
TEST_F(SurfaceAllocTest, NeighbouringSurfacesDoNotShareBytes) {
    std::unique_ptr<TamberSurf> a = Alloc(100, 50, gpe16Bpp, ddgpePixelFormat_565, GPE_REQUIRE_VIDEO_MEMORY);
    std::unique_ptr<TamberSurf> b = Alloc(100, 50, gpe16Bpp, ddgpePixelFormat_565, GPE_REQUIRE_VIDEO_MEMORY);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // One past the last byte of the surface's lines: 224 x 50 = 11,200 bytes after its offset,
    // without the unused rest of the last block.
    const DWORD aEnd = a->OffsetInVideoMemory() + static_cast<DWORD>(a->Stride() * a->Height());
    const DWORD bEnd = b->OffsetInVideoMemory() + static_cast<DWORD>(b->Stride() * b->Height());
    // Either surface may come first, as the heap's placement order is not part of the check.
    EXPECT_TRUE(aEnd <= b->OffsetInVideoMemory() || bEnd <= a->OffsetInVideoMemory());
    std::memset(a->Buffer(), 0x5A, static_cast<size_t>(a->Stride()) * a->Height());
    EXPECT_EQ(board.Board().VideoMemory()[a->OffsetInVideoMemory()], 0x5A);
    EXPECT_EQ(board.Board().VideoMemory()[aEnd - 1], 0x5A);
    EXPECT_NE(board.Board().VideoMemory()[b->OffsetInVideoMemory()], 0x5A);
}

TEST_F(SurfaceAllocTest, PreferredVideoMemoryFallsBackToSystemMemoryWhenTheHeapIsFull) {
    FillHeap();
    std::unique_ptr<TamberSurf> surf = Alloc(100, 50, gpe16Bpp, ddgpePixelFormat_565, GPE_PREFER_VIDEO_MEMORY);
    ASSERT_NE(surf, nullptr);
    EXPECT_FALSE(surf->InVideoMemory());
    // No heap block stands behind the surface, so nothing goes back to the heap when it dies.
    EXPECT_EQ(surf->HeapNode(), nullptr);
    EXPECT_TRUE(surf->OwnsBuffer());
    // The requested width in whole 32-bit words: (16 x 100 + 31) / 32 x 4.
    EXPECT_EQ(surf->Stride(), 200);
    EXPECT_EQ(surf->Width(), 100);
    EXPECT_EQ(surf->Height(), 50);
    // The buffer is the surface's own and holds every line.
    std::memset(surf->Buffer(), 0xA5, 200 * 50);

    // Starts as success, so the error code checked below can only have come from the call.
    SCODE result = S_OK;
    EXPECT_EQ(Alloc(100, 50, gpe16Bpp, ddgpePixelFormat_565, GPE_REQUIRE_VIDEO_MEMORY, &result), nullptr);
    EXPECT_EQ(result, E_OUTOFMEMORY);
}

// The system-memory stride follows the 32-bit word rule here too: (8 x 33 + 31) / 32 = 9 words, or
// 36 bytes.
TEST_F(SurfaceAllocTest, WithoutVideoMemoryFlagsTheHeapIsNotTouched) {
    const DWORD before = VideoHeap->Available();
    std::unique_ptr<TamberSurf> surf = Alloc(33, 7, gpe8Bpp, ddgpePixelFormat_8bpp, 0);
    ASSERT_NE(surf, nullptr);
    EXPECT_FALSE(surf->InVideoMemory());
    EXPECT_EQ(surf->Stride(), 36);
    EXPECT_EQ(VideoHeap->Available(), before);
}

// Carries no pixel format; the test derives one from the format.
struct OverflowCase {
    const char* name;
    int width, height;
    EGPEFormat format;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

// At 0x40000000 pixels of 4 bytes a single line is already 4 GB, which wraps to 0 in 32 bits.
// Negative and zero sizes are refused with the same code as the huge ones.
const OverflowCase OverflowCases[] = {
    // 65,536 x 65,537 bytes: 4 GB and 64 KB, which a 32-bit size wraps to 64 KB.
    {"WrapsTo64KB", 65536, 65537, gpe8Bpp},
    {"BeyondFourGB", 0x40000000, 0x40000000, gpe32Bpp},
    {"WidestLine", INT_MAX, 1, gpe32Bpp},
    {"NegativeWidth", -16, 16, gpe16Bpp},
    {"NegativeHeight", 16, -16, gpe16Bpp},
    {"EmptyWidth", 0, 16, gpe16Bpp},
};

class OverflowingSizes : public SurfaceAllocTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowingSizes, AreRefusedInVideoAndSystemMemory) {
    const OverflowCase& c = GetParam();
    const DWORD before = VideoHeap->Available();
    // The fall-back to system memory must not rescue a size that the heap refused, so all three
    // placements fail alike.
    for (const int flags : {GPE_REQUIRE_VIDEO_MEMORY, GPE_PREFER_VIDEO_MEMORY, 0}) {
        SCOPED_TRACE(flags);
        SCODE result = S_OK;
        EXPECT_EQ(Alloc(c.width, c.height, c.format, EGPEFormatToEDDGPEPixelFormat(c.format), flags, &result),
                  nullptr);
        EXPECT_EQ(result, E_OUTOFMEMORY);
        // A refused request must not leave a block behind.
        EXPECT_EQ(VideoHeap->Available(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, OverflowingSizes, ::testing::ValuesIn(OverflowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The allocation without a pixel format names the class library's code for
// the format: 24 bits become 8-8-8, 32 bits 8-8-8-8.
TEST_F(SurfaceAllocTest, WithoutPixelFormatTakesTheLibrarysCodeForTheFormat) {
    const struct {
        EGPEFormat format;
        EDDGPEPixelFormat code;
    } cases[] = {{gpe8Bpp, ddgpePixelFormat_8bpp},
                 {gpe16Bpp, ddgpePixelFormat_565},
                 {gpe24Bpp, ddgpePixelFormat_8880},
                 {gpe32Bpp, ddgpePixelFormat_8888}};
    for (const auto& c : cases) {
        GPESurf* surf = nullptr;
        // This overload takes a GPESurf pointer and no pixel format.
        ASSERT_EQ(device->AllocSurface(&surf, 8, 8, c.format, GPE_REQUIRE_VIDEO_MEMORY), S_OK);
        std::unique_ptr<TamberSurf> owned(static_cast<TamberSurf*>(surf));
        EXPECT_EQ(owned->PixelFormat(), c.code) << c.format;
        EXPECT_EQ(owned->Format(), c.format);
    }
}

TEST(TamberSurfChains, ASurfaceHoldsTwoOverlayChainsAndRefusesAThird) {
    TamberSurf surf(16, 16, 16, gpe16Bpp, ddgpePixelFormat_565);
    // Made-up addresses, which the test only compares and never reads through.
    auto* first = reinterpret_cast<OverlayChain*>(0x10);
    auto* second = reinterpret_cast<OverlayChain*>(0x20);
    EXPECT_TRUE(surf.AddOverlayChain(first, 0));
    EXPECT_TRUE(surf.AddOverlayChain(second, 1));
    EXPECT_FALSE(surf.AddOverlayChain(first, 2));
    EXPECT_EQ(surf.OverlayChainCount(), 2u);
    EXPECT_EQ(surf.OverlayChainAt(0), first);
    EXPECT_EQ(surf.OverlayChainAt(1), second);
    // An index past the stored chains gives null, and the refused third call has changed neither
    // the count nor the first two entries.
    EXPECT_EQ(surf.OverlayChainAt(2), nullptr);
}

}  // namespace
}  // namespace core_test
