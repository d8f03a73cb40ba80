// Pixel clocks: the table words and the divider search, held against the
// clock the simulated PLL makes from the word it latched.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "driver/display/mode_table.h"
#include "driver/display/pll.h"
#include "driver/display/tests/display_board.h"

namespace {

using display_test::ChipSetup;
using display_test::DisplayBoard;

// The PLL's output for a word: 14.31818 MHz x N / (M x 2^R), where the fields
// hold N - 2 and M - 2 on PLL class 2 and N and M on class 3.
double WordClockHz(DWORD word, DWORD pllClass) {
    // Class 2 adds 2 to both fields, so 0x8B1003 on class 2 and 0x8D1005 on class 3 decode alike:
    // N = 141, M = 5, R = 4, which is 14.31818 x 141 / 80 = 25.236 MHz.
    const double offset = pllClass == 2 ? 2 : 0;
    // N is split across the word: its low eight bits sit in bits 16 to 23 and its top two in bits
    // 8 and 9, just below R.
    const double n = (((word >> 16) & 0xFF) | ((word >> 8) & 0x3) << 8) + offset;
    const double m = (word & 0x7F) + offset;
    const double r = (word >> 10) & 0x7;
    return 14318180.0 * n / (m * std::pow(2.0, r));
}

// The result is a signed fraction of the wanted clock, so 0.005 is 0.5 % too fast. Limits on size
// need fabs around it; the class-2 table check relies on the sign.
double Deviation(double got, double want) {
    return (got - want) / want;
}

// Mode clocks whose class-2 table word is more than 0.5 % off: the table's
// words as they are. Class 3 has none.
const std::set<DWORD> CLASS2_WORDS_OFF = {
    29201000,   // 640x400@85:   29.352 MHz, +0.52 %
    29581000,   // 800x480@60:   29.889 MHz, +1.04 %
    47193000,   // 512x384@85:   46.892 MHz, -0.64 %
    52375000,   // 640x480@120:  52.977 MHz, +1.15 % (the 52.977 MHz word)
    84000000,   // 800x600@120:  84.477 MHz, +0.57 %
    113250000,  // 1024x768@100: 113.830 MHz, +0.51 %
};

class PllOnChip : public testing::TestWithParam<ChipSetup> {
protected:
    DisplayBoard board{GetParam()};
};

TEST_P(PllOnChip, EveryRowsTableWordMakesItsClockOnBothPipes) {
    const bool class2 = PllClass == 2;
    std::set<DWORD> seenOff;
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        const DWORD word = LookupPixelClock(row.pixelClockHz);
        // A missing word ends the test here, before NO_PLL_WORD could be loaded as if it were a
        // divider word.
        ASSERT_NE(word, NO_PLL_WORD) << "row " << i;
        for (int pipe : {1, 2}) {
            SetPLLWord(word, pipe);
            // SetPLLWord numbers the pipes 1 and 2, while the decoder counts them from 0.
            const unsigned index = pipe == 1 ? 0 : 1;
            ASSERT_EQ(board.Decode().Pll(index).word, word) << "row " << i << " IGA" << pipe;
            const double clock = board.Decode().PixelClockHz(index);
            // This holds the simulator's clock against the formula above, apart from how well the
            // table word fits the mode. The checks after it measure that fit.
            EXPECT_NEAR(clock, WordClockHz(word, PllClass), 1.0) << "row " << i;
            const double off = std::fabs(Deviation(clock, row.pixelClockHz));
            // The bound of 1.2 % leaves room for the worst listed word, 1.15 % off at 52.375 MHz.
            EXPECT_LT(off, 0.012) << "row " << i;
            if (off > 0.005) {
                seenOff.insert(row.pixelClockHz);
                EXPECT_TRUE(class2 && CLASS2_WORDS_OFF.count(row.pixelClockHz))
                    << "row " << i << ": " << clock << " Hz for " << row.pixelClockHz;
            }
        }
    }
    // Equality works both ways: a new deviation fails, and so does a listed clock that has come
    // back within 0.5 %. Changing a class-2 word can therefore mean editing the list too.
    EXPECT_EQ(seenOff, class2 ? CLASS2_WORDS_OFF : std::set<DWORD>{});
}

TEST_P(PllOnChip, ComputedWordsLandWithinHalfAPercentOfEveryWholeMegahertz) {
    // Both ends come from the VCO range. 10 MHz reaches 320 MHz with R = 5, and 600 MHz fits only
    // with R = 0.
    for (DWORD mhz = 10; mhz <= 600; ++mhz) {
        const DWORD word = ComputePLL(mhz * 1000000);
        // Computed words carry bits 7 and 15 set, unlike table words such as 0x8D1005. The masks
        // in WordClockHz drop both bits, so they do not disturb the decoded clock.
        EXPECT_EQ(word & 0x8080, 0x8080u) << mhz << " MHz";
        EXPECT_LT(std::fabs(Deviation(WordClockHz(word, PllClass), mhz * 1e6)), 0.005)
            << mhz << " MHz: word " << std::hex << word;
        const DWORD r = (word >> 10) & 0x7;
        EXPECT_GE(mhz << r, 300u) << mhz << " MHz";  // the VCO runs at 300 to 600 MHz
        EXPECT_LE(mhz << r, 600u) << mhz << " MHz";
    }
    // The word loaded reaches the PLL unchanged.
    SetPLLWord(ComputePLL(108000000), 2);
    EXPECT_NEAR(board.Decode().PixelClockHz(1), 108e6, 108e6 * 0.005);
}

// The two chips bring PLL classes 2 and 3, so each test runs against both field encodings. The
// chip name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Chips, PllOnChip, testing::Values(display_test::RK60, display_test::RK80),
                         [](const testing::TestParamInfo<ChipSetup>& info) { return std::string(info.param.name); });

TEST(PllSearch, KeepsTheCandidateWithTheBestPhaseMargin) {
    // 25 MHz needs R = 4 (a 400 MHz VCO) and N / M = 1.75 x 16: N = 56, 84,
    // 112 or 140 for M = 2 to 5. The margin grows with N up to about 337, so 140 wins.
    PllDividers d{};
    SearchPLLDividers(d, 25.0, false);
    // The search answers in N - 2 and M - 2 whatever the class, so 138 and 3 stand for N = 140 and
    // M = 5. That gives 25.057 MHz, 0.23 % high.
    EXPECT_EQ(d.nMinus2, 138u);
    EXPECT_EQ(d.mMinus2, 3u);
    EXPECT_EQ(d.r, 4u);
    DisplayBoard board{display_test::RK80};
    // Class 3 stores N and M themselves: 140 is 0x8C, R = 4 with bit 7 set is 0x90, and 5 with bit
    // 7 set is 0x85. Class 2 stores 138 and 3, hence 0x8A and 0x83.
    EXPECT_EQ(ComputePLL(25000000), 0x8C9085u);
    PllClass = 2;
    EXPECT_EQ(ComputePLL(25000000), 0x8A9083u);
}

// The fraction is dropped, not rounded, so 25.999999 MHz gets the 25 MHz word and ends up about
// 3.6 % slow. A clock needing its fraction has to come from the table.
TEST(PllSearch, TruncatesTheClockToWholeMegahertz) {
    DisplayBoard board{display_test::RK80};
    EXPECT_EQ(ComputePLL(25175000), ComputePLL(25000000));
    EXPECT_EQ(ComputePLL(25999999), ComputePLL(25000000));
    EXPECT_NE(ComputePLL(26000000), ComputePLL(25000000));
}

TEST(PllSearch, GivesTheWordOfZeroFieldsWhenNoVcoFits) {
    struct Case {
        ChipSetup chip;
        DWORD clockHz;
        DWORD word;
    };
    // With zero fields class 2 packs 0x008080, while class 3 adds 2 to N and M and packs 0x028082.
    // 9999999 Hz fails because it truncates to 9 MHz: R = 5 reaches only 288 MHz, and the search
    // does not go on to R = 6.
    const Case cases[] = {
        {display_test::RK60, 5000000, 0x008080},   {display_test::RK80, 5000000, 0x028082},
        {display_test::RK60, 9999999, 0x008080},   {display_test::RK60, 601000000, 0x008080},
        {display_test::RK80, 700000000, 0x028082}, {display_test::RK60, 0, 0x008080},
    };
    for (const Case& c : cases) {
        DisplayBoard board{c.chip};
        EXPECT_EQ(ComputePLL(c.clockHz), c.word) << c.chip.name << " " << c.clockHz;
    }
    // When nothing fits, the search leaves the record as it was, so the caller must initialise it
    // first.
    PllDividers kept{7, 7, 7};
    SearchPLLDividers(kept, 5.0, false);
    EXPECT_EQ(kept.nMinus2, 7u);
    EXPECT_EQ(kept.mMinus2, 7u);
    EXPECT_EQ(kept.r, 7u);
}

TEST(PllSearch, Rk10StaysWithinItsShorterNRange) {
    DisplayBoard board{display_test::RK10};
    for (DWORD mhz = 10; mhz <= 600; mhz += 7) {
        const DWORD word = ComputePLL(mhz * 1000000);
        const DWORD nField = ((word >> 16) & 0xFF) | ((word >> 8) & 0x3) << 8;
        // N = 257 is stored as 255, the largest value that fits the low eight bits.
        EXPECT_LE(nField + 2, 257u) << mhz << " MHz";
        EXPECT_LT(std::fabs(Deviation(WordClockHz(word, 2), mhz * 1e6)), 0.005) << mhz << " MHz";
    }
}

TEST(PllPack, BuildsTheWordBytesFromTheFields) {
    BYTE byte2 = 0, byte1 = 0, byte0 = 0;
    // 0x2F3 splits into 0xF3 for byte 2 and 2 for the low bits of byte 1. With R = 5 shifted left
    // by two and bit 7 set, byte 1 is 0x96.
    PackPLLWord(0x85, 0x2F3, 5, byte2, byte1, byte0);
    EXPECT_EQ(byte2, 0xF3);
    EXPECT_EQ(byte1, 0x80 | (5 << 2) | 0x2);
    EXPECT_EQ(byte0, 0x85);  // M keeps 7 bits, bit 7 set
}

TEST(PixelClockLookup, AnswersTheWordOfTheCurrentClassOrNone) {
    DisplayBoard board{display_test::RK60};
    EXPECT_EQ(LookupPixelClock(65000000), 0xB40C03u);
    // The match is exact to the hertz; there is no nearest-clock fallback.
    EXPECT_EQ(LookupPixelClock(65000001), NO_PLL_WORD);
    EXPECT_EQ(LookupPixelClock(25175000), 0x8B1003u);
    // The class is read at each lookup, so changing PllClass switches the column at once.
    PllClass = 3;
    EXPECT_EQ(LookupPixelClock(65000000), 0x6D0C03u);
    EXPECT_EQ(LookupPixelClock(25175000), 0x8D1005u);
    EXPECT_EQ(LookupPixelClock(204000000), 0x8F0405u);
    PllClass = 0;
    EXPECT_EQ(LookupPixelClock(65000000), NO_PLL_WORD);
}

TEST(PixelClockLookup, TableWordsAreWithinTheirClockOnBothClasses) {
    // The table's own words, decoded: the 52.977 MHz word serves 52.375 and
    // 52.406 MHz, and row 46 (83.95 MHz) has a class-2 word 0.51 % low.
    const std::map<DWORD, double> class2Off = {
        {29201000, 0.0052}, {29581000, 0.0104}, {47193000, -0.0064}, {52375000, 0.0115}, {52406000, 0.0109},
        {83950000, -0.0051}, {84000000, 0.0057}, {113250000, 0.0051}, {122500000, 0.0052},
    };
    for (const PixelClockRow& row : PixelClockTable) {
        // The class is passed explicitly here, so this check needs no board and does not depend on
        // PllClass.
        EXPECT_LT(std::fabs(Deviation(WordClockHz(row.wordClass3, 3), row.clockHz)), 0.005) << row.clockHz;
        const double off = Deviation(WordClockHz(row.wordClass2, 2), row.clockHz);
        const auto known = class2Off.find(row.clockHz);
        // A listed clock must keep its recorded deviation to within 0.01 percentage points, in the
        // same direction; the others must stay under 0.5 %.
        if (known == class2Off.end())
            EXPECT_LT(std::fabs(off), 0.005) << row.clockHz;
        else
            EXPECT_NEAR(off, known->second, 0.0001) << row.clockHz;
    }
}

TEST(PllLoad, Iga1LoadsWithThePipeStoppedAndThePllClockSelected) {
    DisplayBoard board{display_test::RK80};
    WritePortByte(0x3C2, 0xC3);
    board.Cr().Set(0x17, 0xE3);
    SetPLLWord(0x8D1005, 1);
    const auto latch = board.Decode().Pll(0);
    EXPECT_EQ(latch.strobes, 1u);
    EXPECT_EQ(latch.word, 0x8D1005u);
    // The stop shows only in what the latch recorded at the strobe, because CR17 is back to its
    // old value by the time the load returns.
    EXPECT_TRUE(latch.pipeStopped);
    EXPECT_EQ(board.Board().Misc(), 0xCF);        // clock select 3, polarity kept
    EXPECT_EQ(board.Board().CR(0x17), 0xE3);      // running again
    EXPECT_EQ(board.Board().SR(0x40) & 0x06, 0);  // the strobe bit returns to 0
    EXPECT_EQ(board.Decode().Pll(1).strobes, 0u);
    EXPECT_NEAR(board.Decode().PixelClockHz(0), 25.236e6, 1e3);
}

TEST(PllLoad, Iga2LoadsWithItsOwnPipeStopped) {
    DisplayBoard board{display_test::RK60};
    WritePortByte(0x3C2, 0x03);
    board.Cr().Set(0x6A, 0xC0);
    SetPLLWord(0x8B1003, 2);
    const auto latch = board.Decode().Pll(1);
    EXPECT_EQ(latch.word, 0x8B1003u);
    EXPECT_TRUE(latch.pipeStopped);
    EXPECT_EQ(board.Board().CR(0x6A), 0xC0);
    // Unlike an IGA1 load, this one leaves the clock select in the Misc register alone.
    EXPECT_EQ(board.Board().Misc(), 0x03);
    EXPECT_EQ(board.Decode().Pll(0).strobes, 0u);
    EXPECT_NEAR(board.Decode().PixelClockHz(1), 25.236e6, 1e3);
}

TEST(PllLoad, OtherPllClassesWriteNothing) {
    DisplayBoard board{display_test::RK80};
    PllClass = 0;
    board.Cr().Set(0x17, 0x80);
    // Clearing the log after the setup leaves only writes made by SetPLLWord to be counted.
    board.Board().Mmio().Log().Clear();
    SetPLLWord(0x8D1005, 1);
    SetPLLWord(0x8D1005, 2);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
    EXPECT_EQ(board.Board().CR(0x17), 0x80);
}

class PllLock : public testing::Test {
protected:
    DisplayBoard board{display_test::RK80};
    unsigned lockReads = 0;
    void SetUp() override {
        // The hook counts reads of SR3C and passes the value through unchanged, so the simulated
        // lock bit still decides when the wait ends.
        board.Sr().OnRead(0x3C, [this](BYTE, BYTE value) {
            ++lockReads;
            return value;
        });
    }
};

TEST_F(PllLock, StartWaitsForTheLockBit) {
    board.Board().Vga().SetPllLockDelay(3);
    SetPLLWord(0x8D1005, 1);
    // Three reads find the PLL unlocked and the fourth sees the lock.
    EXPECT_EQ(lockReads, 4u);
    EXPECT_EQ(board.Board().CR(0x17) & 0x80, 0x80);
}

TEST_F(PllLock, APllThatNeverLocksRestartsThePipeAfterFiftyWaits) {
    board.Board().Vga().SetPllNeverLocks(true);
    board.Cr().Set(0x6A, 0x40);
    SetPLLWord(0x8D1005, 2);
    EXPECT_EQ(lockReads, 50u);
    EXPECT_EQ(board.Board().CR(0x6A) & 0x40, 0x40);
    SetPLLWord(0x8D1005, 1);
    // The counter runs on across both loads: 50 reads for IGA2, then 50 more for IGA1.
    EXPECT_EQ(lockReads, 100u);
    EXPECT_EQ(board.Board().CR(0x17) & 0x80, 0x80);
}

}  // namespace
