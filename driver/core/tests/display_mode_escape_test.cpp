// The display-mode escape as an application uses it: enter shows a
// temporary picture at another row of the mode table on the monitor, leave
// puts the desktop, its timing, the palette and the pointer back. The timing
// is held against edid-decode's DMT timings, the checkerboard against one
// painted here, the 8-bit palette against the published VGA default table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/2d/tests/turned_surface.h"
#include "driver/core/driver_config.h"
#include "driver/core/mode_set.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tests/display_mode_board.h"
#include "driver/core/tests/modules/test_painter.h"
#include "driver/core/tests/vga_palette_literal.h"
#include "driver/display/tests/timing_expect.h"
#include "driver/display/vga_defaults.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/gpe/surface_heap.h"
#include "platform/testing/eventually.h"
#include "sim/engine3d/engine3d.h"

namespace {

using namespace display_mode_test;

// A DMT timing from edid-decode, in the decoded form of the simulated chip.
std::optional<sim::display::PipeTiming> DmtTiming(const char* id) {
    std::string text;
    // popen succeeds even when the tool is missing, as the shell it starts runs anyway. The text
    // is then empty, the header does not match and the caller gets nullopt, which the tests assert
    // on, so a missing edid-decode fails them instead of passing.
    FILE* pipe = popen((std::string("/usr/bin/edid-decode --dmt ") + id + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    std::smatch m;
    static const std::regex header(R"(DMT 0x[0-9a-f]+:\s+(\d+)x(\d+))");
    static const std::regex porches(
        R"(([HV])front\s+(\d+) [HV]sync\s+(\d+) [HV]back\s+(\d+) [HV]pol ([NP])(?: [HV]border (\d+))?)");
    if (!std::regex_search(text, m, header)) return std::nullopt;
    sim::display::PipeTiming t{};
    t.hActive = static_cast<DWORD>(std::stoul(m[1]));
    t.vActive = static_cast<DWORD>(std::stoul(m[2]));
    // Both the horizontal and the vertical line must be seen; text with just one of them gives
    // nullopt, not a timing half filled with zeros.
    bool h = false, v = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), porches); it != std::sregex_iterator(); ++it) {
        const auto& p = *it;
        const DWORD front = static_cast<DWORD>(std::stoul(p[2])), sync = static_cast<DWORD>(std::stoul(p[3])),
                    back = static_cast<DWORD>(std::stoul(p[4]));
        // Borders count as blanking, as the chip's timing has none.
        const DWORD border = p[6].matched ? static_cast<DWORD>(std::stoul(p[6])) : 0;
        if (p[1] == "H") {
            // The positions add up from the active area. A line with 640 active, front 8, sync 96,
            // back 40 and border 8 gives a sync start of 656, a sync end of 752 and a total of 752
            // + 40 + 8 = 800; the border counts on both sides.
            t.hSyncStart = t.hActive + border + front;
            t.hSyncEnd = t.hSyncStart + sync;
            t.hTotal = t.hSyncEnd + back + border;
            t.hSyncNegative = p[5] == "N";
            h = true;
        } else {
            t.vSyncStart = t.vActive + border + front;
            t.vSyncEnd = t.vSyncStart + sync;
            t.vTotal = t.vSyncEnd + back + border;
            t.vSyncNegative = p[5] == "N";
            v = true;
        }
    }
    if (!h || !v) return std::nullopt;
    return t;
}

// What edid-decode gives and the chip decodes both: totals, active area,
// sync position and width (modulo the pipe's field width), polarity.
std::string DmtDifferences(const PipePicture& picture, const sim::display::PipeTiming& want) {
    const display_test::EndPeriods periods = picture.pipe == 0 ? display_test::IGA1_PERIODS : display_test::IGA2_PERIODS;
    const sim::display::PipeTiming& got = picture.timing;
    std::string out;
    // A non-zero period compares modulo that period, for fields that hold just the low bits of a
    // position: with a period of 256, 968 and 712 agree. A period of 0 asks for equality.
    // Differences are collected into one string, so a failure names each checked field that is
    // off.
    auto check = [&](const char* name, DWORD a, DWORD b, DWORD period = 0) {
        if (period ? (a - b) % period != 0 : a != b)
            out += std::string(" ") + name + " " + std::to_string(a) + "/" + std::to_string(b);
    };
    check("htotal", got.hTotal, want.hTotal);
    check("hactive", got.hActive, want.hActive);
    check("hsyncstart", got.hSyncStart, want.hSyncStart);
    check("hsyncend", got.hSyncEnd, want.hSyncEnd, periods.hSync);
    check("vtotal", got.vTotal, want.vTotal);
    check("vactive", got.vActive, want.vActive);
    check("vsyncstart", got.vSyncStart, want.vSyncStart);
    check("vsyncend", got.vSyncEnd, want.vSyncEnd, periods.vSync);
    check("hpol", got.hSyncNegative, want.hSyncNegative);
    check("vpol", got.vSyncNegative, want.vSyncNegative);
    return out;
}

// The checkerboard as it must look: 100-pixel squares, light where the
// square row and column are both even or both odd.
bool CheckerLight(DWORD x, DWORD y) { return (x / 100 % 2) == (y / 100 % 2); }

// The first pixel of the picture that differs from `expected`, or "".
template <typename Expected>
std::string FirstWrongPixel(const PipePicture& picture, Expected expected) {
    // Goes row by row and stops at the first difference, so a failure prints one pixel and not a
    // whole screen. A picture with no pixels also gives the empty string, so the size needs its
    // own check.
    for (DWORD y = 0; y < picture.height; ++y)
        for (DWORD x = 0; x < picture.width; ++x) {
            const Rgb want = expected(x, y);
            const Rgb got = picture.At(x, y);
            if (!(got == want)) {
                char text[128];
                std::snprintf(text, sizeof text, "(%u, %u) shows %02X%02X%02X, expected %02X%02X%02X", x, y,
                              got.red, got.green, got.blue, want.red, want.green, want.blue);
                return text;
            }
        }
    return "";
}

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

// Light pixels at 8 bits per pixel are index 0x0F, shown through the first palette.
Rgb LightOf(DisplayModeBoard& board, DWORD bpp) {
    // At 8 bits the colour is read from the DAC at the moment of the call, so ask for it after the
    // enter has loaded its palette and before the leave puts the old one back.
    return bpp == 8 ? Rgb{board.Board().Vga().DacUnit().Levels(0, 0x0F).red,
                          board.Board().Vga().DacUnit().Levels(0, 0x0F).green,
                          board.Board().Vga().DacUnit().Levels(0, 0x0F).blue}
                    : WHITE;
}
Rgb DarkOf(DisplayModeBoard& board, DWORD bpp) {
    const sim::PaletteEntry e = board.Board().Vga().DacUnit().Levels(0, 0);
    return bpp == 8 ? Rgb{e.red, e.green, e.blue} : BLACK;
}

struct ModeCase {
    const char* name;
    // The escape takes the size and depth beside the row, so all four have to describe the same
    // mode; dmt names the timing that size must show.
    DWORD row, width, height, bpp;
    const char* dmt;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

constexpr ModeCase MODES[] = {
    {"800x600x16", 3, 800, 600, 16, "0x09"},  {"1024x768x32", 8, 1024, 768, 32, "0x10"},
    {"640x480x32", 2, 640, 480, 32, "0x04"},  {"1024x768x16", 6, 1024, 768, 16, "0x10"},
    {"800x600x8", 4, 800, 600, 8, "0x09"},    {"640x480x8", 1, 640, 480, 8, "0x04"},
};

// What a person sees before and after: the monitor's picture, timing and
// start address, both palettes.
struct Seen {
    PipePicture crt;
    sim::Dac::Palette first, second;
};
Seen Look(DisplayModeBoard& board) {
    std::optional<PipePicture> crt = board.Shown("CRT");
    // A function that returns a value cannot use ASSERT, so a dark monitor is reported here and an
    // empty picture is handed on.
    EXPECT_TRUE(crt.has_value()) << "the monitor shows nothing";
    return {crt.value_or(PipePicture{}), board.Palette(0), board.Palette(1)};
}

// An 8-bit switch leaves the second palette with its default load: only the
// first is saved.
void ExpectSame(const Seen& before, const Seen& after, bool secondPalette = true) {
    EXPECT_EQ(after.crt.startAddress, before.crt.startAddress);
    EXPECT_EQ(display_test::TimingDifferences(after.crt.timing, before.crt.timing, {1, 1, 1, 1}), "");
    EXPECT_EQ(after.crt.format, before.crt.format);
    EXPECT_TRUE(after.crt.pixels == before.crt.pixels) << "the desktop picture is not back";
    EXPECT_TRUE(after.first == before.first) << "the first palette is not back";
    if (secondPalette) {
        EXPECT_TRUE(after.second == before.second) << "the second palette is not back";
    }
}

// A desktop that differs from any temporary picture.
void PaintDesktop(Tamber& device) {
    GPESurf* p = device.PrimarySurface();
    // Fills the whole stride with a value that changes along and between rows, so a desktop
    // shifted by a byte or a row does not pass for the same picture. The byte wraps: index 50 in
    // row 10 gives 250 + 30 = 280, stored as 24.
    for (int y = 0; y < p->Height(); ++y) {
        BYTE* row = p->GetPtr(0, y);
        for (int i = 0; i < p->Stride(); ++i) row[i] = static_cast<BYTE>(i * 5 + y * 3);
    }
}

class DisplayModeEnter : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DisplayModeEnter, ShowsTheCheckerboardAtTheRowsTimingAndLeavePutsTheDesktopBack) {
    const ModeCase& c = GetParam();
    DisplayModeBoard board({});
    ASSERT_TRUE(board.Ready());
    // Desktop and pointer must be in place before Look and the heap reading, since the leave is
    // held against that state.
    PaintDesktop(board.Device());
    board.ShowPointer();
    const std::vector<DWORD> pointerOn = board.PlaneControls();
    // Bit 0 of a control word turns its plane on. One plane has to be lit here, or the check that
    // the enter switches the planes off would pass without proving anything.
    ASSERT_TRUE((pointerOn[0] | pointerOn[1] | pointerOn[2]) & 1) << "no plane carries the pointer";
    const DWORD heapBefore = VideoHeap->Available();
    const Seen before = Look(board);
    // DAC writes are counted from this mark. It is not moved before the leave, so the later count
    // of zero at 16 and 32 bits covers the enter and the leave together.
    const size_t logMark = board.LogSize();

    // The request is six words: 1 to enter or 0 to leave, width, height, bits per pixel, the
    // painter's argument and the mode row.
    ASSERT_EQ(board.Escape({1, c.width, c.height, c.bpp, 0, c.row}), 1);
    const std::optional<PipePicture> shown = board.Shown("CRT");
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->width, c.width);
    ASSERT_EQ(shown->height, c.height);
    const auto dmt = DmtTiming(c.dmt);
    ASSERT_TRUE(dmt.has_value()) << "edid-decode gave no DMT " << c.dmt;
    EXPECT_EQ(DmtDifferences(*shown, *dmt), "");
    const Rgb light = LightOf(board, c.bpp), dark = DarkOf(board, c.bpp);
    // If both colours came out the same, a picture of one flat colour would pass as a
    // checkerboard.
    EXPECT_NE(light, dark);
    EXPECT_EQ(FirstWrongPixel(*shown, [&](DWORD x, DWORD y) { return CheckerLight(x, y) ? light : dark; }), "");
    for (DWORD control : board.PlaneControls()) EXPECT_EQ(control & 1, 0u) << "a pointer plane stays on";
    if (c.bpp == 8) {
        for (DWORD i = 0; i < 256; ++i) {
            // Entry 41: the driver repeats entry 40 where the published table has 0x3F1000.
            const DWORD want = i == 41 ? 0x3F0000 : vga_palette_test::PUBLISHED_VGA_PALETTE[i];
            const sim::PaletteEntry e = board.Palette(0)[i];
            EXPECT_EQ(static_cast<DWORD>(e.red) << 16 | static_cast<DWORD>(e.green) << 8 | e.blue, want)
                << "first palette entry " << i;
        }
        EXPECT_GT(board.DacWritesSince(logMark), 0u);
    } else {
        EXPECT_TRUE(board.Palette(0) == before.first);
        EXPECT_TRUE(board.Palette(1) == before.second);
        EXPECT_EQ(board.DacWritesSince(logMark), 0u) << "a 16/32-bit enter touched the DAC";
    }
    // Copied while the temporary picture is up: the leave does not restore the second palette
    // after an 8-bit enter, and this copy is what the default load is compared with at the end.
    const sim::Dac::Palette secondWhileEntered = board.Palette(1);
    const DWORD temporaryStart = shown->startAddress;

    ASSERT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
    ExpectSame(before, Look(board), c.bpp != 8);
    EXPECT_EQ(board.PlaneControls(), pointerOn) << "the pointer is not back";
    EXPECT_EQ(VideoHeap->Available(), heapBefore) << "the temporary primary was not freed";
    if (c.bpp != 8) {
        EXPECT_EQ(board.DacWritesSince(logMark), 0u) << "a 16/32-bit leave touched the DAC";
    }
    // LoadDefaultPalette writes palette entries, so this runs after ExpectSame has compared the
    // palettes with the desktop's.
    if (c.bpp == 8) {
        // The second palette held what the second palette's default load writes.
        LoadDefaultPalette();
        EXPECT_TRUE(board.Palette(1) == secondWhileEntered) << "second palette differs from the default load";
    }

    // The save block is empty again: a new enter is taken and lands where the first did.
    ASSERT_EQ(board.Escape({1, c.width, c.height, c.bpp, 0, c.row}), 1);
    // Landing at the first enter's address shows that the heap block was really given back and can
    // be used again.
    EXPECT_EQ(board.Shown("CRT")->startAddress, temporaryStart);
    ASSERT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeEnter, ::testing::ValuesIn(MODES),
                         [](const auto& info) { return std::string(info.param.name); });

// Bad requests change nothing the monitor shows and answer as noted.
struct BadCase {
    const char* name;
    Request request;
    // Bytes handed to the escape. A full request is six words, 24 bytes, so the 20 of FiveWords
    // cut off the row.
    ULONG size;
    int result;
    DWORD lastError;  // 0: not looked at
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DisplayModeBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(DisplayModeBadInput, LeavesTheDisplayUntouched) {
    const BadCase& c = GetParam();
    DisplayModeBoard board({});
    ASSERT_TRUE(board.Ready());
    PaintDesktop(board.Device());
    const Seen before = Look(board);
    const size_t logMark = board.LogSize();
    // The record against an inaccessible page: nothing past `size` is read.
    escape_test::GuardedBuffer in(c.size);
    // The copy is limited by the smaller size: 20 bytes for FiveWords, none for Empty. A full copy
    // would itself run into the guarded page.
    std::memcpy(in.Data(), &c.request, std::min<size_t>(c.size, sizeof c.request));
    // Cleared after the board has started, so a code left by the start-up cannot pass for one set
    // by the escape.
    SetLastError(0);
    EXPECT_EQ(board.EscapeBytes(in.Data(), c.size), c.result);
    if (c.lastError) {
        EXPECT_EQ(GetLastError(), c.lastError);
    }
    EXPECT_EQ(board.LogSize(), logMark) << "a register was written";
    ExpectSame(before, Look(board));
}

// A leave without an enter is no error: it answers 1 as a real leave does, and still must write no
// register.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayModeBadInput,
    ::testing::Values(BadCase{"RowPastTheTable", {1, 640, 480, 16, 0, 223}, 24, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"HugeRow", {1, 640, 480, 16, 0, 0xFFFFFFFF}, 24, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"Depth24", {1, 640, 480, 24, 0, 2}, 24, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"Depth0", {1, 640, 480, 0, 0, 2}, 24, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"FiveWords", {1, 640, 480, 16, 0, 3}, 20, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"Empty", {}, 0, -1, ERROR_INVALID_PARAMETER},
                      BadCase{"LeaveWithoutEnter", {0, 0, 0, 0, 0, 0}, 24, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No pointer shape yet: its planes are off and stay off after the leave.
TEST(DisplayModeSecondEnter, IsRefusedAndTheFirstStillLeavesCleanly) {
    DisplayModeBoard board({});
    ASSERT_TRUE(board.Ready());
    PaintDesktop(board.Device());
    const Seen before = Look(board);
    const std::vector<DWORD> planes = board.PlaneControls();
    const DWORD heapBefore = VideoHeap->Available();
    ASSERT_EQ(board.Escape({1, 800, 600, 16, 0, 3}), 1);
    const Seen entered = Look(board);
    const DWORD heapEntered = VideoHeap->Available();
    const size_t logMark = board.LogSize();
    EXPECT_EQ(board.Escape({1, 1024, 768, 32, 0, 8}), -1);
    EXPECT_EQ(board.LogSize(), logMark);
    EXPECT_EQ(VideoHeap->Available(), heapEntered) << "the refused enter allocated";
    ExpectSame(entered, Look(board));
    // The leave works from what the first enter saved. Had the refused one overwritten it, the 800
    // x 600 picture would come back here in place of the desktop.
    ASSERT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
    ExpectSame(before, Look(board));
    EXPECT_EQ(board.PlaneControls(), planes) << "a plane that was off came on";
    EXPECT_EQ(VideoHeap->Available(), heapBefore);
}

// Row 8 and 32 bits are valid, so the request gets past the argument checks and fails at the
// allocation: 8192 x 8192 x 4 bytes are 256 MB. The result is then the allocation's own negative
// code, so the test asks for less than zero and not for -1.
TEST(DisplayModeVideoMemory, AFailedTemporaryPrimaryReturnsTheAllocationsResultAndChangesNothing) {
    DisplayModeBoard board({});
    ASSERT_TRUE(board.Ready());
    PaintDesktop(board.Device());
    const Seen before = Look(board);
    // Larger than the whole of video memory.
    const int result = board.Escape({1, 8192, 8192, 32, 0, 8});
    EXPECT_LT(result, 0);
    ExpectSame(before, Look(board));
    // Nothing was kept: a proper enter is taken afterwards.
    EXPECT_EQ(board.Escape({1, 800, 600, 16, 0, 3}), 1);
    EXPECT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
    ExpectSame(before, Look(board));
}

// ShowImgDLL: the library's picture when it paints, else the checkerboard.
struct PainterCase {
    const char* name;
    std::vector<BYTE> value;  // ShowImgDLL's bytes (REG_SZ)
    DWORD bpp;
    // Goes into the fifth word of the request and into TileOn, so the expected picture uses the
    // argument the library was given.
    int paintArgument;
    bool painted;  // the library's picture, else the checkerboard
};
void PrintTo(const PainterCase& c, std::ostream* os) { *os << c.name; }

std::vector<BYTE> Wide(std::u16string text, bool terminated = true) {
    // Without the terminator the value ends at its last character, as a registry string may be
    // stored without one.
    if (terminated) text.push_back(0);
    std::vector<BYTE> bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

// 39 characters: the buffer's whole room with the terminator.
const std::u16string kLongPainterName = u"\\Windows\\App\\DisplayModeTestPainter.dll";
// sizeof counts bytes with the terminator: 80 / 2 - 1 = 39. If the name is changed to another
// length the build stops here, as the two cases built on it rely on filling the buffer exactly.
static_assert(sizeof(u"\\Windows\\App\\DisplayModeTestPainter.dll") / 2 - 1 == 39);

std::vector<PainterCase> PainterCases() {
    return {
        {"Paints16", Wide(u"DisplayModeTestPainter.dll"), 16, 0, true},
        {"Paints8WithItsArgument", Wide(u"DisplayModeTestPainter.dll"), 8, 1, true},
        {"Paints32AtALongName", Wide(kLongPainterName), 32, 0, true},
        // Forty characters fill the buffer without a terminator: the first
        // 39 are read, and they name the painter.
        {"UnterminatedNameIsCut", Wide(kLongPainterName + u"X", false), 16, 1, true},
        {"NoPaintExport", Wide(u"DisplayModeNoPainter.dll"), 16, 0, false},
        {"NotLoadable", Wide(u"NoSuchPainter.dll"), 16, 0, false},
        {"PainterFails", Wide(u"DisplayModeTestPainter.dll"), 16, painter_test::PAINTER_FAIL, false},
        {"PainterFails8", Wide(u"DisplayModeTestPainter.dll"), 8, painter_test::PAINTER_FAIL, false},
    };
}

class DisplayModePainter : public ::testing::TestWithParam<PainterCase> {};

TEST_P(DisplayModePainter, ShowsTheLibrarysPictureOrTheCheckerboard) {
    const PainterCase& c = GetParam();
    platform::SetRegistryValue(kDriverKey, u"ShowImgDLL", REG_SZ, c.value);
    DisplayModeBoard board({});
    ASSERT_TRUE(board.Ready());
    // Emptied after the start, so a painter failure found in the text below comes from this enter.
    platform::ClearDebugLog();
    // The row must fit the depth: 4 is 800 x 600 at 8 bits, 3 at 16 and 5 at 32.
    const DWORD row = c.bpp == 8 ? 4 : c.bpp == 16 ? 3 : 5;  // 800 x 600
    ASSERT_EQ(board.Escape({1, 800, 600, c.bpp, static_cast<DWORD>(c.paintArgument), row}), 1);
    const std::optional<PipePicture> shown = board.Shown("CRT");
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->width, 800u);
    const Rgb light = LightOf(board, c.bpp), dark = DarkOf(board, c.bpp);
    if (c.painted) {
        EXPECT_EQ(FirstWrongPixel(*shown, [&](DWORD x, DWORD y) {
                      return painter_test::TileOn(static_cast<int>(x), static_cast<int>(y), c.paintArgument) ? light
                                                                                                           : dark;
                  }),
                  "");
    } else {
        // A library that is missing, lacks the export or reports failure still gives a complete
        // picture; the enter itself answers 1 in all these cases.
        EXPECT_EQ(FirstWrongPixel(*shown, [&](DWORD x, DWORD y) { return CheckerLight(x, y) ? light : dark; }), "");
    }
    const bool failureReported =
        platform::DebugText().find("SetDisplayMode: PaintPseudo function failed\r\n") != std::string::npos;
    // The message belongs to a paint function that ran and failed. A library that cannot be loaded
    // or has no such export falls back to the checkerboard without it.
    EXPECT_EQ(failureReported, c.paintArgument == painter_test::PAINTER_FAIL);
    EXPECT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
}

INSTANTIATE_TEST_SUITE_P(Libraries, DisplayModePainter, ::testing::ValuesIn(PainterCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two device objects (PipeMode 4): both show the temporary primary until
// the leave gives each its own desktop back.
TEST(DisplayModeTwoDeviceObjects, BothShowTheTemporaryPrimaryUntilLeave) {
    DisplayModeBoard board({.monitors = 2});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(PipeMode, 4u);
    Tamber& first = board.Device(0);
    Tamber& second = board.Device(1);
    // Kept as pointers, because the leave must give back the very same surfaces, each to its own
    // object, and not equal copies.
    GPESurf* const desktops[2] = {first.PrimarySurface(), second.PrimarySurface()};
    const DWORD offsets[2] = {first.PrimaryOffset, second.PrimaryOffset};
    ASSERT_NE(desktops[0], desktops[1]);
    PaintDesktop(first);
    const Seen before = Look(board);
    const DWORD heapBefore = VideoHeap->Available();

    ASSERT_EQ(board.Escape({1, 1024, 768, 32, 0, 8}), 1);
    // Both objects now use one surface, so their offsets have to agree as well; PrimaryOffset is
    // held apart from the surface and must be moved along with it.
    EXPECT_EQ(first.PrimarySurface(), second.PrimarySurface());
    EXPECT_NE(first.PrimarySurface(), desktops[0]);
    EXPECT_EQ(first.PrimaryOffset, first.PrimarySurface()->OffsetInVideoMemory());
    EXPECT_EQ(second.PrimaryOffset, first.PrimaryOffset);
    const std::vector<sim::scanout::OutputPicture> lit = board.Lit();
    // With nothing lit, the loop below would run zero times and pass.
    ASSERT_FALSE(lit.empty());
    const auto dmt = DmtTiming("0x10");
    ASSERT_TRUE(dmt.has_value());
    for (const auto& output : lit) {
        SCOPED_TRACE(output.output);
        EXPECT_EQ(output.picture.startAddress, first.PrimaryOffset);
        EXPECT_EQ(DmtDifferences(output.picture, *dmt), "");
        EXPECT_EQ(FirstWrongPixel(output.picture, [](DWORD x, DWORD y) { return CheckerLight(x, y) ? WHITE : BLACK; }),
                  "");
    }

    ASSERT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(first.PrimarySurface(), desktops[0]);
    EXPECT_EQ(second.PrimarySurface(), desktops[1]);
    EXPECT_EQ(first.PrimaryOffset, offsets[0]);
    EXPECT_EQ(second.PrimaryOffset, offsets[1]);
    ExpectSame(before, Look(board));
    EXPECT_EQ(VideoHeap->Available(), heapBefore);
}

TEST(DisplayModeTwoDeviceObjects, TheSecondObjectAnswersZeroAndChangesNothing) {
    DisplayModeBoard board({.monitors = 2});
    ASSERT_TRUE(board.Ready());
    PaintDesktop(board.Device(0));
    const Seen before = Look(board);
    const DWORD heapBefore = VideoHeap->Available();
    const size_t logMark = board.LogSize();
    // The request is a valid one, sent through the second object's screen. The answer 0 tells it
    // apart from 1 for a request carried out and -1 for a refused one.
    EXPECT_EQ(board.Escape({1, 640, 480, 8, 0, 1}, 1), 0);
    EXPECT_EQ(board.LogSize(), logMark);
    EXPECT_EQ(VideoHeap->Available(), heapBefore);
    ExpectSame(before, Look(board));
}

// The checkerboard painted on a surface of sw x sh, as a monitor shows it
// turned by the rotation.
std::vector<bool> TurnedCheckerboard(LONG sw, LONG sh, DWORD rotation) {
    // W is the width of the shown picture. Odd rotations swap the sides: a 768 x 1024 surface at
    // rotation 1 is shown 1024 wide, and the row step of the result is 1024.
    const LONG W = rotation & 1 ? sh : sw;
    std::vector<bool> light(static_cast<size_t>(sw * sh));
    for (LONG y = 0; y < sh; ++y)
        for (LONG x = 0; x < sw; ++x) {
            const POINTL at = blt_test::TurnedPoint(sw, sh, rotation, x, y);
            light[static_cast<size_t>(at.y * W + at.x)] = CheckerLight(static_cast<DWORD>(x), static_cast<DWORD>(y));
        }
    return light;
}

// Pixels that differ from the turned checkerboard. Where the 3D engine
// filters (software rotation), square edges may blend, so only pixels whose
// 3 x 3 neighbourhood is one colour count there.
int Mismatches(const PipePicture& picture, const std::vector<bool>& light, bool filtered) {
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    // A picture with another pixel count is told apart from wrong pixels by -1, which no count can
    // be.
    if (light.size() != static_cast<size_t>(w * h)) return -1;
    auto at = [&](int x, int y) { return static_cast<bool>(light[static_cast<size_t>(y * w + x)]); };
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (filtered) {
                // Pixels on the picture's edge are ruled out first, so the neighbourhood loop
                // below, which runs only while flat holds, does not index outside the picture.
                bool flat = x > 0 && y > 0 && x + 1 < w && y + 1 < h;
                for (int dy = -1; flat && dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) flat = flat && at(x + dx, y + dy) == at(x, y);
                if (!flat) continue;
            }
            const Rgb got = picture.At(static_cast<DWORD>(x), static_cast<DWORD>(y));
            const int want = at(x, y) ? 255 : 0;
            // Each channel may be off by up to 4: 251 still counts as white, 250 does not.
            if (std::abs(got.red - want) > 4 || std::abs(got.green - want) > 4 || std::abs(got.blue - want) > 4) ++wrong;
        }
    return wrong;
}

struct RotationCase {
    const char* name;
    WORD chip;
    DWORD rotation;
    bool hardware;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

// Sizes that are whole multiples of 16, the rotated surfaces' alignment.
class DisplayModeRotated : public ::testing::TestWithParam<RotationCase> {};

// Under software rotation: the picture after two more refreshes of the
// rotation thread, which has by then copied whatever was drawn before.
PipePicture Settled(DisplayModeBoard& board) {
    auto* engine = board.Board().Find<sim::engine3d::Engine3D>();
    if (engine && !board.Device().HardwareRotation && board.Device().Rotation) {
        // Two further draws are needed: the first may already have been under way, reading the old
        // picture, when the count was taken, while the second starts after it.
        const unsigned draws = engine->Draws();
        platform::testing::Eventually([&] { return engine->Draws() >= draws + 2; });
    }
    return board.Shown("CRT").value_or(PipePicture{});
}

TEST_P(DisplayModeRotated, TheMonitorShowsTheTemporaryPrimaryTurnedAndLeaveRestoresTheDesktop) {
    const RotationCase& c = GetParam();
    DisplayModeBoard board({.chip = c.chip, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    Tamber& device = board.Device();
    // The chip decides which path is tested; without this check a case meant for the 3D engine's
    // copy could run on hardware rotation unnoticed.
    ASSERT_EQ(device.HardwareRotation, c.hardware ? 1u : 0u);
    GPESurf* const desktop = device.PrimarySurface();
    GPESurf* const shownDesktop = device.RotationSurface;
    const DWORD sourceBefore = RotationSourceOffset;
    const PipePicture before = Settled(board);
    const DWORD heapBefore = VideoHeap->Available();

    ASSERT_EQ(board.Escape({1, 1024, 768, 16, 0, 6}), 1);
    GPESurf* temporary = device.PrimarySurface();
    ASSERT_NE(temporary, desktop);
    // At a quarter turn the temporary primary has its sides swapped, 768 x 1024, while the monitor
    // still runs at 1024 x 768.
    const LONG sw = c.rotation & 1 ? 768 : 1024, sh = c.rotation & 1 ? 1024 : 768;
    EXPECT_EQ(temporary->Width(), sw);
    EXPECT_EQ(temporary->Height(), sh);
    if (!c.hardware) {
        EXPECT_EQ(RotationSourceOffset, temporary->OffsetInVideoMemory());
        // Software rotation works with two surfaces: the refresh thread reads from the temporary
        // primary and draws into a rotated one, which must be new too, as the desktop's is kept
        // for the leave.
        EXPECT_NE(device.RotationSurface, shownDesktop);
    }
    const std::vector<bool> light = TurnedCheckerboard(sw, sh, c.rotation);
    // Under software rotation the refresh thread brings it to the monitor.
    int wrong = -1;
    PipePicture shown;
    // The lambda leaves its last picture and count in the outer variables, so the checks after the
    // wait judge the last frame it looked at. The count starts at -1, so a wait that finds nothing
    // cannot look like success.
    platform::testing::Eventually([&] {
        shown = board.Shown("CRT").value_or(PipePicture{});
        return (wrong = Mismatches(shown, light, !c.hardware)) == 0;
    });
    EXPECT_EQ(wrong, 0) << "the monitor never showed the turned checkerboard (-1: a picture of another size)";
    const auto dmt = DmtTiming("0x10");
    ASSERT_TRUE(dmt.has_value());
    // The timing is that of the unturned mode: rotation changes the picture, not the signal.
    EXPECT_EQ(DmtDifferences(shown, *dmt), "");

    ASSERT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(device.PrimarySurface(), desktop);
    EXPECT_EQ(device.RotationSurface, shownDesktop);
    EXPECT_EQ(RotationSourceOffset, sourceBefore);
    // Right after the leave a software-turned monitor may still show the temporary picture, so the
    // comparison waits for fresh draws.
    const PipePicture after = Settled(board);
    EXPECT_EQ(after.startAddress, before.startAddress);
    EXPECT_EQ(display_test::TimingDifferences(after.timing, before.timing, {1, 1, 1, 1}), "");
    EXPECT_TRUE(after.pixels == before.pixels) << "the desktop picture is not back";
    EXPECT_EQ(VideoHeap->Available(), heapBefore);
}

INSTANTIATE_TEST_SUITE_P(Chips, DisplayModeRotated,
                         ::testing::Values(RotationCase{"RK70_90", 0x5122, 1, true},
                                           RotationCase{"RK70_180", 0x5122, 2, true},
                                           RotationCase{"RK70_270", 0x5122, 3, true},
                                           RotationCase{"RK50_90", 0x3371, 1, false},
                                           RotationCase{"RK50_180", 0x3371, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Software rotation with room for the temporary primary but not for its
// rotated frame buffer: the escape fails and gives the primary back.
TEST(DisplayModeRotated, AFailedRotationSurfaceGivesTheTemporaryPrimaryBack) {
    DisplayModeBoard board({.chip = 0x3371, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    Tamber& device = board.Device();
    GPESurf* const desktop = device.PrimarySurface();
    const PipePicture before = Settled(board);
    // 1024 x 768 x 16 twice does not fit, once does.
    const DWORD need = 1024 * 768 * 2;
    // One primary needs 1,572,864 bytes. Taking all but one and a half times that leaves about
    // 2,359,296: room for the temporary primary, not for the rotated surface as well. Rows are
    // 4096 bytes, so the division rounds the filler down and leaves up to 4095 bytes more.
    const DWORD filler = VideoHeap->Available() - need - need / 2;
    GPESurf* fill = nullptr;
    ASSERT_GE(device.AllocSurface(&fill, 4096, static_cast<int>(filler / 4096), gpe8Bpp, GPE_REQUIRE_VIDEO_MEMORY), 0);
    const DWORD heapBefore = VideoHeap->Available();
    // The heap may round or align the filler, so the remaining room is checked: below need the
    // primary itself would fail, and at twice need both could fit.
    ASSERT_GE(heapBefore, need);
    ASSERT_LT(heapBefore, 2 * need);

    EXPECT_LT(board.Escape({1, 1024, 768, 16, 0, 6}), 0);
    EXPECT_EQ(VideoHeap->Available(), heapBefore) << "the temporary primary was kept";
    EXPECT_EQ(device.PrimarySurface(), desktop);
    const PipePicture after = Settled(board);
    EXPECT_EQ(after.startAddress, before.startAddress);
    EXPECT_TRUE(after.pixels == before.pixels);
    // Nothing is held: with room again, the escape is taken.
    delete fill;
    EXPECT_EQ(board.Escape({1, 1024, 768, 16, 0, 6}), 1);
    EXPECT_EQ(board.Escape({0, 0, 0, 0, 0, 0}), 1);
}

}  // namespace
