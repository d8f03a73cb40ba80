// GammaEscape and the gamma table: a ramp set through the escape lands in the
// DAC's first palette and in the registry, shows on the monitor's picture at
// 16 and 32 bpp, and comes back from the registry at the next mode set.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "driver/core/regs/gamma_regs.h"
#include "driver/core/tests/escape_fixture.h"
#include "driver/display/gamma.h"
#include "platform/text.h"

namespace escape_test {
namespace {

using Ramp = std::array<DWORD, GAMMA_ENTRIES>;

// The row is written to DisplayModeNum before the driver starts, so a board keeps its colour depth
// from the first mode set on.
constexpr BoardSetup k16Bpp{.modeRow = 0};
constexpr BoardSetup k8Bpp{.modeRow = 1};
constexpr BoardSetup k32Bpp{.modeRow = 2};

// The index is written without padding, as in GammaValue7. The longest name, GammaValue255, takes
// 13 characters and a terminator, which fits the 16.
std::u16string ValueName(DWORD i) {
    WCHAR name[16];
    StringCchPrintfW(name, 16, u"GammaValue%d", static_cast<int>(i));
    return name;
}

// The key the integrator ships; the driver never creates it.
void CreateGammaKey(const std::vector<std::pair<DWORD, DWORD>>& values = {}) {
    HKEY key = nullptr;
    // Creating a key that already exists just opens it and leaves its values in place, so a test
    // can call this again in mid-run to change a single entry.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGammaKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [index, value] : values)
        RegSetValueExW(key, ValueName(index).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    RegCloseKey(key);
}

Ramp Inverted() {
    Ramp ramp{};
    // Entry 0 becomes 0xFFFFFF, entry 5 0xFAFAFA and entry 255 zero. As 255 - i never equals i, no
    // entry matches the identity ramp, and a ramp that was not loaded shows at every index.
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) ramp[i] = (255 - i) * 0x010101u;
    return ramp;
}

// Sends the whole ramp behind its two leading words and returns the escape's own result, 1 when
// the ramp was taken. There is no output buffer.
int SetRamp(EscapeBoard& board, const Ramp& ramp) {
    GammaRampRequest request{GammaSetRampRequest, 1, {}};
    std::copy(ramp.begin(), ramp.end(), request.ramp);
    return board.Escape(GammaEscape, &request, sizeof request, nullptr, 0);
}

// Ramp words hold red in bits 16-23 and blue in the low byte, the reverse of a COLORREF:
// 0x00102030 gives red 10, green 20, blue 30 in hex. The top byte is dropped.
sim::PaletteEntry Entry(DWORD value) {
    return {static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
}

// The assertion leaves only this helper at the first wrong entry; the calling test goes on.
void ExpectPalette(EscapeBoard& board, const Ramp& ramp) {
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i)
        ASSERT_EQ(board.Board().Palette(0, static_cast<BYTE>(i)), Entry(ramp[i])) << "entry " << i;
}

std::vector<sim::PaletteEntry> SecondPalette(EscapeBoard& board) {
    std::vector<sim::PaletteEntry> entries;
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) entries.push_back(board.Board().Palette(1, static_cast<BYTE>(i)));
    return entries;
}

// Covers x 0-63 and y 0-31, so a test can sample (10, 10) inside the colour and (100, 100) on the
// untouched background. The old brush is selected back first because a brush must not be deleted
// while a device context holds it.
void Fill(EscapeBoard& board, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(board.Dc(), brush);
    EXPECT_TRUE(PatBlt(board.Dc(), 0, 0, 64, 32, PATCOPY));
    SelectObject(board.Dc(), old);
    DeleteObject(brush);
}

TEST(GammaEscapes, SetRampLandsInTheFirstPaletteAndTheRegistry) {
    CreateGammaKey();
    EscapeBoard board(k16Bpp);
    ASSERT_TRUE(board.Ready());
    // Taken before the ramp is set, to show afterwards that the other palette did not change.
    const auto second = SecondPalette(board);
    const Ramp ramp = Inverted();
    ASSERT_EQ(SetRamp(board, ramp), 1);

    ExpectPalette(board, ramp);
    EXPECT_EQ(SecondPalette(board), second);
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) {
        DWORD saved = 0;
        ASSERT_TRUE(ReadDword(kGammaKey, ValueName(i).c_str(), &saved)) << i;
        ASSERT_EQ(saved, ramp[i]) << i;
    }
    // 256 words are 1024 bytes, exactly the size the ramp request needs.
    std::vector<DWORD> read(GAMMA_ENTRIES, 0);
    EXPECT_EQ(board.Escape(GammaEscape, {GammaGetRampRequest}, &read), 1);
    EXPECT_EQ(read, std::vector<DWORD>(ramp.begin(), ramp.end()));
}

TEST(GammaEscapes, EntriesKeepTheirColourBitsOnly) {
    CreateGammaKey();
    EscapeBoard board(k16Bpp);
    ASSERT_TRUE(board.Ready());
    Ramp ramp = Inverted();
    ramp[255] = 0xABFF8000;  // red FF, green 80, blue 00 under a top byte
    ASSERT_EQ(SetRamp(board, ramp), 1);
    EXPECT_EQ(board.Board().Palette(0, 255), (sim::PaletteEntry{0xFF, 0x80, 0x00}));
    std::vector<DWORD> read(GAMMA_ENTRIES, 0);
    EXPECT_EQ(board.Escape(GammaEscape, {GammaGetRampRequest}, &read), 1);
    // The top byte is gone from the ramp read back and from the saved value too, so the DAC, the
    // driver's copy and the registry agree.
    EXPECT_EQ(read[255], 0x00FF8000u);
    DWORD saved = 0;
    ASSERT_TRUE(ReadDword(kGammaKey, u"GammaValue255", &saved));
    EXPECT_EQ(saved, 0x00FF8000u);
}

TEST(GammaEscapes, AllOnesFirstEntryLoadsTheIdentity) {
    CreateGammaKey();
    EscapeBoard board(k16Bpp);
    ASSERT_TRUE(board.Ready());
    // A different ramp goes in first; otherwise the identity loaded at start would satisfy the
    // checks below.
    ASSERT_EQ(SetRamp(board, Inverted()), 1);
    Ramp request = Inverted();
    // The other 255 entries stay inverted, which shows that the first entry alone decides and the
    // rest are ignored.
    request[0] = GAMMA_IDENTITY_REQUEST;
    ASSERT_EQ(SetRamp(board, request), 1);
    ExpectPalette(board, IdentityGammaRamp());
    DWORD first = 1, last = 0;
    ASSERT_TRUE(ReadDword(kGammaKey, u"GammaValue0", &first));
    ASSERT_TRUE(ReadDword(kGammaKey, u"GammaValue255", &last));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0xFFFFFFu);
}

TEST(GammaEscapes, WithoutTheKeyTheRampIsKeptButNotSaved) {
    EscapeBoard board(k16Bpp);
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(SetRamp(board, Inverted()), 1);
    ExpectPalette(board, Inverted());
    DWORD saved = 0;
    // The read fails because the set did not create the missing key.
    EXPECT_FALSE(ReadDword(kGammaKey, u"GammaValue0", &saved));
}

// The picture itself: the monitor sees each drawn colour component through
// the ramp at 16 and 32 bpp.
class GammaPicture : public ::testing::TestWithParam<BoardSetup> {};

TEST_P(GammaPicture, FollowsTheRampAndStartsAsDrawn) {
    EscapeBoard board(GetParam());
    ASSERT_TRUE(board.Ready());
    // A colour that 5-6-5 holds exactly.
    Fill(board, RGB(0x42, 0x86, 0xC6));
    // No Gamma key: the identity ramp, so the picture is as drawn, not black.
    const auto plain = board.Picture(0);
    ASSERT_TRUE(plain.running);
    ASSERT_TRUE(plain.gamma);
    const sim::scanout::Rgb drawn = plain.At(10, 10);
    EXPECT_EQ(drawn, (sim::scanout::Rgb{0x42, 0x86, 0xC6}));
    EXPECT_EQ(plain.At(100, 100), (sim::scanout::Rgb{0, 0, 0}));

    // Nothing is redrawn from here on: the same pixels are read through the new ramp. Red 0x42
    // (66) comes out as 189, and the black background as white.
    ASSERT_EQ(SetRamp(board, Inverted()), 1);
    const auto inverted = board.Picture(0);
    const sim::scanout::Rgb through = inverted.At(10, 10);
    EXPECT_EQ(through, (sim::scanout::Rgb{static_cast<BYTE>(255 - drawn.red), static_cast<BYTE>(255 - drawn.green),
                                          static_cast<BYTE>(255 - drawn.blue)}));
    EXPECT_EQ(inverted.At(100, 100), (sim::scanout::Rgb{255, 255, 255}));
}

// Rows other than 0 are all named At32Bpp, so a further depth needs its own name here, since test
// names must be unique.
INSTANTIATE_TEST_SUITE_P(Escapes, GammaPicture, ::testing::Values(k16Bpp, k32Bpp),
                         [](const auto& info) { return info.param.modeRow == 0 ? "At16Bpp" : "At32Bpp"; });

TEST(GammaEscapes, At8BppTheRampIsLeftToThePaletteOfTheMode) {
    EscapeBoard board(k8Bpp);
    ASSERT_TRUE(board.Ready());
    EXPECT_FALSE(board.Board().CR(0x33) & gamma_regs::CR33_GAMMA_ENABLE);
    // Starts at a value that is not the expected answer, so the zero below must have been written
    // by the escape.
    std::vector<DWORD> answer = {0xEE};
    EXPECT_EQ(board.Escape(GammaEscape, {GammaQueryRequest}, &answer), 1);
    EXPECT_EQ(answer[0], 0u);
}

TEST(GammaEscapes, QueryAnswersFifteenAtSixteenBppOnIga1) {
    EscapeBoard board(k16Bpp);
    ASSERT_TRUE(board.Ready());
    EXPECT_TRUE(board.Board().CR(0x33) & gamma_regs::CR33_GAMMA_ENABLE);
    std::vector<DWORD> answer = {0xEE};
    EXPECT_EQ(board.Escape(GammaEscape, {GammaQueryRequest}, &answer), 1);
    EXPECT_EQ(answer[0], 15u);
}

TEST(GammaRegistry, TheStartingModeSetLoadsTheSavedRamp) {
    // Entry 5 of another type and entry 6 missing keep the identity.
    CreateGammaKey({{7, 0x00102030}, {200, 0x00010203}});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGammaKey, 0, 0, &key), ERROR_SUCCESS);
    // The string is one character and its terminator, 4 bytes, the same size as a DWORD. Only the
    // type tells the driver to pass it over.
    RegSetValueExW(key, u"GammaValue5", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
    RegCloseKey(key);
    EscapeBoard board(k32Bpp);
    ASSERT_TRUE(board.Ready());
    Ramp expected = IdentityGammaRamp();
    expected[7] = 0x00102030;
    expected[200] = 0x00010203;
    ExpectPalette(board, expected);
}

TEST(GammaRegistry, EveryModeSetLoadsTheRampAgain) {
    CreateGammaKey();
    EscapeBoard board(k32Bpp);
    ASSERT_TRUE(board.Ready());
    // This also saves all 256 entries, which the later mode set reads back.
    ASSERT_EQ(SetRamp(board, Inverted()), 1);
    // Someone else's palette load and a changed registry value: the next mode
    // set puts the registry's ramp back into the DAC.
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i)
        board.Board().Vga().DacUnit().SetEntry(0, static_cast<BYTE>(i), {});
    // Only entry 10 changes in the registry; the other 255 keep the inverted values saved above.
    CreateGammaKey({{10, 0x00ABCDEF}});
    ASSERT_TRUE(gdi::SetDisplayMode(0, 0));
    Ramp expected = Inverted();
    expected[10] = 0x00ABCDEF;
    ExpectPalette(board, expected);
}

}  // namespace
}  // namespace escape_test
