// Tamber's mode set on the simulated board: the mode it offers, the shared
// heap and the primary, repeated mode sets, modes that do not fit, two
// device objects and the palette it hands to the class library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber_surf.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"
#include "platform/gpe/palette.h"
#include "sim/display/display_decode.h"

namespace core_test {
namespace {

// The whole log line has to match, so a message with a prefix or suffix added is not found. The
// search covers a snapshot of the log taken at the call.
bool Logged(const std::string& line) {
    const auto log = platform::DebugLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The offset one past the surface's last byte. Stride is in bytes, so 640 x 480 at 16 bpp with a
// 1280-byte stride placed at offset 0 ends at 614400.
DWORD SurfaceEnd(const GPESurf* surf) {
    return surf->OffsetInVideoMemory() + static_cast<DWORD>(surf->Stride() * surf->Height());
}

// Both surfaces are taken as half-open byte ranges, so two that merely touch do not overlap: one
// ending at 614400 and one starting there give false.
bool Overlap(const GPESurf* a, const GPESurf* b) {
    return a->OffsetInVideoMemory() < SurfaceEnd(b) && b->OffsetInVideoMemory() < SurfaceEnd(a);
}

// One desktop: the two settings applied before a second mode set, and the size that must come out.
// Rotation counts quarter turns, so 1 is 90 degrees and 3 is 270.
struct DesktopCase {
    const char* name;
    DWORD virtualScreen;
    DWORD rotation;
    int width, height;  // what GetModeInfo and the primary report
};
void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }

// Every row starts from the 800 x 600 mode. An odd virtualScreen doubles the width, an even one
// other than 0 the height, and the turn comes after the doubling: 800 x 600 becomes 1600 x 600,
// then 600 x 1600 when turned by 90.
const DesktopCase DesktopCases[] = {
    {"Plain", 0, 0, 800, 600},
    {"DoubleWidth", 1, 0, 1600, 600},
    {"DoubleHeight", 2, 0, 800, 1200},
    {"OddDoublesWidth", 3, 0, 1600, 600},
    {"EvenDoublesHeight", 4, 0, 800, 1200},
    {"DoubleWidthTurned90", 1, 1, 600, 1600},
    {"Turned180", 0, 2, 800, 600},
    {"Turned270", 0, 3, 600, 800},
};

class DesktopSizes : public ::testing::TestWithParam<DesktopCase> {};

// Start already sets the mode once with the default desktop. The case's settings are written after
// that, and the second SetMode has to pick them up, so the sizes checked below also show that a
// repeated mode set does not keep the old ones.
TEST_P(DesktopSizes, ModeInfoAndPrimaryFollowVirtualScreenAndRotation) {
    const DesktopCase& c = GetParam();
    ModeSetBoard board(BoardFor(0x7122, 64u << 20));
    Tamber* device = board.Start(ROW_800x600x16);
    ASSERT_NE(device, nullptr);
    VirtualScreen = c.virtualScreen;
    device->Rotation = c.rotation;
    ASSERT_EQ(device->SetMode(0, nullptr), S_OK);

    // The number only has to lie in the table's range, 0 to 222. Whatever it is, the answer
    // describes the row in DisplayModeNum, which fits NumModes reporting a single mode.
    for (const int modeNo : {0, 5, 222}) {
        GPEMode mode{};
        ASSERT_EQ(device->GetModeInfo(&mode, modeNo), S_OK);
        EXPECT_EQ(mode.modeId, static_cast<int>(ROW_800x600x16)) << modeNo;
        EXPECT_EQ(mode.width, c.width);
        EXPECT_EQ(mode.height, c.height);
        EXPECT_EQ(mode.Bpp, 16);
        EXPECT_EQ(mode.frequency, 60);
        EXPECT_EQ(mode.format, gpe16Bpp);
    }
    EXPECT_EQ(device->NumModes(), 1);
    EXPECT_EQ(device->ScreenWidth(), c.width);
    EXPECT_EQ(device->ScreenHeight(), c.height);
    ASSERT_NE(device->PrimarySurface(), nullptr);
    EXPECT_EQ(device->PrimarySurface()->ScreenWidth(), c.width);
    EXPECT_EQ(device->PrimarySurface()->ScreenHeight(), c.height);
    // Without hardware rotation the rotated desktop is copied into a frame
    // buffer of the unrotated size.
    if (c.rotation) {
        ASSERT_NE(device->RotationSurface, nullptr);
        // An odd rotation swaps the sides back. For the 600 x 1600 desktop the frame buffer is
        // 1600 x 600, while a half turn keeps 800 x 600 for both surfaces.
        EXPECT_EQ(device->RotationSurface->ScreenWidth(), c.rotation & 1 ? c.height : c.width);
        EXPECT_EQ(device->RotationSurface->ScreenHeight(), c.rotation & 1 ? c.width : c.height);
    } else {
        EXPECT_EQ(device->RotationSurface, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DesktopSizes, ::testing::ValuesIn(DesktopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 223 is the first number past the end, next to the 222 accepted above. A null mode pointer is
// refused with the same code even though number 0 is valid.
TEST(ModeInfo, NumbersOutsideTheTableAreRefused) {
    ModeSetBoard board(BoardFor(0x7122));
    Tamber* device = board.Start(ROW_640x480x8);
    ASSERT_NE(device, nullptr);
    GPEMode mode{};
    EXPECT_EQ(device->GetModeInfo(&mode, 223), E_INVALIDARG);
    EXPECT_EQ(device->GetModeInfo(&mode, -1), E_INVALIDARG);
    EXPECT_EQ(device->GetModeInfo(nullptr, 0), E_INVALIDARG);
}

// The expected engineMode combines three fields: the rotation in bits 0-1, the depth code in bits
// 8-9 (0 for 8 bpp, 1 for 16, 3 for 32) and the small-mode bit 0x4000. A 480-wide 16 bpp mode
// turned by 270 gives 0x4000 + 0x0100 + 3 = 0x4103.
struct EngineModeCase {
    const char* name;
    DWORD row;
    DWORD rotation;
    DWORD engineMode;
};
void PrintTo(const EngineModeCase& c, std::ostream* os) { *os << c.name; }

const EngineModeCase EngineModeCases[] = {
    {"Pal8Wide", ROW_640x480x8, 0, 0x0000},
    {"Rgb16Wide", ROW_640x480x16, 0, 0x0100},
    {"Rgb32Wide", ROW_640x480x32, 0, 0x0300},
    {"Rgb16Narrow", ROW_480x234x16, 0, 0x4100},
    {"Rgb16NarrowTurned270", ROW_480x234x16, 3, 0x4103},
    // The small-mode bit looks at the width before rotation: 600 wide turned is still wide.
    {"Rgb16WideTurned90", ROW_800x600x16, 1, 0x0101},
};

class EngineModes : public ::testing::TestWithParam<EngineModeCase> {};

// EngineMode and EngineModeForFormat must agree on depth and small mode but differ in rotation,
// which only EngineMode carries. For 0x4103 the function has to return 0x4100, hence the mask that
// drops the low two bits.
TEST_P(EngineModes, FollowDepthWidthAndRotation) {
    const EngineModeCase& c = GetParam();
    ModeSetBoard board(BoardFor(0x7122));
    Tamber* device = board.Start(c.row);
    ASSERT_NE(device, nullptr);
    device->Rotation = c.rotation;
    // HardwareRotation is set along with Rotation here; the desktop size cases leave it alone and
    // expect a separate RotationSurface instead.
    device->HardwareRotation = c.rotation ? 1 : 0;
    ASSERT_EQ(device->SetMode(0, nullptr), S_OK);
    EXPECT_EQ(device->EngineMode, c.engineMode);
    EXPECT_EQ(EngineModeForFormat(device, device->PrimarySurface()->Format()), c.engineMode & ~3u);
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineModes, ::testing::ValuesIn(EngineModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 480-wide mode makes the small-mode bit visible: 8 bpp gives 0x4000 although its depth code
// is 0. For 24 and 4 bpp that bit is missing too, so the result is a plain 0. A wide 8 bpp mode
// also yields 0, so 0 alone does not tell a caller that the format was refused.
TEST(EngineModes, FormatsWithoutAnEngineDepthGiveZero) {
    ModeSetBoard board(BoardFor(0x7122));
    Tamber* device = board.Start(ROW_480x234x16);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(EngineModeForFormat(device, gpe8Bpp), 0x4000u);
    EXPECT_EQ(EngineModeForFormat(device, gpe32Bpp), 0x4300u);
    EXPECT_EQ(EngineModeForFormat(device, gpe24Bpp), 0u);
    EXPECT_EQ(EngineModeForFormat(device, gpe4Bpp), 0u);
}

// The display-mode escape changes DisplayModeNum and the class library sets
// the mode again on the same object: the old primary goes back to the one
// heap, and the new one is placed around surfaces that are still alive.
TEST(RepeatedModeSet, ReplacesThePrimaryInTheSameHeapAroundLiveSurfaces) {
    ModeSetBoard board(BoardFor(0x7122));
    Tamber* device = board.Start(ROW_640x480x16);
    ASSERT_NE(device, nullptr);
    SurfaceHeap* heap = VideoHeap;

    GPESurf* bitmap = nullptr;
    ASSERT_EQ(device->AllocSurface(&bitmap, 64, 64, gpe16Bpp, GPE_PREFER_VIDEO_MEMORY), S_OK);
    std::unique_ptr<GPESurf> kept(bitmap);
    ASSERT_TRUE(bitmap->InVideoMemory());
    // Taken while both the first primary and the bitmap are allocated, so the sum after the mode
    // change has to account for the two primaries only.
    const DWORD available = heap->Available();
    // A known pattern in the live bitmap shows whether the new primary was placed, or anything
    // cleared, over it. The check at the end reads 64 * 64 * 2 = 8192 bytes of it.
    std::memset(bitmap->Buffer(), 0x3C, static_cast<size_t>(bitmap->Stride()) * bitmap->Height());

    DisplayModeNum = ROW_1024x768x32;
    ASSERT_EQ(device->SetMode(0, nullptr), S_OK);
    EXPECT_EQ(VideoHeap, heap);
    EXPECT_EQ(device->m_videoHeap, heap);
    const GPESurf* primary = device->PrimarySurface();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->Format(), gpe32Bpp);
    EXPECT_EQ(primary->ScreenWidth(), 1024);
    EXPECT_FALSE(Overlap(primary, bitmap));
    // The old primary came back and only the new one was taken.
    EXPECT_EQ(heap->Available(), available + 640 * 480 * 2 - 1024 * 768 * 4);
    const auto* bytes = static_cast<const BYTE*>(bitmap->Buffer());
    EXPECT_TRUE(std::all_of(bytes, bytes + 64 * 64 * 2, [](BYTE b) { return b == 0x3C; }));

    // The pipe now scans the new primary.
    EXPECT_EQ(device->PrimaryOffset, primary->OffsetInVideoMemory());
    // Three records of the start address must agree: the object's own offset, the shared table
    // indexed by object, and what the simulated pipe decodes from its registers.
    EXPECT_EQ(DesktopStartOffsets[0], device->PrimaryOffset);
    EXPECT_EQ(board.Board().Find<sim::display::DisplayDecode>()->StartAddress(0), device->PrimaryOffset);
}

// A mode whose surfaces do not fit, with the complete log line that tells which allocation gave
// up.
struct TooLargeCase {
    const char* name;
    WORD chip;
    DWORD row;
    DWORD rotation;
    DWORD hardwareRotation;
    const char* message;
};
void PrintTo(const TooLargeCase& c, std::ostream* os) { *os << c.name; }

// The sizes pick the allocation that fails. In the two rotation rows the primary alone, 5 MB or 3
// MB, still fits in the 8 MB, so it has been taken by the time the rotation surface fails and has
// to be released again.
const TooLargeCase TooLargeCases[] = {
    // 12 MB of primary in 8 MB of video memory.
    {"Primary", 0x7122, ROW_2048x1536x32, 0, 0, "Couldn't allocate primary surface"},
    // RK50 rotates in software: a second 5 MB frame buffer of the unrotated size.
    {"SoftwareRotationSurface", 0x3371, ROW_1280x1024x32, 1, 0, "Couldn't allocate software rotation surface"},
    // RK20 rotates in hardware into a surface of its own; the TV encoder keeps 3 MB.
    {"HardwareRotationSurface", 0x3157, ROW_1024x768x32, 1, 1, "Couldn't allocate hardware rotation surface"},
};

class TooLargeModes : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLargeModes, FailTheModeSetAndLeaveNothingBehind) {
    const TooLargeCase& c = GetParam();
    ModeSetBoard board(BoardFor(c.chip, 8u << 20));
    Tamber* device = board.Start(ROW_640x480x8);
    ASSERT_NE(device, nullptr);
    const DWORD activeBefore = ActiveDevices;
    // The successful mode set in Start has already switched outputs on. Clearing the variable
    // makes any switching by the failing mode set show up as a non-zero value.
    ActiveDevices = 0;
    // Measured while the 640 x 480 8 bpp primary is still held. After the failure the heap must
    // have exactly its 307200 bytes more.
    const DWORD available = VideoHeap->Available();
    device->Rotation = c.rotation;
    device->HardwareRotation = c.hardwareRotation;
    DisplayModeNum = c.row;
    HPALETTE palette = nullptr;
    EXPECT_EQ(device->SetMode(0, &palette), E_OUTOFMEMORY);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_EQ(device->PrimarySurface(), nullptr);
    EXPECT_EQ(device->RotationSurface, nullptr);
    EXPECT_EQ(palette, nullptr);
    // The previous primary was given back and no part of the new surfaces kept.
    EXPECT_EQ(VideoHeap->Available(), available + 640 * 480);
    // The outputs were not switched to a mode without a frame buffer.
    EXPECT_EQ(ActiveDevices, 0u);
    // Guards the check above it: the earlier good mode set did make ActiveDevices non-zero, so a 0
    // after the failure means something.
    EXPECT_NE(activeBefore, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, TooLargeModes, ::testing::ValuesIn(TooLargeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Start sets the mode on object 0 only. ActiveDevices must still be 0 then, and change once object
// 1 has set its mode too, when both primaries exist.
TEST(TwoMonitors, OnlyTheSecondObjectSwitchesTheOutputsAndBothShareTheHeap) {
    ModeSetBoard board(BoardFor(0x7122), 2);
    Tamber* first = board.Start(ROW_800x600x16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ActiveDevices, 0u);
    ASSERT_NE(first->PrimarySurface(), nullptr);

    Tamber* second = DeviceObjects[1];
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->SetMode(0, nullptr), S_OK);
    EXPECT_NE(ActiveDevices, 0u);
    EXPECT_EQ(second->m_videoHeap, first->m_videoHeap);
    EXPECT_FALSE(Overlap(first->PrimarySurface(), second->PrimarySurface()));
    EXPECT_EQ(DesktopStartOffsets[0], first->PrimaryOffset);
    EXPECT_EQ(DesktopStartOffsets[1], second->PrimaryOffset);
}

// StartedBoard is used directly because ModeSetBoard's Start would set object 0's mode and so
// create the heap. Here both objects exist but no heap does, and object 1 must fail without making
// one.
TEST(TwoMonitors, TheSecondObjectCannotSetAModeBeforeTheFirstMadeTheHeap) {
    StartedBoard started(BoardFor(0x7122), 2);
    ASSERT_NE(started.Start(), nullptr);
    DisplayModeNum = ROW_640x480x16;
    EXPECT_EQ(DeviceObjects[1]->SetMode(0, nullptr), E_OUTOFMEMORY);
    EXPECT_TRUE(Logged("new SurfaceHeap failed"));
    EXPECT_EQ(DeviceObjects[1]->PrimarySurface(), nullptr);
}

TEST(ModePalette, EightBitModesGetTheDefaultPalette) {
    ModeSetBoard board(BoardFor(0x7122));
    HPALETTE handle = nullptr;
    ASSERT_NE(board.Start(ROW_640x480x8, &handle), nullptr);
    const GPEPalette* palette = GPEPaletteFromHandle(handle);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->iMode, PAL_INDEXED);
    ASSERT_EQ(palette->cColors, 256u);
    const PALETTEENTRY fixed[][3] = {
        {{0, 0, 0, 0}, {0x80, 0, 0, 0}, {0xA6, 0xCA, 0xF0, 0}},
        {{0xFF, 0xFB, 0xF0, 0}, {0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}},
    };
    // Palette indexes that go with the colours in fixed by group and position: at[1][1] is 249, so
    // entry 249 must be fixed[1][1], pure red. Both ends of the palette are sampled.
    const ULONG at[][3] = {{0, 1, 9}, {246, 249, 255}};
    for (int group = 0; group < 2; ++group) {
        for (int i = 0; i < 3; ++i) {
            const PALETTEENTRY got = PaletteEntryOf(*palette, at[group][i]);
            const PALETTEENTRY& want = fixed[group][i];
            EXPECT_EQ(got.peRed, want.peRed) << at[group][i];
            EXPECT_EQ(got.peGreen, want.peGreen) << at[group][i];
            EXPECT_EQ(got.peBlue, want.peBlue) << at[group][i];
        }
    }
    // The handle from SetMode is the caller's to delete. The palette pointer was obtained from it,
    // so this comes after the last use.
    EngDeletePalette(handle);
}

// The expected masks stand in the order red, green, blue, alpha. count is how many of them the
// palette holds: 3 without alpha, 4 with it.
struct MaskCase {
    const char* name;
    DWORD row;
    ULONG masks[4];
    ULONG count;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD ARGB_ROW = CUSTOM_MODE_ROW;  // filled as a 640 x 480 row with alpha below

const MaskCase MaskCases[] = {
    {"Rgb565", ROW_640x480x16, {0xF800, 0x7E0, 0x1F, 0}, 3},
    {"Xrgb8888", ROW_640x480x32, {0xFF0000, 0xFF00, 0xFF, 0}, 3},
    {"Argb8888", ARGB_ROW, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 4},
};

class ModeMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ModeMasks, DeeperModesGetBitFieldsAndTheColourMasks) {
    const MaskCase& c = GetParam();
    // The row is filled before the board starts, since Start sets the mode from it. Every case
    // fills it, but only Argb8888 selects it.
    ModeTimingTable[ARGB_ROW] = ModeTimingTable[ROW_640x480x32];
    // The copy brings the source row's modeId along, so it is replaced with this row's own index.
    ModeTimingTable[ARGB_ROW].modeId = ARGB_ROW;
    ModeTimingTable[ARGB_ROW].alphaMask = 0xFF000000;
    ModeSetBoard board(BoardFor(0x7122));
    HPALETTE handle = nullptr;
    ASSERT_NE(board.Start(c.row, &handle), nullptr);
    const GPEPalette* palette = GPEPaletteFromHandle(handle);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->iMode, PAL_BITFIELDS);
    ASSERT_EQ(palette->cColors, c.count);
    for (ULONG i = 0; i < c.count; ++i) EXPECT_EQ(palette->colors[i], c.masks[i]) << i;
    // GetColorMasks has four entries in every mode, so the alpha mask is checked here even when
    // the palette stops at three colours; it must then be 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetColorMasks()[i], c.masks[i]) << i;
    EngDeletePalette(handle);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeMasks, ::testing::ValuesIn(MaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core_test
