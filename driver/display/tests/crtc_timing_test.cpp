// CRTC programming of both pipes, held against what the simulated chip
// decodes from its registers.
#include <gtest/gtest.h>

#include <vector>

#include "driver/core/register_access.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/display_board.h"
#include "driver/display/tests/timing_expect.h"

namespace {

using display_test::ChipSetup;
using display_test::DisplayBoard;

// Programs timings, line offsets, fetch counts and start addresses through the driver, then checks
// the raw registers or the values the simulated chip decodes from them. Most timing tests go
// through ProgramRow, which puts one mode-table row on one pipe; TimingDifferences then compares
// the decoded timing with the row's, and an empty string means they agree. The driver numbers the
// pipes 1 and 2, while the decoder numbers them 0 and 1. IGA1's CRTC registers take a new timing
// only while unlocked, so the order of unlock, program and lock matters throughout.
constexpr ChipSetup RK80_WITHOUT_EXTENDED_TIMING{"RK80_without_0x1000", CHIP_RK80, 0x1000};

// Programs a row on a pipe as a set-mode operation does: IGA1 with the CRTC
// unlocked, then the row's sync polarity into the misc output.
void ProgramRow(const ModeTimingRow& row, int pipe) {
    // Only IGA1 needs the unlock: a locked CRTC drops its timing writes, as
    // LockedCrtcDropsIga1TimingUntilUnlocked shows. IGA2 is programmed with the lock left as it
    // is.
    if (pipe == 1) UnlockCRTC();
    SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, pipe);
    if (pipe == 1) LockCRTC();
    // The VGA misc output register is read at 0x3CC but written at 0x3C2. The mask 0x3F keeps bits
    // 0-5 and clears the two sync polarity bits, 6 and 7, so the previous row's polarity cannot
    // linger.
    WritePortByte(0x3C2, static_cast<UCHAR>((ReadPortByte(0x3CC) & 0x3F) | row.polarity));
}

class CrtcTimingOnChip : public testing::TestWithParam<ChipSetup> {
protected:
    DisplayBoard board{GetParam()};
};

TEST_P(CrtcTimingOnChip, EveryRowDecodesToItsTimingOnBothPipes) {
    for (int pipe : {1, 2}) {
        const auto& periods = pipe == 1 ? display_test::IGA1_PERIODS : display_test::IGA2_PERIODS;
        // The loop stops before CUSTOM_MODE_ROW, whose contents are not fixed; the next test fills
        // that row itself.
        for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
            const ModeTimingRow& row = ModeTimingTable[i];
            ProgramRow(row, pipe);
            const auto decoded = board.Decode().CrtcTiming(pipe == 1 ? 0 : 1);
            EXPECT_EQ(display_test::TimingDifferences(decoded, display_test::RowTiming(row), periods), "")
                << "row " << i << " (" << row.width << "x" << row.height << "@" << row.refresh << ") on IGA" << pipe;
        }
    }
    // Checked once after every row on both pipes: a single timing write that met a locked CRTC
    // would show here, even if the decoded values happened to agree.
    EXPECT_EQ(board.Decode().ProtectedWritesDropped(), 0u);
}

TEST_P(CrtcTimingOnChip, CustomRowDecodesLikeAnyOther) {
    // A monitor's 1366x768 timing with an odd-character H total.
    ModeTimingRow& row = ModeTimingTable[CUSTOM_MODE_ROW];
    // The row is a reference, so these assignments change the shared table and not a copy.
    row.width = 1366;
    row.height = 768;
    row.pixelClockHz = 85500000;
    // Totals are packed as (total, active), blank and sync as (start, length). Horizontally 1368 +
    // 424 = 1792 and the sync runs from 1440 to 1552; vertically 768 + 30 = 798. The active width
    // is 1368 because 1366 is not a whole number of 8-pixel characters.
    row.hTotalActive = PackTiming(1792, 1368);
    row.hBlank = PackTiming(1368, 1792 - 1368);
    row.hSync = PackTiming(1440, 112);
    row.vTotalActive = PackTiming(798, 768);
    row.vBlank = PackTiming(768, 30);
    row.vSync = PackTiming(771, 5);
    row.polarity = 0x00;
    for (int pipe : {1, 2}) {
        ProgramRow(row, pipe);
        EXPECT_EQ(display_test::TimingDifferences(board.Decode().CrtcTiming(pipe == 1 ? 0 : 1),
                                                  display_test::RowTiming(row),
                                                  pipe == 1 ? display_test::IGA1_PERIODS : display_test::IGA2_PERIODS),
                  "")
            << "IGA" << pipe;
    }
}

// The chip's name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Chips, CrtcTimingOnChip,
                         testing::Values(display_test::RK80, RK80_WITHOUT_EXTENDED_TIMING, display_test::RK70,
                                         display_test::RK60, display_test::RK10),
                         [](const testing::TestParamInfo<ChipSetup>& info) { return std::string(info.param.name); });

class CrtcTiming : public testing::Test {
protected:
    DisplayBoard board{display_test::RK80};
};

TEST_F(CrtcTiming, MmioTimingBlockDecodesEveryRowAndTakesOverIga1) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        // The last argument selects interlace; 0 is progressive, as the next test shows.
        SetCRTCTimingMMIO(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 0);
        WritePortByte(0x3C2, static_cast<UCHAR>(row.polarity));
        // An assertion that stops the test, since the comparison below is about the MMIO block and
        // means nothing if IGA1 is still scanning from its CRTC registers.
        ASSERT_TRUE(board.Decode().Iga1UsesMmioBlock());
        EXPECT_EQ(display_test::TimingDifferences(board.Decode().Timing(0), display_test::RowTiming(row),
                                                  display_test::MMIO_PERIODS),
                  "")
            << "row " << i;
    }
    // Programming IGA1's CRTC hands the pipe back to the CRTC registers.
    ProgramRow(ModeTimingTable[1], 1);
    EXPECT_FALSE(board.Decode().Iga1UsesMmioBlock());
}

TEST_F(CrtcTiming, MmioTimingBlockKeepsTheOtherBitsAndSwitchesInterlace) {
    // Presetting the foreign bits to ones makes a plain overwrite visible: the driver has to merge
    // its two fields into the old register value.
    board.Board().Mmio().Poke(0x8424, 0xF800F800);  // bits 11-15 and 27-31 are not the block's
    const ModeTimingRow& row = ModeTimingTable[85];  // 1920x1080
    // With an H total of 2576 and the sync starting at 2040, the low half of 0x8434 becomes 1288 -
    // 1 - 536 = 751.
    SetCRTCTimingMMIO(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 1);
    EXPECT_EQ(board.Board().MmioLatch(0x8424) & 0xF800F800, 0xF800F800u);
    // Half a line less the sync's distance from the end of the line.
    EXPECT_EQ(board.Board().MmioLatch(0x8434) & 0xFFFF, 2576u / 2 - 1 - (2576 - 2040));
    EXPECT_EQ(board.Board().MmioLatch(0xC280) & 0x2, 0x2u);
    EXPECT_EQ(board.Board().CR(0x32) & 0x04, 0x04);
    EXPECT_EQ(board.Board().CR(0x33) & 0x40, 0x40);

    // The same row without interlace must undo the half-line value and both CR bits; otherwise a
    // progressive mode set after an interlaced one would inherit them.
    SetCRTCTimingMMIO(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 0);
    EXPECT_EQ(board.Board().MmioLatch(0x8434) & 0xFFFF, 0u);
    EXPECT_EQ(board.Board().CR(0x32) & 0x04, 0);
    EXPECT_EQ(board.Board().CR(0x33) & 0x40, 0);
}

// The H total is stored in 8-pixel characters less 5, and an even remainder is coded in CR47 bits
// 3, 6 and 7. 1366 is 170 characters and 6 pixels, which sets bit 3 alone.
TEST_F(CrtcTiming, Iga1HTotalRemainderGoesToCr47OnlyWhenEven) {
    ModeTimingRow row = ModeTimingTable[97];
    board.Cr().Set(0x47, 0x41);  // one remainder bit and the lock bit beside it
    row.hTotalActive = PackTiming(1366, 1368);
    ProgramRow(row, 1);
    EXPECT_EQ(board.Board().CR(0x47) & 0xC8, 0x08);
    EXPECT_EQ(board.Decode().CrtcTiming(0).hTotal, 1366u);

    // CR47 is preset again so that the odd remainder of 1365 (170 x 8 + 5) can be seen to leave
    // bit 6 standing.
    board.Cr().Set(0x47, 0x41);
    row.hTotalActive = PackTiming(1365, 1368);
    ProgramRow(row, 1);
    EXPECT_EQ(board.Board().CR(0x47) & 0xC8, 0x40);  // left alone
    EXPECT_EQ(board.Board().CR(0x00), 1360 / 8 - 5);

    // 800 is exactly 100 characters, so CR00 is 95 and the ninth bit in CR36 stays clear. A
    // remainder of 0 counts as even, so the stale bit 6 in CR47 is cleared.
    row.hTotalActive = PackTiming(800, 640);
    ProgramRow(row, 1);
    EXPECT_EQ(board.Board().CR(0x00), 95);
    EXPECT_EQ(board.Board().CR(0x36) & 0x08, 0);
    EXPECT_EQ(board.Board().CR(0x47) & 0xC8, 0x00);
}

TEST_F(CrtcTiming, The1366RowsAreTimedWith1368Pixels) {
    // 1366 / 8 is 170.75, so the rows use 171 characters, or 1368 pixels, while their width field
    // still says 1366.
    for (DWORD i : {97u, 98u, 99u, 193u, 194u, 195u}) {
        ProgramRow(ModeTimingTable[i], 2);
        EXPECT_EQ(ModeTimingTable[i].width, 1366u);
        EXPECT_EQ(board.Decode().CrtcTiming(1).hActive, 1368u) << "row " << i;
        ProgramRow(ModeTimingTable[i], 1);
        EXPECT_EQ(board.Decode().CrtcTiming(0).hActive, 1368u) << "row " << i;
    }
}

TEST_F(CrtcTiming, DoubledLineRowsScanEachLineTwice) {
    // 320x200, 320x240, 400x300, 512x384 and 480x234 are timed with twice their lines.
    for (DWORD i : {57u, 60u, 63u, 66u, 69u}) {
        const ModeTimingRow& row = ModeTimingTable[i];
        ProgramRow(row, 1);
        EXPECT_EQ(board.Decode().CrtcTiming(0).vActive, 2 * row.height) << "row " << i;
    }
}

// The display end is stored as characters less one: 319 is 256 + 63. Without the extension bit
// only 63 remains, which decodes as 64 characters, or 512 pixels.
TEST_F(CrtcTiming, WithoutTheExtendedBitsWideActiveAreasWrap) {
    // 2560 pixels are 320 characters: IGA1's H display end needs CR45 bit 1.
    ModeTimingRow row = ModeTimingTable[94];
    row.hTotalActive = PackTiming(2720, 2560);
    row.hBlank = PackTiming(2560, 160);
    row.hSync = PackTiming(2608, 32);
    ProgramRow(row, 1);
    EXPECT_EQ(board.Decode().CrtcTiming(0).hActive, 2560u);
    EXPECT_EQ(board.Decode().CrtcTiming(0).hBlankStart, 2560u);

    ChipCaps &= ~0x1000u;
    // The first pass set the extension bit, and without the capability the driver no longer writes
    // it, so it has to be cleared by hand.
    board.Cr().Set(0x45, 0);
    ProgramRow(row, 1);
    EXPECT_EQ(board.Decode().CrtcTiming(0).hActive, 2560u - 2048u);
}

// Bits of the registers the timing fields share with other functions: every
// one must survive programming both pipes. Taken from the field table, per
// register: the bits no timing, offset or fetch field covers.
struct SharedBits {
    BYTE reg;
    // A set bit must keep its value. CR47's 0x37, for example, leaves out 0xC8, the H total
    // remainder bits.
    BYTE untouched;
};
constexpr SharedBits SHARED_BITS[] = {
    {0x03, 0xE0}, {0x05, 0x60}, {0x07, 0x10}, {0x09, 0xDF}, {0x11, 0xF0}, {0x33, 0xCF}, {0x35, 0x10},
    {0x36, 0xF7}, {0x45, 0xF8}, {0x47, 0x37}, {0x6B, 0xFE}, {0x67, 0xF0}, {0x71, 0x7F},
};

TEST_F(CrtcTiming, FieldWritesKeepTheBitsTheyDoNotOwn) {
    // Zeros reveal foreign bits that get set, ones reveal foreign bits that get cleared; either
    // preset alone would miss half the mistakes.
    for (BYTE preset : {BYTE{0x00}, BYTE{0xFF}}) {
        for (int r = 0; r < 256; ++r) board.Cr().Set(static_cast<BYTE>(r), preset);
        // Bit 7 of CR11 is the write protection of the low CRTC registers, so it must be clear
        // even in the 0xFF pass.
        board.Cr().Set(0x11, preset & 0x7F);  // unlocked
        BYTE before[256];
        for (int r = 0; r < 256; ++r) before[r] = board.Board().CR(static_cast<BYTE>(r));

        const ModeTimingRow& row = ModeTimingTable[94];  // 2048x1536: wide values
        SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 1);
        SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 2);
        // Offsets count 8 bytes and fetches 16: a line of 2048 pixels at 4 bytes is 8192 bytes,
        // giving 1024 and 512.
        SetPipeOffset(2048 * 4 / 8, 1);
        SetPipeOffset(2048 * 4 / 8, 2);
        SetPipeFetch(2048 * 4 / 16, 1);
        SetPipeFetch(2048 * 4 / 16, 2);

        for (const auto& s : SHARED_BITS)
            EXPECT_EQ(board.Board().CR(s.reg) & s.untouched, before[s.reg] & s.untouched)
                << "CR" << std::hex << int(s.reg) << " preset " << int(preset);
        // With ChipCaps 0x8000, IGA1 timing clears CR45 bit 0 and CRFD bits 5-6.
        EXPECT_EQ(board.Board().CR(0x45) & 0x01, 0);
        EXPECT_EQ(board.Board().CR(0xFD), before[0xFD] & 0x9F);
        // Registers outside every field list are not written at all.
        for (BYTE reg : {BYTE{0x08}, BYTE{0x0A}, BYTE{0x0C}, BYTE{0x17}, BYTE{0x18}, BYTE{0x60}, BYTE{0x68}})
            EXPECT_EQ(board.Board().CR(reg), preset) << "CR" << std::hex << int(reg);
    }
}

TEST_F(CrtcTiming, WriteRegisterFieldsSpreadsTheValueLowBitsFirst) {
    board.Cr().Set(0x35, 0x1F);
    // Each field is a register with its first and last bit. 0x3FF fills CR13 with its low eight
    // bits, and the remaining 11 goes into the three-bit field at CR35 bits 5-7.
    const RegisterField fields[] = {{0x13, 0, 7}, {0x35, 5, 7}};
    WriteRegisterFields(0x3FF, 2, fields);
    EXPECT_EQ(board.Board().CR(0x13), 0xFF);
    EXPECT_EQ(board.Board().CR(0x35), 0x7F);  // bits 5-7 = 011, bits 0-4 kept

    // Only bits 0-15 of the value count, and a count of 1 leaves the second field alone.
    WriteRegisterFields(0xFFFF0012, 1, fields);
    EXPECT_EQ(board.Board().CR(0x13), 0x12);
    EXPECT_EQ(board.Board().CR(0x35), 0x7F);

    // Adding 0x100 to the register number selects the sequencer. Of 0x2AB, 0xAB goes to SR1C and
    // the remaining 2 to bits 0-1 of SR1D, turning 0xFC into 0xFE.
    const RegisterField sequencer[] = {{0x11C, 0, 7}, {0x11D, 0, 1}};
    board.Sr().Set(0x1D, 0xFC);
    WriteRegisterFields(0x2AB, 2, sequencer);
    EXPECT_EQ(board.Board().SR(0x1C), 0xAB);
    EXPECT_EQ(board.Board().SR(0x1D), 0xFE);
}

TEST_F(CrtcTiming, LineOffsetAndFetchDecodeOnBothPipes) {
    // Each pitch is a multiple of 16 (2736 is 171 x 16), so the rounding for IGA2 changes none of
    // them.
    for (DWORD pitch : {640u, 1368u * 2, 1920u * 4, 2048u * 4}) {
        SetPipeOffset(pitch / 8, 1);
        SetPipeOffset(((pitch + 15) & ~15u) / 8, 2);
        SetPipeFetch(pitch >> 4, 1);
        SetPipeFetch(pitch >> 4, 2);
        EXPECT_EQ(board.Decode().LineOffsetBytes(0), pitch);
        EXPECT_EQ(board.Decode().LineOffsetBytes(1), (pitch + 15) & ~15u);
        EXPECT_EQ(board.Decode().FetchBytes(0), pitch & ~15u);
        EXPECT_EQ(board.Decode().FetchBytes(1), pitch & ~15u);
    }
}

TEST(CrtcLineOffset, Iga2TopOffsetBitNeedsItsCapability) {
    // 1024 units (8 KB lines) need CR71 bit 7.
    {
        DisplayBoard board{display_test::RK70};
        SetPipeOffset(1024, 2);
        EXPECT_EQ(board.Decode().LineOffsetBytes(1), 8192u);
    }
    {
        DisplayBoard board{display_test::RK50};
        board.Cr().Set(0x71, 0x00);
        // Without the capability the 1024 is lost and only 3 units, 24 bytes, remain. CR71 was
        // zeroed first so that an old bit 7 could not stand in for it.
        SetPipeOffset(1024 + 3, 2);
        EXPECT_EQ(board.Board().CR(0x71), 0x00);
        EXPECT_EQ(board.Decode().LineOffsetBytes(1), 3u * 8);
    }
}

TEST_F(CrtcTiming, StartAddressDecodesOnBothPipes) {
    // IGA2's registers hold the address shifted right by 2, so 0x1000 becomes 0x400 with 0x04 in
    // CR63. IGA1's hold it shifted by 1, so it becomes 0x800 with 0x08 in CR0C.
    SetIGAStartAddress(0x1000, 2);
    EXPECT_EQ(board.Board().CR(0x62), 0x00);
    EXPECT_EQ(board.Board().CR(0x63), 0x04);
    EXPECT_EQ(board.Board().CR(0x64), 0x00);
    EXPECT_EQ(board.Board().CR(0xA3), 0x00);
    SetIGAStartAddress(0x1000, 1);
    EXPECT_EQ(board.Board().CR(0x0D), 0x00);
    EXPECT_EQ(board.Board().CR(0x0C), 0x08);

    // These offsets are multiples of 8, so both pipes can hold them exactly.
    for (DWORD offset : {0x0u, 0x8u, 0x1234568u, 0x3FFFFF8u, 0x7FFFFF8u}) {
        SetIGAStartAddress(offset, 1);
        SetIGAStartAddress(offset, 2);
        EXPECT_EQ(board.Decode().StartAddress(0), offset) << std::hex << offset;
        EXPECT_EQ(board.Decode().StartAddress(1), offset) << std::hex << offset;
    }
    // IGA2 moves in 8-byte steps (CR62 bit 0 stays 0); IGA1 in 2-byte steps.
    SetIGAStartAddress(0x1006, 2);
    EXPECT_EQ(board.Decode().StartAddress(1), 0x1000u);
    SetIGAStartAddress(0x1006, 1);
    EXPECT_EQ(board.Decode().StartAddress(0), 0x1006u);
    // IGA1's start lands although the CRTC was locked before, and it is locked after.
    EXPECT_EQ(board.Board().CR(0x11) & 0x80, 0x80);
}

TEST_F(CrtcTiming, StartAddressOfAnUnknownPipeWritesNothing) {
    // Clearing the log first leaves only what the two calls below write.
    board.Board().Mmio().Log().Clear();
    SetIGAStartAddress(0x1000, 0);
    SetIGAStartAddress(0x1000, 3);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
}

TEST_F(CrtcTiming, LockedCrtcDropsIga1TimingUntilUnlocked) {
    const ModeTimingRow& vga = ModeTimingTable[1];
    const ModeTimingRow& xga = ModeTimingTable[7];
    ProgramRow(vga, 1);
    LockCRTC();
    EXPECT_EQ(board.Board().CR(0x11) & 0x80, 0x80);
    EXPECT_EQ(board.Board().CR(0x47) & 0x11, 0x11);  // bit 4 too, with ChipCaps 0x4000

    // Called directly because ProgramRow would unlock the CRTC first.
    SetCRTCTiming(xga.hTotalActive, xga.hBlank, xga.hSync, xga.vTotalActive, xga.vBlank, xga.vSync, 1);
    EXPECT_GT(board.Decode().ProtectedWritesDropped(), 0u);
    EXPECT_EQ(board.Decode().CrtcTiming(0).hTotal, 800u);  // CR00 kept the old total

    UnlockCRTC();
    EXPECT_EQ(board.Board().CR(0x11) & 0x80, 0);
    EXPECT_EQ(board.Board().CR(0x47) & 0x11, 0);
    ProgramRow(xga, 1);
    EXPECT_EQ(display_test::TimingDifferences(board.Decode().CrtcTiming(0), display_test::RowTiming(xga),
                                              display_test::IGA1_PERIODS),
              "");
}

TEST(CrtcLock, OlderChipsLockWithCr47BitZeroOnly) {
    DisplayBoard board{display_test::RK70};
    board.Cr().Set(0x47, 0x00);
    LockCRTC();
    EXPECT_EQ(board.Board().CR(0x47), 0x01);
    // Bit 4 belongs to the lock only with ChipCaps 0x4000; here it must survive, so 0x11 becomes
    // 0x10.
    board.Cr().Set(0x47, 0x11);
    UnlockCRTC();
    EXPECT_EQ(board.Board().CR(0x47), 0x10);
}

TEST_F(CrtcTiming, DefaultsLandEvenFromALockedCrtc) {
    for (int r = 0; r < 256; ++r) board.Cr().Set(static_cast<BYTE>(r), 0);
    // The lock has to follow the zeroing loop, which would clear the lock bits again.
    LockCRTC();
    board.Cr().Set(0x33, 0xF8);
    SetDefaultCRTCRegisters();
    EXPECT_EQ(board.Board().CR(0x03), 0x80);
    // In standard VGA, CR18, CR07 bit 4 and CR09 bit 6 together form the line compare; all ones
    // gives 0x3FF, which keeps the split screen out of ordinary modes.
    EXPECT_EQ(board.Board().CR(0x18), 0xFF);
    EXPECT_EQ(board.Board().CR(0x07), 0x10);
    EXPECT_EQ(board.Board().CR(0x09), 0x40);
    EXPECT_EQ(board.Board().CR(0x35), 0x10);
    // Bits 0 and 2 are added to the preset 0xF8 and bits 3-7 are kept.
    EXPECT_EQ(board.Board().CR(0x33), 0xFD);
    EXPECT_EQ(board.Board().CR(0x17), 0xE3);
    EXPECT_EQ(board.Board().CR(0x08), 0x00);
    EXPECT_EQ(board.Board().CR(0x14), 0x00);
    EXPECT_EQ(board.Board().CR(0x11) & 0x80, 0x80);  // locked again
    EXPECT_EQ(board.Decode().ProtectedWritesDropped(), 0u);
}

}  // namespace
