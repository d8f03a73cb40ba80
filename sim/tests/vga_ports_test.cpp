// The VGA port image as the driver reaches it: through the register
// accessors on the mapped register window, and through the CPU ports.
#include <gtest/gtest.h>

#include "sim/tests/mapped_board.h"

namespace {

using sim::PaletteEntry;
using sim::RegisterWrite;
using sim::testing::MappedBoard;

TEST(RegisterWindow, PlainDereferenceFaultsWhileTheAccessorReachesTheChip) {
    MappedBoard chip;
    ASSERT_TRUE(chip.mapped);
    chip.board.Mmio().DeclareStorage("test register", 0x214);
    EXPECT_DEATH(*reinterpret_cast<volatile ULONG*>(chip.window + 0x214) = 0x1234, "");
    EXPECT_DEATH((void)*reinterpret_cast<volatile BYTE*>(chip.Port(0x3C4)), "");

    chip.board.Mmio().Log().Clear();
    chip.OutDword(0x214, 0x00012345);
    chip.OutWord(0x3C4, 0x1110);
    EXPECT_EQ(chip.board.Mmio().Log().Entries(),
              (std::vector<RegisterWrite>{{0x214, 4, 0x00012345}, {0x83C4, 2, 0x1110}}));
    EXPECT_EQ(chip.board.MmioLatch(0x214), 0x00012345u);
    EXPECT_EQ(chip.InDword(0x214), 0x00012345u);
    EXPECT_EQ(chip.board.SR(0x10), 0x11);
}

TEST(IndexedPorts, WordWriteThenWordReadEchoesTheIndex) {
    MappedBoard chip;
    struct Row {
        WORD indexPort;
        BYTE index;
        BYTE value;
    } rows[] = {{0x3C4, 0x2C, 0xFE}, {0x3D4, 0x6A, 0x40}, {0x3C4, 0x00, 0x03}};
    for (const auto& row : rows) {
        chip.OutWord(row.indexPort, static_cast<WORD>(row.value << 8 | row.index));
        chip.OutByte(row.indexPort, row.index);
        EXPECT_EQ(chip.InWord(row.indexPort), row.value << 8 | row.index) << std::hex << row.indexPort;
    }
    EXPECT_EQ(chip.board.SR(0x2C), 0xFE);
    EXPECT_EQ(chip.board.CR(0x6A), 0x40);
    // The data port alone reads the register the index selects.
    chip.OutByte(0x3D4, 0x6A);
    EXPECT_EQ(chip.InByte(0x3D5), 0x40);
}

TEST(IndexedPorts, BrokenEchoLastsTheGivenNumberOfReads) {
    MappedBoard chip;
    chip.OutWord(0x3C4, 0x5A12);
    chip.board.Vga().Sequencer().BreakEcho(3);
    for (int read = 0; read < 3; ++read) {
        chip.OutByte(0x3C4, 0x12);
        EXPECT_NE(chip.InWord(0x3C4) & 0xFF, 0x12) << "read " << read;
    }
    chip.OutByte(0x3C4, 0x12);
    EXPECT_EQ(chip.InWord(0x3C4), 0x5A12);
    chip.board.Vga().Crtc().BreakEcho(1);
    EXPECT_EQ(chip.InWord(0x3C4), 0x5A12) << "only the CRTC's echo was broken";
}

TEST(Dac, CpuPortsAndRegisterWindowReachThePaletteSr1aSelects) {
    MappedBoard chip;
    auto cpuOut = [](WORD port, BYTE value) { WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(port), value); };
    // First palette through the CPU ports, the way the driver's palette entry writes it.
    cpuOut(0x3C8, 5);
    for (BYTE component : {0x10, 0x20, 0x30, 0x11, 0x21, 0x31}) cpuOut(0x3C9, component);
    // Second palette through the window.
    chip.OutWord(0x3C4, 0x011A);
    chip.OutByte(0x3C8, 5);
    for (BYTE component : {0x3F, 0x00, 0x15}) chip.OutByte(0x3C9, component);

    EXPECT_EQ(chip.board.Palette(0, 5), (PaletteEntry{0x10, 0x20, 0x30}));
    EXPECT_EQ(chip.board.Palette(0, 6), (PaletteEntry{0x11, 0x21, 0x31}));
    EXPECT_EQ(chip.board.Palette(1, 5), (PaletteEntry{0x3F, 0x00, 0x15}));
    EXPECT_EQ(chip.board.Palette(1, 6), PaletteEntry{});

    // Reading back through the other path with SR1A bit 0 cleared again.
    chip.OutWord(0x3C4, 0x001A);
    WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(0x3C7), 6);
    EXPECT_EQ(chip.InByte(0x3C9), 0x11);
    EXPECT_EQ(chip.InByte(0x3C9), 0x21);
    EXPECT_EQ(READ_PORT_UCHAR(reinterpret_cast<PUCHAR>(0x3C9)), 0x31);
}

TEST(VgaPorts, AttributeFlipFlopIsResetByInputStatus) {
    MappedBoard chip;
    chip.InByte(0x3DA);
    chip.OutByte(0x3C0, 0x10);
    chip.OutByte(0x3C0, 0x41);
    chip.OutByte(0x3C0, 0x12);  // an index again: the flip-flop toggles on every write
    chip.InByte(0x3DA);
    chip.OutByte(0x3C0, 0x13);  // after the reset this is an index, not data for 0x12
    chip.OutByte(0x3C0, 0x07);
    EXPECT_EQ(chip.board.AR(0x10), 0x41);
    EXPECT_EQ(chip.board.AR(0x12), 0x00);
    EXPECT_EQ(chip.board.AR(0x13), 0x07);
    chip.OutByte(0x3C2, 0x23);
    EXPECT_EQ(chip.InByte(0x3CC), 0x23);
    EXPECT_EQ(chip.board.Misc(), 0x23);
}

TEST(VgaPorts, PllLockBitsFollowTheStrobe) {
    MappedBoard chip;
    auto sr3c = [&] {
        chip.OutByte(0x3C4, 0x3C);
        return chip.InByte(0x3C5) & 0x0C;
    };
    EXPECT_EQ(sr3c(), 0x0C);
    chip.board.Vga().SetPllLockDelay(2);
    chip.OutWord(0x3C4, 0x0240);  // IGA1 strobe
    chip.OutWord(0x3C4, 0x0040);
    EXPECT_EQ(sr3c(), 0x04);
    EXPECT_EQ(sr3c(), 0x04);
    EXPECT_EQ(sr3c(), 0x0C);
    EXPECT_EQ(chip.board.Vga().PllStrobes(0), 1u);
    EXPECT_EQ(chip.board.Vga().PllStrobes(1), 0u);
    chip.board.Vga().SetPllNeverLocks(true);
    EXPECT_EQ(sr3c(), 0x00);
}

}  // namespace
