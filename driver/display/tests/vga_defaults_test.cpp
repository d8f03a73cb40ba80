// The standard VGA set and the default palette as the simulated chip holds them.
#include <gtest/gtest.h>

#include "driver/display/vga_defaults.h"
#include "driver/display/tests/default_palette_literal.h"
#include "driver/display/tests/display_board.h"

namespace {

using display_test::DisplayBoard;

class VgaDefaults : public testing::Test {
protected:
    DisplayBoard board{display_test::RK80};
};

TEST_F(VgaDefaults, DefaultPaletteLandsInIga2sPaletteOnly) {
    const sim::PaletteEntry marker{0x11, 0x22, 0x33};
    for (int i = 0; i < 256; ++i) board.Board().Vga().DacUnit().SetEntry(0, static_cast<BYTE>(i), marker);
    board.Cr().Set(0x6A, 0x81);
    board.Sr().Set(0x1A, 0x00);

    LoadDefaultPalette();

    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(board.Board().Palette(0, static_cast<BYTE>(i)), marker) << "IGA1 entry " << i;
        // Each 6-bit channel keeps its bits low, where a 6-bit DAC reads them,
        // and repeats its top two bits above them.
        const display_test::SixBitColour& want = display_test::kDefaultPaletteLiteral[i];
        const auto byteOf = [](BYTE c) { return static_cast<BYTE>(c | ((c << 2) & 0xC0)); };
        EXPECT_EQ(board.Board().Palette(1, static_cast<BYTE>(i)),
                  (sim::PaletteEntry{byteOf(want.red), byteOf(want.green), byteOf(want.blue)}))
            << "entry " << i;
    }
    EXPECT_EQ(board.Board().Palette(1, 255), (sim::PaletteEntry{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(board.Board().Palette(1, 0), (sim::PaletteEntry{0x00, 0x00, 0x00}));
    EXPECT_EQ(board.Board().Palette(1, 9), (sim::PaletteEntry{0xA9, 0xF2, 0xFC}));  // 29 32 3C
    EXPECT_EQ(board.Board().Palette(1, 0x0F), (sim::PaletteEntry{0x07, 0x07, 0x07}));  // 07 07 07

    EXPECT_EQ(board.Board().SR(0x1A) & 0x01, 0);      // back on the first palette
    EXPECT_EQ(board.Board().CR(0x6A), 0x81);          // bits 6-7 restored
    EXPECT_EQ(board.Board().Vga().DacUnit().Mask(), 0xFF);
}

TEST_F(VgaDefaults, StandardRegisterSetLandsInEveryController) {
    board.Sr().Set(0x00, 0x5A);
    board.Sr().Set(0x04, 0xA5);
    LoadStandardVGARegisters();
    EXPECT_EQ(board.Board().Misc(), 0xCF);
    EXPECT_EQ(board.Board().SR(0x01), 0x01);
    EXPECT_EQ(board.Board().SR(0x02), 0x0F);
    EXPECT_EQ(board.Board().SR(0x03), 0x00);
    EXPECT_EQ(board.Board().SR(0x00), 0x5A);  // not part of the set
    EXPECT_EQ(board.Board().SR(0x04), 0xA5);
    const BYTE graphics[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(board.Board().GR(static_cast<BYTE>(i)), graphics[i]) << "GR" << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(board.Board().AR(static_cast<BYTE>(i)), i) << "AR" << i;
    EXPECT_EQ(board.Board().AR(0x10), 0x01);
    EXPECT_EQ(board.Board().AR(0x11), 0x00);
    EXPECT_EQ(board.Board().AR(0x12), 0x0F);
    EXPECT_EQ(board.Board().AR(0x13), 0x00);
    // The last write is the palette-source index: the next 0x3C0 write is an index again.
    EXPECT_EQ(board.Board().Vga().Attribute().Index() & 0x20, 0x20);
    EXPECT_TRUE(board.Board().Vga().AttributeFlipFlopAtData());
}

}  // namespace
