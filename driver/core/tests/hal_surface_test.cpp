// DirectDraw surfaces made and destroyed through the HAL: which descriptions
// may exist, where each surface lands, what the description reports back,
// and what is left once a request fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/tamber_surf.h"
#include "driver/core/tests/hal_fixture.h"
#include "platform/debug.h"

namespace hal_test {
namespace {

// Creates surfaces through the simulated DirectDraw runtime and checks the driver's result code,
// the rewritten description, the place in memory and the free heap. Several tests note
// HeapAvailable before a request and compare it after destruction or failure, so a leak of video
// memory shows. Places come from locking a surface and turning the pointer into a video-memory
// offset. Where a log line is part of the check, the log is cleared beforehand, because this
// search would also find older lines.
bool Logged(const std::string& text) {
    const std::vector<std::string> log = platform::DebugLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Leaves dwRGBBitCount at 0, so a bit count found in the description later was put there by the
// driver.
DDPIXELFORMAT FourCC(char a, char b, char c, char d) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = MakeFourCC(a, b, c, d);
    return f;
}

// Leaves dwFourCC at 0, the value the RGB cases still expect after the call.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r, f.dwGBitMask = g, f.dwBBitMask = b;
    return f;
}

struct CanCreateCase {
    const char* name;
    WORD chip;
    DWORD row;
    DWORD rotation;
    DWORD caps;
    bool different;
    DDPIXELFORMAT format;
    HRESULT result;
    DWORD bits;    // the description's bit count afterwards
    DWORD fourCC;  // and its FourCC
    // Text that must occur somewhere in the debug log, not necessarily a whole line.
    const char* message;
};
void PrintTo(const CanCreateCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD OVERLAY = DDSCAPS_OVERLAY;
constexpr DWORD RK10 = CHIP_RK10, RK20 = CHIP_RK20, RK80 = CHIP_RK80;
const DWORD YVU9 = MakeFourCC('Y', 'V', 'U', '9');

// An accepted overlay FourCC gets its bit count filled in, 16 for YUY2 and 12 for YV12, and MPG2
// and H264 are also renamed to YVU9. Refused FourCC entries keep their code and a count of 0, as
// does the accepted video port, which is no overlay. For RGB the masks matter beside the bit
// count: 565 and 555 pass at 16 bits where 4444 fails. The log shows the code asked for, low byte
// first, so 'M','P','G','2' reads 3247504d although the description ends as YVU9.
const CanCreateCase CanCreateCases[] = {
    {"Yuy2OverlayTakes16Bits", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('Y', 'U', 'Y', '2'), S_OK, 16,
     MakeFourCC('Y', 'U', 'Y', '2'), "HalCanCreateSurface: OK"},
    {"YuyvOverlayTakes16Bits", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('Y', 'U', 'Y', 'V'), S_OK, 16,
     MakeFourCC('Y', 'U', 'Y', 'V'), "HalCanCreateSurface: OK"},
    {"DecodeProxyOverlayTakes16Bits", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('A', 'F', 'P', '2'), S_OK, 16,
     MakeFourCC('A', 'F', 'P', '2'), "HalCanCreateSurface: OK"},
    {"Yv12OverlayOnRK10", RK10, ROW_640x480x16, 0, OVERLAY, true, FourCC('Y', 'V', '1', '2'), S_OK, 12,
     MakeFourCC('Y', 'V', '1', '2'), "HalCanCreateSurface: OK"},
    {"Yv12OverlayRefusedOnRK20", RK20, ROW_640x480x16, 0, OVERLAY, true, FourCC('Y', 'V', '1', '2'),
     DDERR_UNSUPPORTEDFORMAT, 0, MakeFourCC('Y', 'V', '1', '2'), "HalCanCreateSurface: Unsupported"},
    {"Mpg2BecomesTwelveBitYvu9", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('M', 'P', 'G', '2'), S_OK, 12, YVU9,
     "HalCanCreateSurface: FOURCC = 3247504d ('M','P','G','2')"},
    {"H264BecomesTwelveBitYvu9", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('H', '2', '6', '4'), S_OK, 12, YVU9,
     "HalCanCreateSurface: OK"},
    {"UnknownFourCCOverlay", RK80, ROW_640x480x16, 0, OVERLAY, true, FourCC('U', 'Y', 'V', 'Y'),
     DDERR_UNSUPPORTEDFORMAT, 0, MakeFourCC('U', 'Y', 'V', 'Y'), "HalCanCreateSurface: Unsupported"},
    {"Rgb565Overlay", RK80, ROW_640x480x32, 0, OVERLAY, true, Rgb(16, 0xF800, 0x07E0, 0x001F), S_OK, 16, 0,
     "HalCanCreateSurface: RGBBitCount = 16"},
    {"Rgb555Overlay", RK80, ROW_640x480x32, 0, OVERLAY, true, Rgb(16, 0x7C00, 0x03E0, 0x001F), S_OK, 16, 0,
     "HalCanCreateSurface: OK"},
    {"Rgb4444OverlayRefused", RK80, ROW_640x480x32, 0, OVERLAY, true, Rgb(16, 0x0F00, 0x00F0, 0x000F),
     DDERR_UNSUPPORTEDFORMAT, 16, 0, "HalCanCreateSurface: Unsupported"},
    {"Rgb24OverlayRefused", RK80, ROW_640x480x16, 0, OVERLAY, true, Rgb(24, 0xFF0000, 0xFF00, 0xFF),
     DDERR_UNSUPPORTEDFORMAT, 24, 0, "HalCanCreateSurface: Unsupported"},
    {"Rgb32Overlay", RK80, ROW_640x480x16, 0, OVERLAY, true, Rgb(32, 0xFF0000, 0xFF00, 0xFF), S_OK, 32, 0,
     "HalCanCreateSurface: OK"},
    {"OverlayOnEightBitPrimary", RK80, ROW_640x480x8, 0, OVERLAY, true, FourCC('Y', 'U', 'Y', '2'),
     DDERR_UNSUPPORTEDFORMAT, 0, MakeFourCC('Y', 'U', 'Y', '2'), "HalCanCreateSurface: Unsupported"},
    {"VideoPortUnderRotation", RK80, ROW_640x480x16, 1, DDSCAPS_VIDEOPORT, false, FourCC('Y', 'U', 'Y', '2'),
     DDERR_UNSUPPORTEDFORMAT, 0, MakeFourCC('Y', 'U', 'Y', '2'), "HalCanCreateSurface: Unsupported"},
    {"VideoPortUnrotated", RK80, ROW_640x480x16, 0, DDSCAPS_VIDEOPORT, false, FourCC('Y', 'U', 'Y', '2'), S_OK, 0,
     MakeFourCC('Y', 'U', 'Y', '2'), "HalCanCreateSurface: OK"},
    {"FourCCOffscreenRefused", RK80, ROW_640x480x16, 0, 0, true, FourCC('Y', 'U', 'Y', '2'), DDERR_UNSUPPORTEDFORMAT,
     0, MakeFourCC('Y', 'U', 'Y', '2'), "HalCanCreateSurface we dont support that: FOURCC = 32595559 ('Y','U','Y','2')"},
    {"RgbOffscreenInAnotherFormat", RK80, ROW_640x480x16, 0, 0, true, Rgb(32, 0xFF0000, 0xFF00, 0xFF), S_OK, 32, 0,
     "HalCanCreateSurface: non Overlay requested"},
};

class CanCreate : public ::testing::TestWithParam<CanCreateCase> {};

TEST_P(CanCreate, AnswersAndRewritesTheFormat) {
    const CanCreateCase& c = GetParam();
    HalBoard board({.chip = static_cast<WORD>(c.chip), .row = c.row, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    DDSURFACEDESC desc = OffscreenDesc(64, 32, c.caps);
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = c.format;
    platform::ClearDebugLog();
    EXPECT_EQ(board.Runtime().CanCreateSurface(&desc, c.different), c.result);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFourCC, c.fourCC);
    EXPECT_TRUE(Logged(c.message)) << c.message;
}

INSTANTIATE_TEST_SUITE_P(Descriptions, CanCreate, ::testing::ValuesIn(CanCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A surface's place in video memory, from its lock pointer.
struct Placed {
    DWORD offset;
    DWORD size;
};

// Locks just long enough to learn the pointer; the offset is worked out from the pointer's value
// after the unlock, and the memory itself is not touched. A failed lock is reported but does not
// stop the caller.
Placed PlaceOf(HalBoard& board, const ddraw::Surface& s) {
    void* bits = nullptr;
    EXPECT_EQ(board.Runtime().Lock(s, nullptr, DDLOCK_WAITNOTBUSY, &bits), S_OK);
    board.Runtime().Unlock(s);
    return {board.OffsetOf(bits), s.desc.dwSurfaceSize};
}

struct PrimaryCase {
    const char* name;
    DWORD rotation;
    // In bytes: 480 pixels of 2 bytes give 960 when turned. Since 960 * 640 equals 1280 * 480, the
    // size is the same in both cases and only the pitch tells them apart.
    DWORD pitch;
    DWORD size;
};
void PrintTo(const PrimaryCase& c, std::ostream* os) { *os << c.name; }

// 640 x 480 at 16 bits; turned by 90 degrees the screen is 480 x 640 and
// its size counts lines of 480 pixels.
const PrimaryCase PrimaryCases[] = {
    {"Unrotated", 0, 1280, 1280 * 480},
    {"HardwareRotated", 1, 960, 16 * 480 / 8 * 640},
};

class PrimarySurface : public ::testing::TestWithParam<PrimaryCase> {};

TEST_P(PrimarySurface, BindsTheDesktopWithoutAllocating) {
    const PrimaryCase& c = GetParam();
    HalBoard board({.rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, c.rotation ? 1u : 0u);
    const DWORD available = board.HeapAvailable();
    ddraw::Surface primary;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(0), &primary), S_OK);
    EXPECT_EQ(board.HeapAvailable(), available);
    EXPECT_EQ(static_cast<DWORD>(primary.desc.lPitch), c.pitch);
    EXPECT_EQ(primary.desc.lXPitch, 2);
    EXPECT_EQ(primary.desc.dwSurfaceSize, c.size);
    // Compared with the whole mask, since a plain truth test would pass with just one of the three
    // bits set.
    EXPECT_EQ(primary.desc.dwFlags & 0x80018u, 0x80018u);
    EXPECT_TRUE(primary.desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(PlaceOf(board, primary).offset, board.Device().PrimaryOffset);
    // The record must point at the device's own primary object, not at a copy, which is why
    // destroying the surface below must not free that object's buffer.
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(primary.Front()), board.Device().PrimarySurface());
    // Destroying it leaves the desktop's surface alone.
    EXPECT_EQ(board.Runtime().DestroySurface(&primary), S_OK);
    EXPECT_NE(board.Device().PrimarySurface()->Buffer(), nullptr);
    EXPECT_EQ(board.HeapAvailable(), available);
}

INSTANTIATE_TEST_SUITE_P(Rotations, PrimarySurface, ::testing::ValuesIn(PrimaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoSurfaces, LieInUsableMemoryApartAndReturnToTheHeap) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    const DWORD usable = board.Runtime().HalInfo().ddCaps.dwVidMemTotal;
    const DWORD available = board.HeapAvailable();
    ddraw::Surface primary;
    ASSERT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(0), &primary), S_OK);
    // The desktop goes in first, so each new surface is also checked against the visible screen.
    std::vector<Placed> placed = {{board.Device().PrimaryOffset, primary.desc.dwSurfaceSize}};
    std::vector<ddraw::Surface> surfaces;
    for (auto [w, h] : {std::pair{100u, 50u}, {640u, 480u}, {33u, 7u}, {1024u, 16u}, {256u, 256u}}) {
        surfaces.emplace_back();
        ASSERT_EQ(board.Runtime().CreateSurface(OffscreenDesc(w, h, DDSCAPS_VIDEOMEMORY), &surfaces.back()), S_OK);
        const Placed p = PlaceOf(board, surfaces.back());
        EXPECT_GE(static_cast<LONG>(surfaces.back().desc.lPitch), static_cast<LONG>(w * 2));
        // Widened before the addition, so an offset near the top of 32 bits cannot wrap and pass.
        EXPECT_LE(static_cast<unsigned long long>(p.offset) + p.size, usable) << w << "x" << h;
        // Two ranges are apart when one ends at or before the start of the other; touching is
        // allowed.
        for (const Placed& other : placed)
            EXPECT_TRUE(p.offset + p.size <= other.offset || other.offset + other.size <= p.offset)
                << w << "x" << h << " overlaps the surface at " << other.offset;
        placed.push_back(p);
    }
    EXPECT_LT(board.HeapAvailable(), available);
    for (auto& s : surfaces) EXPECT_EQ(board.Runtime().DestroySurface(&s), S_OK);
    // The primary still exists, yet the count is back to the figure taken before it was made,
    // because the primary takes nothing from the heap.
    EXPECT_EQ(board.HeapAvailable(), available);
}

TEST(VideoSurfaces, DescriptionColourKeyBecomesTheSurfaceKey) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    DDSURFACEDESC desc = OffscreenDesc(32, 32, DDSCAPS_VIDEOMEMORY);
    desc.ddckCKDestBlt = {0x1234, 0x5678};
    ddraw::Surface s;
    ASSERT_EQ(board.Runtime().CreateSurface(desc, &s), S_OK);
    const DDGPESurf* surf = DDGPESurf::GetDDGPESurf(s.Front());
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(surf->ColorKeyLow(), 0x1234u);
    EXPECT_EQ(surf->ColorKeyHigh(), 0x5678u);
    // An unchecked downcast: it holds only while the driver makes its surfaces as TamberSurf.
    const auto* tamber = static_cast<const TamberSurf*>(surf);
    EXPECT_EQ(tamber->VideoWidth(), 32u);
    EXPECT_EQ(tamber->VideoHeight(), 32u);
    EXPECT_EQ(tamber->VideoPitch(), static_cast<DWORD>(surf->Stride()));
}

// Fills the heap with 1 MB surfaces, then 64 KB ones, until it refuses one
// of 64 KB.
std::vector<ddraw::Surface> FillVideoMemory(HalBoard& board) {
    std::vector<ddraw::Surface> all;
    // At 2 bytes a pixel 512 x 1024 is 1 MB and 512 x 64 is 64 KB; the second pass takes up what
    // the first left over.
    for (DWORD height : {1024u, 64u}) {
        for (;;) {
            ddraw::Surface s;
            // DDSCAPS_VIDEOMEMORY is what lets the loop end: a plain offscreen request would fall
            // back to system memory and go on succeeding. Any failure code ends a pass.
            if (board.Runtime().CreateSurface(OffscreenDesc(512, height, DDSCAPS_VIDEOMEMORY), &s) != S_OK) break;
            all.push_back(std::move(s));
        }
    }
    return all;
}

struct FullCase {
    const char* name;
    DWORD caps;
    HRESULT result;
    bool systemMemory;
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

const FullCase FullCases[] = {
    {"PlainOffscreenFallsBackToSystemMemory", 0, S_OK, true},
    {"VideoMemoryRequired", DDSCAPS_VIDEOMEMORY, DDERR_OUTOFVIDEOMEMORY, false},
    {"FrontBufferRequired", DDSCAPS_FRONTBUFFER, DDERR_OUTOFVIDEOMEMORY, false},
};

class VideoMemoryFull : public ::testing::TestWithParam<FullCase> {};

TEST_P(VideoMemoryFull, SystemMemoryOnlyWhereTheDescriptionAllows) {
    const FullCase& c = GetParam();
    HalBoard board({.videoMemory = 16u << 20});
    ASSERT_TRUE(board.Ready());
    std::vector<ddraw::Surface> filler = FillVideoMemory(board);
    ASSERT_FALSE(filler.empty());
    // Filling ends in refusals that can log the very message looked for below, so the log is
    // emptied only afterwards.
    platform::ClearDebugLog();
    ddraw::Surface s;
    // 256 x 256 at 16 bits is 128 KB, twice the size the heap has just refused, so video memory
    // cannot serve it.
    ASSERT_EQ(board.Runtime().CreateSurface(OffscreenDesc(256, 256, c.caps), &s), c.result);
    EXPECT_EQ(Logged("Not attempting system memory allocation!"), !c.systemMemory);
    if (c.systemMemory) {
        EXPECT_TRUE(s.Front()->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
        void* bits = nullptr;
        ASSERT_EQ(board.Runtime().Lock(s, nullptr, 0, &bits), S_OK);
        // ~0u is what OffsetOf gives for a pointer outside video memory.
        EXPECT_EQ(board.OffsetOf(bits), ~0u) << "a system-memory surface in video memory";
        EXPECT_EQ(s.desc.lPitch, 512);
        board.Runtime().Unlock(s);
        board.Runtime().DestroySurface(&s);
    }
    for (auto& f : filler) board.Runtime().DestroySurface(&f);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, VideoMemoryFull, ::testing::ValuesIn(FullCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallerMemory, DescriptionWithASurfacePointerWrapsIt) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<WORD> pixels(40 * 20);
    DDSURFACEDESC desc = OffscreenDesc(40, 20, DDSCAPS_SYSTEMMEMORY);
    desc.dwFlags |= DDSD_LPSURFACE;
    desc.lpSurface = pixels.data();
    // Bytes, not pixels: 40 pixels of 2 bytes, matching the vector's rows with no padding.
    desc.lPitch = 80;
    const DWORD available = board.HeapAvailable();
    ddraw::Surface s;
    ASSERT_EQ(board.Runtime().CreateSurface(desc, &s), S_OK);
    EXPECT_EQ(board.HeapAvailable(), available);
    EXPECT_TRUE(s.Front()->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    const RECT at{3, 2, 4, 3};
    void* bits = nullptr;
    ASSERT_EQ(board.Runtime().Lock(s, &at, 0, &bits), S_OK);
    // Row 2, column 3 is byte 2 * 80 + 3 * 2 = 166, which is word 83 of the caller's own buffer.
    EXPECT_EQ(bits, &pixels[2 * 40 + 3]);
    board.Runtime().Unlock(s);
    EXPECT_EQ(board.Runtime().DestroySurface(&s), S_OK);
}

TEST(FailedRequest, TheRuntimeDestroysWhatTheDriverMadeForEarlierRecords) {
    // 640 x 480 x 32 back buffers of 1.2 MB: a chain of twenty cannot fit in 16 MB.
    HalBoard board({.row = ROW_640x480x32, .videoMemory = 16u << 20});
    ASSERT_TRUE(board.Ready());
    const DWORD available = board.HeapAvailable();
    platform::ClearDebugLog();
    ddraw::Surface chain;
    // One buffer is 640 * 480 * 4 = 1,228,800 bytes, so the heap runs out partway: at best
    // thirteen fit, filling 15,974,400 of 16,777,216 bytes. The buffers made before the refusal
    // have to be given back.
    EXPECT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(20), &chain), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(chain.records.empty());
    EXPECT_TRUE(Logged("Failed to create surface, sc=0x8876017c"));
    EXPECT_EQ(board.HeapAvailable(), available);
    // Equal totals could still hide a heap split into small blocks. The largest free block must be
    // the whole of it, so freed neighbours have to be joined again.
    EXPECT_EQ(board.Device().m_videoHeap->Largest(), available) << "the heap is left in pieces";
    EXPECT_NE(board.Device().PrimarySurface()->Buffer(), nullptr);
}

struct HugeCase {
    const char* name;
    DWORD width, height, caps;
};
void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

// 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits, so a size computed without a range check would
// look tiny and be granted. 0xFFFFFFFF wraps to a small number as soon as it is rounded up, and is
// -1 when read as signed.
const HugeCase HugeCases[] = {
    {"WidestVideo", 0xFFFFFFFF, 16, DDSCAPS_VIDEOMEMORY},
    {"TallestVideo", 16, 0xFFFFFFFF, DDSCAPS_VIDEOMEMORY},
    {"ProductOverflowsVideo", 0x10000, 0x10000, DDSCAPS_VIDEOMEMORY},
    {"WidestSystem", 0xFFFFFFFF, 16, DDSCAPS_SYSTEMMEMORY},
    {"ProductOverflowsSystem", 0x10000, 0x10000, DDSCAPS_SYSTEMMEMORY},
    {"ProductOverflowsEither", 0x10000, 0x10000, 0},
};

class HugeDescription : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeDescription, IsRefusedAndAllocatesNothing) {
    const HugeCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    const DWORD available = board.HeapAvailable();
    ddraw::Surface s;
    // Failure HRESULTs are negative. Which one comes back is left open, so the driver may refuse
    // video and system memory with different codes.
    EXPECT_LT(board.Runtime().CreateSurface(OffscreenDesc(c.width, c.height, c.caps), &s), 0);
    EXPECT_TRUE(s.records.empty());
    EXPECT_EQ(board.HeapAvailable(), available);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeDescription, ::testing::ValuesIn(HugeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeProxy, Yvu9SurfaceHoldsItsRecordInSystemMemory) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    DDSURFACEDESC desc = OffscreenDesc(720, 470, 0);
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = FourCC('Y', 'V', 'U', '9');
    const DWORD available = board.HeapAvailable();
    // Straight to CreateSurface: the proxy's own record, with no overlay chain.
    DDRAWI_DDRAWSURFACE_LCL record{};
    DDRAWI_DDRAWSURFACE_LCL* list[] = {&record};
    DDHAL_CREATESURFACEDATA request{};
    request.lpDDSurfaceDesc = &desc;
    request.lplpSList = list;
    request.dwSCnt = 1;
    // Called directly, so the test owns the record, and no runtime object will destroy it when the
    // test ends.
    EXPECT_EQ(board.Runtime().HalInfo().lpDDCallbacks->CreateSurface(&request), DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(request.ddRVal, S_OK);
    EXPECT_EQ(board.HeapAvailable(), available);
    const auto* surf = static_cast<const TamberSurf*>(DDGPESurf::GetDDGPESurf(&record));
    ASSERT_NE(surf, nullptr);
    EXPECT_FALSE(surf->InVideoMemory());
    EXPECT_EQ(surf->Height(), 480);  // whole blocks of 16 lines
    EXPECT_EQ(surf->VideoPitch(), 768u);
    // Height is rounded from 470 up to 480 while VideoHeight keeps the lines asked for; the pitch
    // of 768 likewise exceeds the width of 720.
    EXPECT_EQ(surf->VideoHeight(), 470u);
    // The description reports video memory although the object lies in system memory, so this cap
    // does not tell where the pixels really are.
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    DDHAL_DESTROYSURFACEDATA destroy{};
    destroy.lpDDSurface = &record;
    // The record is on the stack, so the driver's object has to be released, and unhooked from it,
    // before the test returns.
    board.Runtime().HalInfo().lpDDSurfaceCallbacks->DestroySurface(&destroy);
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(&record), nullptr);
}

}  // namespace
}  // namespace hal_test
