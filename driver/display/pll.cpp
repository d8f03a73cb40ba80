/*
 * Turns a pixel clock in Hz into a PLL word and loads it into a pipe. LookupPixelClock wants an
 * exact table match, while ComputePLL searches for dividers and packs them, and either word can go
 * to SetPLLWord. PllClass governs both how a word is encoded and whether it is loaded, so it must
 * be set before any of these calls and stay the same between making a word and loading it.
 */
#include "driver/display/pll.h"

#include <cmath>

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/pll_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/display/pipe_control.h"

const PixelClockRow PixelClockTable[PIXEL_CLOCK_ROWS] = {
    {14887000, 0x519083, 0x851404},
    {17857000, 0x629083, 0xC81405},
    {17897000, 0xC61403, 0xC71405},
    {25175000, 0x8B1003, 0x8D1005},
    {26719000, 0x931003, 0x961005},
    {27000000, 0x951003, 0x971005},
    {27027000, 0x771002, 0x971005},
    {28274000, 0x9C1003, 0x9E1005},
    {29201000, 0xA21003, 0xA31005},
    {29581000, 0xA51003, 0xA61005},
    {31490000, 0xAE1003, 0xB01005},
    {31500000, 0xAE1003, 0xB01005},
    {31728000, 0xAF1003, 0x8E1004},
    {32688000, 0xB51003, 0x921004},
    {33750000, 0x951002, 0x971004},
    {36000000, 0xC81003, 0xA11004},
    {40000000, 0x6E0C03, 0x700C05},
    {41291000, 0x710C03, 0x730C05},
    {43125000, 0x770C03, 0x780C05},
    {43163000, 0x770C03, 0x790C05},
    {46000000, 0x7F0C03, 0x810C05},
    {46996000, 0x818C83, 0x690C04},
    {47193000, 0x810C03, 0x4F0C03},
    {48000000, 0x840C03, 0x860C05},
    {48875000, 0x508C81, 0x520C03},
    {49500000, 0x880C03, 0x530C03},
    {52375000, 0x920C03, 0x750C04},
    {52406000, 0x920C03, 0x580C03},
    {52977000, 0x920C03, 0x940C05},
    {56250000, 0x9B0C03, 0x9D0C05},
    {60466000, 0xA70C03, 0xA90C05},
    {61500000, 0xAA0C03, 0xAC0C05},
    {65000000, 0xB40C03, 0x6D0C03},
    {65178000, 0x6B0C01, 0xB60C05},
    {67295000, 0xBA0C03, 0xBC0C05},
    {68125000, 0xBC0C03, 0xBE0C05},
    {68179000, 0xBC0C03, 0xBE0C05},
    {69924000, 0xC10C03, 0xC30C05},
    {70159000, 0xC20C03, 0xC40C05},
    {74250000, 0xA40C02, 0xA60C04},
    {74481000, 0xCE0C03, 0xD00C05},
    {78750000, 0x6C0803, 0x6E0805},
    {79500000, 0x6D0803, 0x6F0805},
    {80136000, 0x6E0803, 0x700805},
    {83375000, 0x5B0882, 0x5D0804},
    {83500000, 0x440801, 0x460803},
    {83950000, 0x448881, 0x5E0804},
    {84000000, 0x740803, 0x5E0804},
    {85500000, 0x760803, 0x780805},
    {85875000, 0x760803, 0x780805},
    {94500000, 0x820803, 0x840805},
    {95750000, 0x690802, 0x6B0804},
    {106500000, 0x750802, 0x770804},
    {107214000, 0x940803, 0x960805},
    {108000000, 0x770802, 0x790804},
    {113250000, 0x9D0803, 0x9E0805},
    {118840000, 0xA40803, 0xA60805},
    {121750000, 0xA80803, 0xAA0805},
    {122500000, 0xAA0803, 0x670803},
    {126266000, 0x8B0802, 0x8D0804},
    {132750000, 0xB70803, 0xB90805},
    {133308000, 0xB80803, 0x950804},
    {135000000, 0xBB0803, 0x970804},
    {136700000, 0xBD0803, 0xBF0805},
    {138400000, 0x720801, 0x740803},
    {146250000, 0xCA0803, 0xCC0805},
    {148500000, 0xA40802, 0xA60804},
    {153920000, 0x540402, 0x560404},
    {154600000, 0x6A0403, 0x6C0405},
    {157500000, 0x6C0403, 0x6E0405},
    {162000000, 0x6F0403, 0x710405},
    {172798000, 0x770403, 0x790405},
    {187000000, 0x810403, 0x830405},
    {193250000, 0x850403, 0x870405},
    {202500000, 0x8C0403, 0x710404},
    {204000000, 0x8D0403, 0x8F0405},
    {204000000, 0x8D0403, 0x8F0405},
    {214750000, 0x940403, 0x960405},
    {218250000, 0x780402, 0x7A0404},
    {218500000, 0x970403, 0x990405},
    {220750000, 0x980403, 0x9A0405},
    {229500000, 0x9E0403, 0xA00405},
    {234000000, 0x600401, 0x620403},
    {234586000, 0xA20403, 0xA40405},
    {245250000, 0x870402, 0x890404},
    {246500000, 0x888482, 0xAD0405},
    {267250000, 0xB90403, 0xBB0405},
    {297000000, 0xA40402, 0xA60404},
    {297500000, 0xCE0403, 0xD00405},
};

DWORD LookupPixelClock(DWORD clockHz) {
    // With other classes rejected here, the choice below can take anything but 2 as class 3.
    if (PllClass != 2 && PllClass != 3) return NO_PLL_WORD;
    // The comparison is exact, so a clock 1 Hz off a row gets NO_PLL_WORD, not the nearest entry.
    for (const PixelClockRow& row : PixelClockTable)
        if (row.clockHz == clockHz) return PllClass == 2 ? row.wordClass2 : row.wordClass3;
    return NO_PLL_WORD;
}

namespace {

// Loop filter and charge pump of the PLL, which set its phase margin.
constexpr double C1 = 2.25e-10;
constexpr double C2 = 1.5e-11;
constexpr double LOOP_RESISTANCE = 40000.0;
constexpr double CHARGE_PUMP = 1e-5 / 6.2831852;
constexpr double VCO_GAIN = 4e8;
constexpr double TWO_PI = 6.283185307;
constexpr double VCO_MIN_MHZ = 300.0;
constexpr double VCO_MAX_MHZ = 600.0;
constexpr double TOLERANCE_PPM = 5000;

constexpr DWORD N_MAX_RK10 = 257;
constexpr DWORD N_MAX = 1000;
constexpr DWORD M_MIN = 2, M_MAX = 5;
constexpr DWORD R_MAX = 5;

// Phase gained from the filter's zero minus phase lost to its pole, at the loop's crossover
// frequency. Only n varies, and crossover falls as n grows. With these constants the margin peaks
// at about 62 degrees near n = 337 and drops on either side, so under the RK10 limit of 257 a
// larger qualifying n always wins.
double PhaseMarginDegrees(DWORD n) {
    const double omegaZero = 1 / (TWO_PI * LOOP_RESISTANCE * C1);
    const double omegaPole = (C1 + C2) / (TWO_PI * LOOP_RESISTANCE * C1 * C2);
    const double omegaCross = CHARGE_PUMP * VCO_GAIN / n * LOOP_RESISTANCE * (C1 / C2) / (C1 / C2 + 1);
    return (std::atan2(omegaCross, omegaZero) - std::atan2(omegaCross, omegaPole)) * 180.0 / 3.1415926;
}

}  // namespace

void SearchPLLDividers(PllDividers& result, double targetMHz, bool rk10) {
    const DWORD nMax = rk10 ? N_MAX_RK10 : N_MAX;
    const double t = targetMHz / pll::REFERENCE_MHZ;
    // Half a percent of the wanted ratio: for t = 10, ratios strictly between 9.95 and 10.05 pass.
    const double slack = t * TOLERANCE_PPM / 1000000;
    bool found = false;
    double bestMargin = 0;
    for (DWORD n = 2; n <= nMax; ++n) {
        const double margin = PhaseMarginDegrees(n);
        for (DWORD m = M_MIN; m <= M_MAX; ++m) {
            for (DWORD r = 0; r <= R_MAX; ++r) {
                const double postDivider = std::pow(2.0, static_cast<double>(r));
                const double vco = postDivider * targetMHz;
                const double ratio = n / (m * postDivider);
                // The VCO range spans one octave, so usually a single r fits: 65 MHz needs r = 3
                // (520), since r = 2 gives 260 and r = 4 gives 1040. With r at most 5, targets
                // below 9.375 MHz or above 600 MHz find nothing.
                if (!(t - slack < ratio && ratio < t + slack) || vco < VCO_MIN_MHZ || vco > VCO_MAX_MHZ) continue;
                // The margin is the same for every m and r of one n, so the first qualifying pair
                // of that n stays.
                if (found && margin <= bestMargin) continue;
                found = true;
                bestMargin = margin;
                // Stored less 2, the form class 2 fields take; ComputePLL adds the 2 back for
                // class 3.
                result = {n - 2, m - 2, r};
            }
        }
    }
}

// byte1 is only ORed into, so the caller must pass it as zero; the other two are overwritten. N
// field 300 (0x12C), r 3 and M field 1 give byte2 0x2C, byte1 0x01 | 0x0C | 0x80 = 0x8D and byte0
// 0x81.
void PackPLLWord(DWORD mField, DWORD nField, DWORD r, BYTE& byte2, BYTE& byte1, BYTE& byte0) {
    byte2 = static_cast<BYTE>(nField & 0xFF);
    byte1 |= static_cast<BYTE>((nField & 0x3FF) >> 8);
    byte1 |= static_cast<BYTE>((r & 7) << 2);
    byte1 |= 0x80;
    byte0 = static_cast<BYTE>((mField & 0x7F) | 0x80);
}

DWORD ComputePLL(DWORD clockHz) {
    // The integer division drops the fraction before the conversion, so 25175000 searches for 25
    // MHz.
    const double target = static_cast<double>(clockHz / 1000000);
    // Zeroed because the search leaves it untouched when no candidate qualifies, and it is packed
    // regardless.
    PllDividers d{};
    SearchPLLDividers(d, target, ChipId == CHIP_RK10);
    BYTE byte2 = 0, byte1 = 0, byte0 = 0;
    if (PllClass == 3)
        PackPLLWord(d.mMinus2 + 2, d.nMinus2 + 2, d.r, byte2, byte1, byte0);
    else
        PackPLLWord(d.mMinus2, d.nMinus2, d.r, byte2, byte1, byte0);
    return static_cast<DWORD>(byte2) << 16 | static_cast<DWORD>(byte1) << 8 | byte0;
}

namespace {

// The word's top byte goes to the first register of the array, so the order of the register list
// matters.
void LoadWord(const WORD (&regs)[3], DWORD word) {
    WriteReg(regs[0], static_cast<UCHAR>(word >> 16));
    WriteReg(regs[1], static_cast<UCHAR>(word >> 8));
    WriteReg(regs[2], static_cast<UCHAR>(word));
}

// The PLL takes its registers when the pipe's load bit pulses.
void Strobe(UCHAR loadBit) {
    WriteRegMask(pll::SR40, loadBit, loadBit);
    WriteRegMask(pll::SR40, 0, loadBit);
}

}  // namespace

// The word is written as given, without a test for NO_PLL_WORD, so a caller must check a lookup's
// answer first. Within each branch the load pulse has to follow the three byte writes, and the
// start comes last because it waits for lock on the new setting.
void SetPLLWord(DWORD word, int pipe) {
    if (PllClass != 2 && PllClass != 3) return;
    if (pipe == 1) {
        StopIGA1();
        LoadWord(pll::IGA1_WORD_REGS, word);
        // Only IGA1 has this clock select step. The register is read through one port and written
        // through another, and the OR keeps its remaining bits.
        WritePortByte(vga::MISC_OUTPUT_WRITE, ReadPortByte(vga::MISC_OUTPUT_READ) | pll::MISC_CLOCK_SELECT_PLL);
        Strobe(pll::SR40_LOAD_IGA1);
        StartIGA1();
    } else {
        StopIGA2();
        LoadWord(pll::IGA2_WORD_REGS, word);
        Strobe(pll::SR40_LOAD_IGA2);
        StartIGA2();
    }
}
