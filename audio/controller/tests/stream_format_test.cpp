// Stream format words against the HD Audio stream-format definition,
// transcribed by hand: bit 14 the 44.1 kHz base, bits 13:11 the multiplier
// minus 1, bits 10:8 the divisor minus 1, bits 6:4 the sample size, bits 3:0
// the channels minus 1.
#include <gtest/gtest.h>

#include "audio/controller/hd_controller.h"
#include "audio/controller/tests/controller_rig.h"

namespace {

struct RateRow {
    DWORD rate;
    // The sample size and channel fields stay zero here, so the test can OR them in. 32000 Hz is
    // 48000 * 2 / 3: multiplier 2 is stored as 1 in bits 13:11 and divisor 3 as 2 in bits 10:8,
    // which gives 0x0A00.
    WORD rateBits;  // base, multiplier and divisor
};

// 48 kHz family: 8 = 48/6, 16 = 48/3, 24 = 48/2, 32 = 48*2/3, 96 = 48*2,
// 192 = 48*4; 44.1 kHz family: 11.025 = 44.1/4, 22.05 = 44.1/2, 88.2 =
// 44.1*2, 176.4 = 44.1*4.
constexpr RateRow kRates[] = {
    {8000, 0x0500},  {11025, 0x4300}, {16000, 0x0200}, {22050, 0x4100},  {24000, 0x0100},  {32000, 0x0A00},
    {44100, 0x4000}, {48000, 0x0000}, {88200, 0x4800}, {96000, 0x0800}, {176400, 0x5800}, {192000, 0x1800},
};

struct BitsRow {
    WORD bits;
    // The size code already shifted to bits 6:4: 20 bits has code 2, hence 0x20.
    WORD field;
};
constexpr BitsRow kBits[] = {{8, 0x00}, {16, 0x10}, {20, 0x20}, {24, 0x30}, {32, 0x40}};

TEST(StreamFormat, EveryRateChannelCountAndSampleSizeGivesTheDefinedWord) {
    for (const RateRow& rate : kRates)
        for (WORD channels = 1; channels <= 16; ++channels)
            for (const BitsRow& bits : kBits) {
                SCOPED_TRACE(testing::Message() << rate.rate << " Hz, " << channels << " ch, " << bits.bits << " bits");
                WAVEFORMATEX format = Pcm(rate.rate, channels, bits.bits);
                // No word expected below is 0xFFFF, so a call that reports success without storing
                // a word fails the comparison.
                WORD word = 0xFFFF;
                ASSERT_EQ(CHDController::ComputeStreamFormat(&format, FALSE, &word), 0u);
                // The three parts occupy separate bits, so OR puts them together: 96000 Hz, 2
                // channels, 24 bits is 0x0800 | 0x30 | 1 = 0x0831.
                EXPECT_EQ(word, rate.rateBits | bits.field | (channels - 1));
            }
}

TEST(StreamFormat, CommonFormatsGiveTheirWellKnownWords) {
    struct Row {
        WAVEFORMATEX format;
        WORD word;
    };
    // These words are written out whole, as a check that does not depend on the tables above: 8
    // channels end in 7, and mono 8000 Hz at 16 bits is 0x0500 | 0x10 | 0.
    const Row rows[] = {{Pcm(44100, 2, 16), 0x4011}, {Pcm(48000, 8, 16), 0x0017}, {Pcm(8000, 1, 16), 0x0510}};
    // Each row is copied because ComputeStreamFormat takes a format it may modify, while the table
    // is const.
    for (Row row : rows) {
        WORD word = 0;
        ASSERT_EQ(CHDController::ComputeStreamFormat(&row.format, FALSE, &word), 0u);
        EXPECT_EQ(word, row.word);
    }
}

TEST(StreamFormat, FormatsTheLinkCannotCarryAreRefused) {
    struct Row {
        const char* what;
        WAVEFORMATEX format;
    };
    // 40000 Hz is 48000 * 5 / 6, 352800 is 44100 * 8 and 384000 is 48000 * 8. 17 channels would
    // need 16 in a four-bit field, and 0 channels would need -1.
    const Row rows[] = {
        {"40000 Hz: multiplier 5", Pcm(40000, 2, 16)},
        {"352800 Hz: multiplier 8", Pcm(352800, 2, 16)},
        {"384000 Hz: multiplier 8", Pcm(384000, 2, 16)},
        {"12 bits", Pcm(48000, 2, 12)},
        {"17 channels", Pcm(48000, 17, 16)},
        {"no channels", Pcm(48000, 0, 16)},
    };
    for (Row row : rows) {
        SCOPED_TRACE(row.what);
        // A marker value: a refusal must leave the caller's word as it was.
        WORD word = 0x1234;
        EXPECT_EQ(CHDController::ComputeStreamFormat(&row.format, FALSE, &word), 11u);
        EXPECT_EQ(word, 0x1234u);
    }
}

TEST(StreamFormat, WideningTurnsOnlyStereoIntoEightChannels) {
    struct Row {
        WORD channels;
        BOOL widen;
        WORD channelsAfter;
    };
    const Row rows[] = {{2, TRUE, 8}, {2, FALSE, 2}, {1, TRUE, 1}, {4, TRUE, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.channels << " channels, widen " << row.widen);
        WAVEFORMATEX format = Pcm(48000, row.channels, 16);
        WORD word = 0;
        ASSERT_EQ(CHDController::ComputeStreamFormat(&format, row.widen, &word), 0u);
        // Widening is written back into the caller's format as well as into the word, so a widened
        // stereo stream reads 8 channels here and 7 in the low four bits.
        EXPECT_EQ(format.nChannels, row.channelsAfter);
        EXPECT_EQ(word & 0xF, row.channelsAfter - 1);
    }
}

TEST(StreamFormat, GcdOfTheRateRatios) {
    struct Row {
        DWORD a, b, gcd;
    };
    // With a zero operand the other one is the result. Taken as rate over base in units of 8000
    // Hz, {4, 6} is 32000 over 48000, which its divisor 2 reduces to 2/3.
    const Row rows[] = {{4, 6, 2}, {6, 6, 6}, {1, 6, 1}, {24, 6, 6}, {0, 6, 6}, {7, 0, 7}, {16, 4, 4}};
    for (const Row& row : rows) EXPECT_EQ(Gcd(row.a, row.b), row.gcd) << row.a << ", " << row.b;
}

}  // namespace
