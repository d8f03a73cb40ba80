// The simulated pipes' scan-out read from hand-programmed registers: which
// palette and mask an 8-bit pipe uses, double scan, pixels past the end of
// video memory, and pipes that send nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/register_access.h"
#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/tests/startup_fixture.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "platform/ddk.h"
#include "sim/scanout/scanout.h"

namespace core_test {
namespace {

// Only the timing of this row is used. The depth comes from the argument to Program.
constexpr DWORD ROW_640x480 = 1;
// Enough for 640 pixels at 8 bpp but shorter than a line at 16 or 32 bpp, so there the lines share
// memory: at 32 bpp pixel 256 of one line is pixel 0 of the next. The deeper tests therefore look
// only at the first few columns.
constexpr DWORD LINE_BYTES = 1024;

// Starts the driver but sets no mode, so each test programs the pipe it wants and then reads the
// picture back from the simulator.
class ScanoutDecode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(started.Start(), nullptr); }

    // 640 x 480 on the pipe (1 IGA1, 2 IGA2) with 1024-byte lines from `start`.
    void Program(int pipe, DWORD start, BYTE depth) {
        const ModeTimingRow& row = ModeTimingTable[ROW_640x480];
        UnlockCRTC();
        SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, pipe);
        // The offset is given in units of 8 bytes: 1024 / 8 = 128.
        SetPipeOffset(LINE_BYTES / 8, pipe);
        SetIGAStartAddress(start, pipe);
        if (pipe == 1) {
            WriteRegMask(outputs::SR15, depth, outputs::SR15_DEPTH_MASK);
            WriteRegMask(crtc::CR17, crtc::CR17_IGA1_ENABLE, crtc::CR17_IGA1_ENABLE);
        } else {
            WriteRegMask(outputs::CR67, depth, outputs::CR67_DEPTH_MASK);
            WriteRegMask(crtc::CR6A, crtc::CR6A_IGA2_ENABLE, crtc::CR6A_IGA2_ENABLE);
        }
        LockCRTC();
    }
    sim::scanout::PipePicture Picture(unsigned pipe) {
        return started.Board().Find<sim::scanout::Scanout>()->Pipe(pipe);
    }
    BYTE* Memory() { return started.Board().VideoMemory(); }

    StartedBoard started{BoardFor(0x7122)};
};

// The mask turns the stored 0x25 into index 5. Palette 1 holds {0x3F, 0x20, 0x01} there, and
// widening 6 bits to 8 repeats the top bits: 0x20 becomes 0x80 + 0x02 = 0x82. Palette 0 has green
// at the same index, so using the wrong one would show.
TEST_F(ScanoutDecode, EightBitIga2ReadsTheSecondPaletteThroughTheDacMask) {
    Program(2, 0x10000, outputs::CR67_DEPTH_8);
    sim::Dac& dac = started.Board().Vga().DacUnit();
    dac.SetEntry(0, 5, {0x00, 0x3F, 0x00});
    dac.SetEntry(1, 5, {0x3F, 0x20, 0x01});
    WritePortByte(vga::DAC_MASK, 0x0F);
    Memory()[0x10000 + 2 * LINE_BYTES + 3] = 0x25;

    const sim::scanout::PipePicture picture = Picture(1);
    ASSERT_TRUE(picture.running);
    EXPECT_EQ(picture.format, sim::scanout::PixelFormat::Indexed8);
    EXPECT_EQ(picture.startAddress, 0x10000u);
    EXPECT_EQ(picture.lineOffset, LINE_BYTES);
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    EXPECT_EQ(picture.At(3, 2), (sim::scanout::Rgb{0xFF, 0x82, 0x04}));
    EXPECT_EQ(picture.At(4, 2), picture.At(0, 0));
}

// The 5-bit blue 1 widens to 0x08 and the 6-bit green 0x20 to 0x82. At 32 bpp the top byte 0xAA
// must not reach the colour.
TEST_F(ScanoutDecode, SixteenAndThirtyTwoBitPixelsAreWidenedToEightBits) {
    Program(1, 0, outputs::SR15_DEPTH_16);
    const uint16_t rgb565 = 0x1F << 11 | 0x20 << 5 | 0x01;
    std::memcpy(Memory() + LINE_BYTES + 2 * 5, &rgb565, 2);
    EXPECT_EQ(Picture(0).At(5, 1), (sim::scanout::Rgb{0xFF, 0x82, 0x08}));

    Program(1, 0, outputs::SR15_DEPTH_32);
    const uint32_t xrgb = 0xAA123456;
    std::memcpy(Memory() + LINE_BYTES + 4 * 5, &xrgb, 4);
    const sim::scanout::PipePicture picture = Picture(0);
    EXPECT_EQ(picture.format, sim::scanout::PixelFormat::Xrgb8888);
    EXPECT_EQ(picture.At(5, 1), (sim::scanout::Rgb{0x12, 0x34, 0x56}));
}

TEST_F(ScanoutDecode, DoubleScanShowsEveryMemoryLineTwice) {
    Program(1, 0, outputs::SR15_DEPTH_32);
    WriteRegMask(outputs::CR09, outputs::CR09_DOUBLE_SCAN, outputs::CR09_DOUBLE_SCAN);
    const uint32_t white = 0xFFFFFF;
    std::memcpy(Memory() + LINE_BYTES, &white, 4);
    const sim::scanout::PipePicture picture = Picture(0);
    ASSERT_TRUE(picture.doubleScan);
    const sim::scanout::Rgb lit{0xFF, 0xFF, 0xFF};
    EXPECT_NE(picture.At(0, 1), lit);
    EXPECT_EQ(picture.At(0, 2), lit);
    EXPECT_EQ(picture.At(0, 3), lit);
    EXPECT_NE(picture.At(0, 4), lit);
}

// The start leaves room for 100 lines, so the other 480 - 100 = 380 lines fall outside and are
// counted pixel by pixel.
TEST_F(ScanoutDecode, PixelsBeyondVideoMemoryAreBlack) {
    const DWORD size = started.Board().Config().videoMemory;
    Program(1, size - 100 * LINE_BYTES, outputs::SR15_DEPTH_8);
    const sim::scanout::PipePicture picture = Picture(0);
    EXPECT_EQ(picture.pixelsOutsideMemory, 380u * 640u);
    EXPECT_EQ(picture.At(639, 479), sim::scanout::Rgb{});
}

TEST_F(ScanoutDecode, StoppedPipesAndUnknownDepthsSendNoPicture) {
    Program(2, 0, 0x80);
    // With the memory all ones, a black pixel can only come from the unknown depth.
    std::memset(Memory(), 0xFF, 4 * LINE_BYTES);
    sim::scanout::PipePicture picture = Picture(1);
    ASSERT_TRUE(picture.running);
    EXPECT_EQ(picture.format, sim::scanout::PixelFormat::Unknown);
    EXPECT_EQ(picture.At(0, 0), sim::scanout::Rgb{});

    WriteRegMask(crtc::CR6A, 0, crtc::CR6A_IGA2_ENABLE);
    // A picture is a snapshot, so it has to be taken again after the register write. A stopped
    // pipe has no pixels at all, so none is looked up.
    picture = Picture(1);
    EXPECT_FALSE(picture.running);
    EXPECT_TRUE(picture.pixels.empty());
}

}  // namespace
}  // namespace core_test
