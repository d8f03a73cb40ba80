// The display decode's register layout held against the field table of the
// chip's documentation, copied here as it is written there: each bit of each
// value, set alone, must come back as that bit of the value.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "sim/display/crtc_decode.h"
#include "sim/display/pll_decode.h"

namespace {

using sim::display::DisplayFeatures;

struct DocumentedList {
    crtc::TimingValue value;
    const char* iga1;
    const char* iga2;
};

// "(last)" marks a last field present only on some chips: the extended timing
// bits, and CR71 bit 7 of IGA2's line offset.
const DocumentedList DOCUMENTED[] = {
    {crtc::H_TOTAL, "CR00[7:0], CR36[3:3]", "CR50[7:0], CR55[3:0]"},
    {crtc::H_DISPLAY_END, "CR01[7:0], CR45[1:1] (last)", "CR51[7:0], CR55[6:4], CR55[7:7] (last)"},
    {crtc::H_BLANK_START, "CR02[7:0], CR45[2:2] (last)", "CR52[7:0], CR54[2:0], CR6B[0:0] (last)"},
    {crtc::H_BLANK_END, "CR03[4:0], CR05[7:7], CR33[5:5]", "CR53[7:0], CR54[5:3], CR5D[6:6]"},
    {crtc::H_SYNC_START, "CR04[7:0], CR33[4:4]", "CR56[7:0], CR54[7:6], CR5C[7:7], CR5D[7:7]"},
    {crtc::H_SYNC_END, "CR05[4:0]", "CR57[7:0], CR5C[6:6]"},
    {crtc::V_TOTAL, "CR06[7:0], CR07[0:0], CR07[5:5], CR35[0:0]", "CR58[7:0], CR5D[2:0]"},
    {crtc::V_DISPLAY_END, "CR12[7:0], CR07[1:1], CR07[6:6], CR35[2:2]", "CR59[7:0], CR5D[5:3]"},
    {crtc::V_BLANK_START, "CR15[7:0], CR07[3:3], CR09[5:5], CR35[3:3]", "CR5A[7:0], CR5C[2:0]"},
    {crtc::V_BLANK_END, "CR16[7:0]", "CR5B[7:0], CR5C[5:3]"},
    {crtc::V_SYNC_START, "CR10[7:0], CR07[2:2], CR07[7:7], CR35[1:1]", "CR5E[7:0], CR5F[7:5]"},
    {crtc::V_SYNC_END, "CR11[3:0]", "CR5F[4:0]"},
    {crtc::LINE_OFFSET, "CR13[7:0], CR35[7:5]", "CR66[7:0], CR67[1:0], CR71[7:7] (last)"},
    {crtc::FETCH_COUNT, "SR1C[7:0], SR1D[1:0]", "CR65[7:0], CR67[3:2]"},
};

struct Bit {
    bool sequencer;
    BYTE reg;
    unsigned bit;
};

// The value's bits, lowest first, as the documented list places them.
std::vector<Bit> DocumentedBits(const std::string& text, bool withLast) {
    static const std::regex field(R"((CR|SR)([0-9A-F]{2})\[(\d):(\d)\])");
    std::vector<Bit> bits;
    size_t lastStart = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
        const auto& m = *it;
        lastStart = bits.size();
        const unsigned hi = std::stoul(m[3]), lo = std::stoul(m[4]);
        for (unsigned b = lo; b <= hi; ++b)
            bits.push_back({m[1] == "SR", static_cast<BYTE>(std::stoul(m[2], nullptr, 16)), b});
    }
    if (!withLast && text.find("(last)") != std::string::npos) bits.resize(lastStart);
    return bits;
}

TEST(DisplayDecodeLayout, EveryDocumentedBitLandsInItsValue) {
    const DisplayFeatures full{true, true, true, 0};
    const DisplayFeatures bare{false, false, false, 2};
    for (const DisplayFeatures& chip : {full, bare}) {
        for (const DocumentedList& doc : DOCUMENTED) {
            for (unsigned pipe : {0u, 1u}) {
                const char* text = pipe ? doc.iga2 : doc.iga1;
                const std::vector<Bit> bits = DocumentedBits(text, chip.extendedTimingBits);
                for (size_t k = 0; k < bits.size(); ++k) {
                    sim::IndexedRegisterFile cr("CR"), sr("SR");
                    (bits[k].sequencer ? sr : cr).Set(bits[k].reg, static_cast<BYTE>(1u << bits[k].bit));
                    unsigned width = 0;
                    EXPECT_EQ(sim::display::DecodeTimingField(cr, sr, pipe, doc.value, chip, &width), 1u << k)
                        << text << " bit " << k << (chip.extendedTimingBits ? "" : " (without the last field)");
                    EXPECT_EQ(width, bits.size()) << text;
                }
                // A bit no list documents reads as nothing.
                sim::IndexedRegisterFile cr("CR"), sr("SR");
                for (int r = 0; r < 256; ++r) {
                    cr.Set(static_cast<BYTE>(r), 0xFF);
                    sr.Set(static_cast<BYTE>(r), 0xFF);
                }
                for (const Bit& b : bits) (b.sequencer ? sr : cr).Set(b.reg, (b.sequencer ? sr : cr).Get(b.reg) & ~(1u << b.bit));
                EXPECT_EQ(sim::display::DecodeTimingField(cr, sr, pipe, doc.value, chip), 0u) << text;
            }
        }
    }
}

TEST(DisplayDecodeLayout, StartAddressRegistersCarryTheirBits) {
    struct Case {
        unsigned pipe;
        BYTE reg;
        BYTE value;
        DWORD address;
    };
    // IGA1 counts 2-byte units over CR0D, CR0C, CR34 and CR48 bits 0-4; IGA2
    // 4-byte units over CR62, CR63, CR64 and CRA3 bits 0-2.
    const Case cases[] = {
        {0, 0x0D, 0x01, 0x2},          {0, 0x0C, 0x01, 0x200},        {0, 0x34, 0x80, 0x1000000},
        {0, 0x48, 0x1F, 0x3E000000},   {0, 0x48, 0xE0, 0x0},          {1, 0x62, 0x02, 0x8},
        {1, 0x63, 0x01, 0x400},        {1, 0x64, 0x01, 0x40000},      {1, 0xA3, 0x07, 0x1C000000},
        {1, 0xA3, 0xF8, 0x0},
    };
    for (const Case& c : cases) {
        sim::IndexedRegisterFile cr("CR");
        cr.Set(c.reg, c.value);
        EXPECT_EQ(sim::display::DecodeStartAddress(cr, c.pipe), c.address)
            << "IGA" << c.pipe + 1 << " CR" << std::hex << int(c.reg) << "=" << int(c.value);
    }
}

TEST(DisplayDecodeLayout, CrtcArithmeticOfTheDocumentedExample) {
    // 640x480 at 60 Hz: IGA1 holds H total 800 as 800 / 8 - 5 = 95 in CR00;
    // IGA2 holds 799 over CR50 and CR55 bits 0-3.
    sim::IndexedRegisterFile cr("CR"), sr("SR");
    cr.Set(0x00, 95);
    cr.Set(0x50, 799 & 0xFF);
    cr.Set(0x55, 799 >> 8);
    const DisplayFeatures chip{true, true, true, 0};
    EXPECT_EQ(sim::display::DecodeCrtcTiming(cr, sr, 0, 0, chip).hTotal, 800u);
    EXPECT_EQ(sim::display::DecodeCrtcTiming(cr, sr, 0, 1, chip).hTotal, 800u);
    // CR47's remainder bits: 0x80, 0x40, 0x08 add 2, 4, 6 pixels.
    cr.Set(0x47, 0x08);
    EXPECT_EQ(sim::display::DecodeCrtcTiming(cr, sr, 0, 0, chip).hTotal, 806u);
    // Polarity from the misc output: bit 6 H negative, bit 7 V negative.
    const auto t = sim::display::DecodeCrtcTiming(cr, sr, 0x80, 0, chip);
    EXPECT_FALSE(t.hSyncNegative);
    EXPECT_TRUE(t.vSyncNegative);
}

TEST(DisplayDecodeLayout, MmioTimingBlockFieldsAsDocumented) {
    std::recursive_mutex lock;
    sim::RegisterWindow window("registers", 0x800000, lock);
    // 0x8400 H total - 1 | H active - 1 << 16; 0x8404 blank; 0x8408 sync;
    // 0x8424 V total - 2 (bits 0-10) | V active - 1 (16-26); 0x8428 V blank;
    // 0x842C V sync start - 1 (0-10), the low four bits of its end (12-15).
    window.Poke(0x8400, (1367u << 16) | 1799);
    window.Poke(0x8404, (1799u << 16) | 1367);
    window.Poke(0x8408, (1583u << 16) | 1439);
    window.Poke(0x8424, 0xF800F800 | (767u << 16) | 793);
    window.Poke(0x8428, (794u << 16) | 767);
    window.Poke(0x842C, (((769 + 3 - 1) & 0xF) << 12) | 768);
    const auto t = sim::display::DecodeMmioTiming(window, 0x40);
    EXPECT_EQ(t.hTotal, 1800u);
    EXPECT_EQ(t.hActive, 1368u);
    EXPECT_EQ(t.hBlankStart, 1368u);
    EXPECT_EQ(t.hBlankEnd, 1800u);
    EXPECT_EQ(t.hSyncStart, 1440u);
    EXPECT_EQ(t.hSyncEnd, 1584u);
    EXPECT_EQ(t.vTotal, 795u);
    EXPECT_EQ(t.vActive, 768u);
    EXPECT_EQ(t.vBlankStart, 768u);
    EXPECT_EQ(t.vBlankEnd, 795u);
    EXPECT_EQ(t.vSyncStart, 769u);
    EXPECT_EQ(t.vSyncEnd, 772u);
    EXPECT_TRUE(t.hSyncNegative);
}

TEST(DisplayDecodeLayout, PllWordFieldsAndClock) {
    // N bits 0-7 in word bits 16-23 and bits 8-9 in word bits 8-9, R in
    // 10-12, M in 0-6; bits 7 and 15 are not fields.
    const auto f = sim::display::SplitPllWord(0x5A8F83);
    EXPECT_EQ(f.n, 0x35Au);
    EXPECT_EQ(f.m, 0x03u);
    EXPECT_EQ(f.r, 0x3u);
    // The documented example: 14.31818 MHz x 141 / (5 x 16) = 25.236 MHz,
    // written as fields 139 and 3 on the older PLL and as 141 and 5 on the newer.
    EXPECT_NEAR(sim::display::PllClockHz(0x8B1003, 2), 25.236e6, 1e3);
    EXPECT_NEAR(sim::display::PllClockHz(0x8D1005, 0), 25.236e6, 1e3);
    EXPECT_EQ(sim::display::PllClockHz(0x8D1000, 0), 0.0);  // M of 0: no clock
}

}  // namespace
