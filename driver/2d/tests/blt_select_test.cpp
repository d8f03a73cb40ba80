// The blit front end's choices: which trampoline BltFunctionSelecter names
// for each kind of blit (most of their routines are not built yet, so the
// choice is held here rather than in pixels), the size gate, and the
// software-rotation refresh that WrappedBlt runs after a draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/2d/blt_trampolines.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"
#include "platform/debug.h"
#include "platform/testing/expect_break.h"

namespace {

using namespace blt_test;
using blt::Trampoline;

// Hands colours back unchanged. The selecter tests need a converter to be present in the record,
// not one that does anything.
struct Identity : ColorConverter {
    ULONG Convert(ULONG c) { return c; }
};

// Three masks in the order red, green, blue, then a zero fourth. 565 and 555 surfaces both have 16
// bpp, so the masks are what tells them apart.
constexpr GPEFormatInfo RGB565{3, {0xF800, 0x7E0, 0x1F, 0}};
constexpr GPEFormatInfo RGB555{3, {0x7C00, 0x3E0, 0x1F, 0}};
constexpr GPEFormatInfo RGB888{3, {0xFF0000, 0xFF00, 0xFF, 0}};
constexpr GPEFormatInfo BGR888{3, {0xFF, 0xFF00, 0xFF0000, 0}};

// Surfaces of every kind the rules look at, on a 16-bpp desktop.
struct Selection {
    // The tests check board.Ready() first, since the surfaces are used as soon as they are made.
    // Pairs such as videoRgb32 and videoRgb32b are separate surfaces of one layout, so a copy
    // between them is not a copy within one surface.
    explicit Selection(BltBoard& b) : board(b) {
        video565 = b.VideoSurface(64, 64, gpe16Bpp);
        video555 = b.VideoSurface(64, 64, gpe16Bpp);
        video555->SetFormatInfo(RGB555);
        videoRgb32 = b.VideoSurface(64, 64, gpe32Bpp);
        videoRgb32->SetFormatInfo(RGB888);
        videoRgb32b = b.VideoSurface(64, 64, gpe32Bpp);
        videoRgb32b->SetFormatInfo(RGB888);
        videoBgr32 = b.VideoSurface(64, 64, gpe32Bpp);
        videoBgr32->SetFormatInfo(BGR888);
        videoBgr32b = b.VideoSurface(64, 64, gpe32Bpp);
        videoBgr32b->SetFormatInfo(BGR888);
        video24 = b.VideoSurface(64, 64, gpe24Bpp);
        video8 = b.VideoSurface(64, 64, gpe8Bpp);
        system8 = b.SystemSurface(64, 64, gpe8Bpp);
        system1 = b.SystemSurface(64, 64, gpe1Bpp);
        system565 = b.SystemSurface(64, 64, gpe16Bpp);
        system565->SetFormatInfo(RGB565);
        system555 = b.SystemSurface(64, 64, gpe16Bpp);
        system555->SetFormatInfo(RGB555);
        system24 = b.SystemSurface(64, 64, gpe24Bpp);
        brush8 = b.SystemSurface(8, 8, gpe16Bpp);
        brush16 = b.SystemSurface(16, 16, gpe16Bpp);
        video565->SetFormatInfo(RGB565);
    }

    // A blit of `rect` into `dst` as the library hands it to the selecter.
    GPEBltParms Parms(GPESurf* dst, GPESurf* src, ULONG rop4, RECTL r) {
        // The record points at this member, so a later call changes the rectangle of records made
        // earlier. Records may be held together only while they use the same rectangle.
        rect = r;
        GPEBltParms p{};
        // The starting routine is the emulation, so a record the selecter leaves alone compares
        // equal to Unchanged.
        p.pBlt = &GPE::EmulatedBlt;
        p.pDst = dst;
        p.pSrc = src;
        p.prclDst = &rect;
        p.prclSrc = src ? &rect : nullptr;
        p.rop4 = rop4;
        p.solidColor = kNoSolidColor;
        p.xPositive = p.yPositive = 1;
        return p;
    }
    void Convert(GPEBltParms& p) {
        // The cast turns a pointer to Identity's method into one to a ColorConverter method, which
        // may be called only on an object that really is an Identity; `converter` is, and lives as
        // long as the Selection.
        p.pConvert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&Identity::Convert);
        p.pColorConverter = &converter;
    }

    BltBoard& board;
    GPESurf *video565, *video555, *videoRgb32, *videoRgb32b, *videoBgr32, *videoBgr32b, *video24, *video8;
    GPESurf *system8, *system1, *system565, *system555, *system24, *brush8, *brush16;
    RECTL rect{};
    ULONG lookup[256] = {};
    Identity converter;
};

const GPEBltFunction Unchanged = &GPE::EmulatedBlt;

struct SelectCase {
    const char* name;
    // A function, so that each record is built just before its check, with the rectangle of its
    // own case in the shared `rect`.
    std::function<GPEBltParms(Selection&)> parms;
    GPEBltFunction expected;
};

const RECTL Square64{0, 0, 64, 64};

// Many cases differ from a neighbour in one property, so a failure shows which rule moved.
// Routines of the set are expected as trampolines; the Tamber methods are compared directly.
std::vector<SelectCase> Cases() {
    return {
        {"PATCOPY with an 8 x 8 brush",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, nullptr, 0xF0F0, Square64);
             p.pBrush = s.brush8;
             return p;
         },
         Trampoline<&BltRoutineSet::vPatFill>()},
        {"PATCOPY with a 16 x 16 brush",
         [](Selection& s) {
             // Apart from the brush size this is the case above: 8 x 8 goes to vPatFill, 16 x 16
             // stays emulated.
             GPEBltParms p = s.Parms(s.video565, nullptr, 0xF0F0, Square64);
             p.pBrush = s.brush16;
             return p;
         },
         Unchanged},
        {"brush blit with a lookup",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, nullptr, 0xF0F0, Square64);
             p.pBrush = s.brush8;
             // The lookup alone takes this 8 x 8 brush blit away from vPatFill.
             p.pLookup = s.lookup;
             return p;
         },
         Unchanged},
        {"PATCOPY with a solid colour",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, nullptr, 0xF0F0, Square64);
             p.solidColor = 0x1234;
             return p;
         },
         Trampoline<&BltRoutineSet::vSolidFill>()},
        {"DSTINVERT", [](Selection& s) { return s.Parms(s.video565, nullptr, 0x5555, Square64); },
         Trampoline<&BltRoutineSet::vSolidFill>()},
        {"destination kept", [](Selection& s) { return s.Parms(s.video565, nullptr, 0xAAAA, Square64); }, Unchanged},
        {"video-memory copy", [](Selection& s) { return s.Parms(s.video565, s.video565, 0xCCCC, Square64); },
         Trampoline<&BltRoutineSet::vScreenToScreenBlt>()},
        {"video-memory copy one pixel wide",
         [](Selection& s) { return s.Parms(s.video565, s.video565, 0xCCCC, RECTL{3, 0, 4, 64}); }, Unchanged},
        {"32-bpp copy with a converter between equal RGB layouts",
         [](Selection& s) {
             // With equal masks on both sides a conversion changes nothing, so the converter is
             // disregarded and the plain screen copy is chosen.
             GPEBltParms p = s.Parms(s.videoRgb32, s.videoRgb32b, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::vScreenToScreenBlt>()},
        {"the same with blit flag 0x20",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.videoRgb32, s.videoRgb32b, 0xCCCC, Square64);
             s.Convert(p);
             // Only the flag differs from the case before, and it is enough to keep the copy
             // emulated.
             p.bltFlags = 0x20;
             return p;
         },
         Unchanged},
        {"32-bpp copy with a converter between equal BGR layouts",
         [](Selection& s) {
             // The rule is that the layouts match, not that they are RGB: BGR to BGR is a plain
             // copy too.
             GPEBltParms p = s.Parms(s.videoBgr32, s.videoBgr32b, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::vScreenToScreenBlt>()},
        {"32-bpp copy with a converter between different layouts",
         [](Selection& s) {
             // Same depth, but red and blue change places, so a plain copy would give wrong
             // colours.
             GPEBltParms p = s.Parms(s.videoRgb32, s.videoBgr32, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Unchanged},
        // Its masks are those of the destination, but it has three bytes a pixel.
        {"24-bpp video source into 32 bpp is converted, not copied",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.videoRgb32, s.video24, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt)},
        {"555 video source into 565",
         [](Selection& s) {
             // Both surfaces have 16 bpp and the masks alone ask for the conversion. Green grows
             // from five bits to six.
             GPEBltParms p = s.Parms(s.video565, s.video555, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::BltCvt15To16>()},
        {"565 video source into 555",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video555, s.video565, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::BltCvt16To15>()},
        {"conversion copied backwards is not converted",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.video555, 0xCCCC, Square64);
             s.Convert(p);
             // Identical to the 555 to 565 case except for the direction: with xPositive 0 the
             // blit stays emulated.
             p.xPositive = 0;
             return p;
         },
         Unchanged},
        {"565 system source into 32 bpp",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.videoRgb32, s.system565, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::BltCvt16To32>()},
        {"555 system source into 32 bpp",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.videoRgb32, s.system555, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         Trampoline<&BltRoutineSet::BltCvt15To32>()},
        {"24-bpp system source into 32 bpp",
         [](Selection& s) {
             // The video and system 24-bpp sources end in the same method, so where the source
             // lies makes no difference here.
             GPEBltParms p = s.Parms(s.videoRgb32, s.system24, 0xCCCC, Square64);
             s.Convert(p);
             return p;
         },
         static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt)},
        {"SRCCOPY of 50 x 50 from 8 bpp with a lookup",
         [](Selection& s) {
             // 50 x 50 is 2500 pixels and 64 x 64 in the next case 4096; the size alone moves the
             // choice from XferFastCopy to v8BppXfer.
             GPEBltParms p = s.Parms(s.video565, s.system8, 0xCCCC, RECTL{0, 0, 50, 50});
             p.pLookup = s.lookup;
             return p;
         },
         Trampoline<&BltRoutineSet::XferFastCopy>()},
        {"SRCCOPY of 64 x 64 from 8 bpp with a lookup",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.system8, 0xCCCC, Square64);
             p.pLookup = s.lookup;
             return p;
         },
         Trampoline<&BltRoutineSet::v8BppXfer>()},
        {"keyed 50 x 50 from 8 bpp",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.system8, 0xCCCC, RECTL{0, 0, 50, 50});
             p.pLookup = s.lookup;
             // This size took XferFastCopy without a key; the transparent flag sends it to
             // v8BppXfer.
             p.bltFlags = BLT_TRANSPARENT;
             return p;
         },
         Trampoline<&BltRoutineSet::v8BppXfer>()},
        {"8-bpp video source copied through a lookup",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.video8, 0xCCCC, Square64);
             p.pLookup = s.lookup;
             return p;
         },
         Unchanged},
        {"8-bpp video source through a lookup under SRCINVERT",
         [](Selection& s) {
             // The ROP alone separates this from the case above: 0xCCCC from video memory is
             // emulated, 0x6666 goes to v8BppXfer.
             GPEBltParms p = s.Parms(s.video565, s.video8, 0x6666, Square64);
             p.pLookup = s.lookup;
             return p;
         },
         Trampoline<&BltRoutineSet::v8BppXfer>()},

        {"system source of the destination's format",
         [](Selection& s) { return s.Parms(s.video565, s.system565, 0xCCCC, Square64); },
         Trampoline<&BltRoutineSet::vNativeXfer>()},
        {"1-bpp source with a lookup",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.system1, 0xCCCC, Square64);
             p.pLookup = s.lookup;
             return p;
         },
         Trampoline<&BltRoutineSet::vMonoXfer>()},
        // The expansion reads its two colours from pLookup.
        {"1-bpp source without a lookup",
         [](Selection& s) { return s.Parms(s.video565, s.system1, 0xCCCC, Square64); }, Unchanged},
        {"1-bpp source with a pattern ROP",
         [](Selection& s) {
             GPEBltParms p = s.Parms(s.video565, s.system1, 0xB8B8, Square64);
             p.pLookup = s.lookup;
             p.solidColor = 0x1F;
             return p;
         },
         Trampoline<&BltRoutineSet::vPatMonoXfer>()},
        {"pattern ROP with a source of the destination's format",
         [](Selection& s) {
             // The same ROP and colour as before, but the source is not 1 bpp, so no routine is
             // chosen.
             GPEBltParms p = s.Parms(s.video565, s.video565, 0xB8B8, Square64);
             p.solidColor = 0x1F;
             return p;
         },
         Unchanged},
    };
}

class BltSelection : public ::testing::Test {
protected:
    BltBoard board{{.chip = RK70, .mode = Mode640x480x16}};
};

TEST_F(BltSelection, EachKindOfBlitGetsItsRoutine) {
    ASSERT_TRUE(board.Ready());
    Selection s(board);
    for (const SelectCase& c : Cases()) {
        GPEBltParms p = c.parms(s);
        // Called directly rather than through BltPrepare, which would put WrappedBlt in pBlt and
        // hide the choice.
        board.Device().BltFunctionSelecter(&p);
        EXPECT_TRUE(p.pBlt == c.expected) << c.name;
    }
}

// The library's routines or the driver's wrapper of them.
bool IsEmulated(GPEBltFunction f) {
    return f == &GPE::EmulatedBlt || f == &GPE::EmulatedSolidFill || f == &GPE::EmulatedSrcCopy ||
           f == static_cast<GPEBltFunction>(&Tamber::EmulatedBltWrapper);
}

TEST_F(BltSelection, PrepareLeavesWhatTheEngineCannotToTheEmulation) {
    ASSERT_TRUE(board.Ready());
    Selection s(board);
    GPESurf* system = board.SystemSurface(64, 64, gpe16Bpp);
    // The four records are made before the first is prepared and share s.rect, which works because
    // they all use Square64.
    const std::vector<std::pair<const char*, GPEBltParms>> cases = {
        {"system-memory destination", s.Parms(system, nullptr, 0x0000, Square64)},
        {"24-bpp destination", s.Parms(s.video24, nullptr, 0x0000, Square64)},
        {"stretched", [&] {
             GPEBltParms p = s.Parms(s.video565, s.video565, 0xCCCC, Square64);
             p.bltFlags = BLT_STRETCH;
             return p;
         }()},
        {"keyed copy from system memory", [&] {
             GPEBltParms p = s.Parms(s.video565, s.system565, 0xCCCC, Square64);
             p.bltFlags = BLT_TRANSPARENT;
             return p;
         }()},
    };
    for (auto [name, p] : cases) {
        board.Device().BltPrepare(&p);
        // In these cases BltPrepare puts the wrapper in pBlt; the routine it chose is kept in the
        // device's BltRoutine.
        EXPECT_TRUE(p.pBlt == static_cast<GPEBltFunction>(&Tamber::WrappedBlt)) << name;
        EXPECT_TRUE(IsEmulated(board.Device().BltRoutine)) << name;
    }
    // The counterpart: the same ROP as the first two cases, on a 16-bpp video surface, must reach
    // the engine's fill, so the checks above cannot pass just because everything is emulated.
    GPEBltParms fill = s.Parms(s.video565, nullptr, 0x0000, Square64);
    board.Device().BltPrepare(&fill);
    EXPECT_TRUE(board.Device().BltRoutine == Trampoline<&BltRoutineSet::vSolidFill>());
}

struct GateCase {
    const char* name;
    bool commandBuffer;
    RECTL rect;
    bool mono;
    int allowed;
};

class BltSizeGate : public ::testing::TestWithParam<GateCase> {};

// One blit's host data stays within 6 MB of the ring.
TEST_P(BltSizeGate, HostDataBlitsFitTheRing) {
    const GateCase& c = GetParam();
    BltBoard board({.chip = RK80, .mode = Mode640x480x32, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    // Makes sure the option took effect, since the gate's answer for 8 MB depends on it.
    ASSERT_EQ(CmdManagerInstance->disabled, c.commandBuffer ? 0u : 1u);
    Selection s(board);
    // The rectangles are far larger than the 64 x 64 surfaces, which does no harm because the gate
    // is only asked and nothing is drawn.
    GPEBltParms p = s.Parms(s.videoRgb32, c.mono ? s.system1 : s.system8, 0xCCCC, c.rect);
    EXPECT_EQ(board.Device().BltSizeGate(&p), c.allowed) << c.name;
}

// At 32 bpp 2048 x 1024 pixels take 2,097,152 x 4 bytes, 8 MB, and are refused; 1024 x 1024 take 4
// MB and pass. The same 2048 x 1024 passes with a 1-bpp source, and 8 MB passes when there is no
// command buffer.
INSTANTIATE_TEST_SUITE_P(Sizes, BltSizeGate,
                         ::testing::Values(GateCase{"8 MB", true, {0, 0, 2048, 1024}, false, 0},
                                           GateCase{"4 MB", true, {0, 0, 1024, 1024}, false, 1},
                                           GateCase{"8 MB, no command buffer", false, {0, 0, 2048, 1024}, false, 1},
                                           GateCase{"2M mono pixels", true, {0, 0, 2048, 1024}, true, 1},
                                           GateCase{"8M mono pixels", true, {0, 0, 4096, 2048}, true, 0}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A record without a destination is reported where the checked build
// reports it, and no routine runs on it.
TEST(WrappedBlt, MissingDestinationIsReportedAndNotDrawn) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16});
    ASSERT_TRUE(board.Ready());
    GPEBltParms parms{};
    parms.pDst = board.Primary();
    parms.solidColor = 0;
    // BltPrepare is skipped, so a real engine fill is stored by hand; a wrapper that went on in
    // spite of the null prclDst would have something to run.
    board.Device().StoreBltRoutine(blt::Trampoline<&BltRoutineSet::vSolidFill>());
    // Has to exist before the call, so that the break is counted instead of stopping the test.
    platform::testing::ExpectDebugBreak expect;
    EXPECT_EQ(board.Device().WrappedBlt(&parms), 0);
    ASSERT_EQ(expect.Count(), 1u);
    EXPECT_NE(expect.Reasons()[0].find("driver\\2d\\blt at line 823"), std::string::npos) << expect.Reasons()[0];
    EXPECT_TRUE(board.Engine()->Executed().empty());
}

// What the software refresh of an 8-bpp rotated primary was given.
std::vector<RECTL> Refreshed;
// Copies the rectangle, because the pointer need not outlive the call.
void RecordRefresh(GPESurf*, GPESurf*, const RECTL* r) { Refreshed.push_back(*r); }

TEST(SoftwareRotationRefresh, EveryDrawOnThePrimaryIsRefreshedEvenAnEmptyOne) {
    BltBoard board({.chip = RK50, .mode = Mode640x480x8, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 0u);
    // Takes the place of the refresh routine in the shared table, so the test sees the rectangles
    // and no pixels are turned.
    BltRoutineTable.RotateRefreshRoutine = RecordRefresh;
    GPESurf* p = board.Primary();
    const LONG w = p->Width(), h = p->Height();
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {10, 20, 30, 40}, .rop4 = 0, .solidColor = 0});
    {
        // The library's DDI drops empty rectangles itself: a caller of the
        // device's own entries may not.
        RECTL empty{10, 20, 10, 40};
        GPEBltParms parms{};
        parms.pDst = p;
        parms.prclDst = &empty;
        parms.solidColor = 0;
        parms.xPositive = parms.yPositive = 1;
        // The order the library uses: prepare chooses the routine, pBlt draws, complete ends the
        // blit.
        board.Device().BltPrepare(&parms);
        (board.Device().*parms.pBlt)(&parms);
        board.Device().BltComplete(&parms);
    }
    // With left at -5 the horizontal range becomes 0 to w, while the vertical one keeps its top of
    // 20.
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {-5, 20, 30, 40}, .rop4 = 0, .solidColor = 0});
    // A draw beside the primary, so that four draws must give three refreshes.
    GPESurf* other = board.VideoSurface(32, 32, gpe8Bpp);
    BltHarness::Run(&board.Device(), Blit{.dst = other, .dstRect = {0, 0, 8, 8}, .rop4 = 0, .solidColor = 0});
    ASSERT_EQ(Refreshed.size(), 3u) << "only draws on the primary are refreshed";
    EXPECT_EQ(Refreshed[0].left, 10);
    EXPECT_EQ(Refreshed[0].bottom, 40);
    EXPECT_EQ(Refreshed[1].right - Refreshed[1].left, 0) << "the empty draw is refreshed as it is";
    // A side outside the surface widens that axis to the whole surface.
    EXPECT_EQ(Refreshed[2].left, 0);
    EXPECT_EQ(Refreshed[2].right, w);
    EXPECT_EQ(Refreshed[2].top, 20);
    EXPECT_LE(Refreshed[2].bottom, h);
}

}  // namespace
