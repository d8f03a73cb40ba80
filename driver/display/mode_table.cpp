/*
 * Expands a compact list of sizes and refreshes into the 223-row mode table while compiling, and
 * answers the lookups between sizes, codes and rows. Each list entry yields three rows, one per
 * colour depth, and names their indices itself; static assertions stop the build if a row is
 * missing or doubled. The writable global table starts as a copy of that constant, with the custom
 * row left for a monitor's timing. ResolutionToCode searches the separate list of coded sizes,
 * while FindModeRow and NearestResolutionCode scan the global table, so their answers also depend
 * on what the custom row holds at the time.
 */
#include "driver/display/mode_table.h"

#include <array>

namespace {

// One size and refresh, timed the same at 8, 16 and 32 bits per pixel. Blank
// start equals active and blank width equals total - active in every row.
struct ModeTiming {
    // Spelled out because the indices do not follow the list order: 640x480 at 60 Hz has 16 bpp in
    // row 0 and 8 bpp in row 1, and 1600x1200 at 75 Hz has rows 75, 76 and 217.
    DWORD rows[3];  // the row index at 8, 16 and 32 bpp
    DWORD width;
    DWORD height;
    // The nominal rate, which FindModeRow compares; the clock gives the exact one, such as
    // 25175000 / (800 x 525) = 59.94 Hz for a row marked 60.
    DWORD refresh;
    // Must be the position of the size in CODED_SIZES; no assertion checks that the two agree.
    ResolutionCode code;
    DWORD pixelClockHz;
    DWORD hActive;
    DWORD hTotal;
    // Counted from the start of the active area, so 656 in a 640 wide mode leaves 16 pixels before
    // the sync pulse.
    DWORD hSyncStart;
    DWORD hSyncWidth;
    DWORD vActive;
    DWORD vTotal;
    DWORD vSyncStart;
    DWORD vSyncWidth;
    DWORD polarity;
    DWORD pitchWidth = 0;  // the width the pitch word counts, when not the mode's width
};

// The doubled-line sizes (320x200 to 512x384 and 480x234) carry V active twice
// their height; 1366x768 is timed with H active 1368.
constexpr ModeTiming MODE_TIMINGS[] = {
    {{1,0,2}, 640, 480, 60, 7, 25175000, 640, 800, 656, 96, 480, 525, 490, 2, 0xC0},
    {{4,3,5}, 800, 600, 60, 11, 40000000, 800, 1056, 840, 128, 600, 628, 601, 4, 0x00},
    {{7,6,8}, 1024, 768, 60, 21, 65000000, 1024, 1344, 1048, 136, 768, 806, 771, 6, 0xC0},
    {{9,10,11}, 1280, 1024, 60, 31, 108000000, 1280, 1688, 1328, 112, 1024, 1066, 1025, 3, 0x00},
    {{12,13,14}, 1280, 768, 60, 28, 79500000, 1280, 1664, 1344, 128, 768, 798, 771, 7, 0x40},
    {{15,16,17}, 1280, 960, 60, 30, 108000000, 1280, 1800, 1376, 112, 960, 1000, 961, 3, 0x00},
    {{18,19,20}, 640, 400, 85, 6, 29201000, 640, 816, 664, 64, 400, 421, 401, 3, 0x40},
    {{21,22,23}, 800, 480, 60, 10, 29581000, 800, 992, 816, 80, 480, 497, 481, 3, 0x40},
    {{24,25,26}, 848, 480, 60, 12, 33750000, 848, 1088, 864, 112, 480, 517, 486, 8, 0x00},
    {{27,28,29}, 720, 480, 60, 8, 26719000, 720, 896, 736, 72, 480, 497, 481, 3, 0x40},
    {{30,31,32}, 720, 576, 60, 9, 32688000, 720, 912, 744, 72, 576, 597, 577, 3, 0x40},
    {{33,34,35}, 640, 480, 75, 7, 31500000, 640, 840, 656, 64, 480, 500, 481, 3, 0xC0},
    {{36,37,38}, 800, 600, 75, 11, 49500000, 800, 1056, 816, 80, 600, 625, 601, 3, 0x00},
    {{39,40,41}, 1024, 768, 75, 21, 78750000, 1024, 1312, 1040, 96, 768, 800, 769, 3, 0x00},
    {{42,43,44}, 1280, 1024, 75, 31, 135000000, 1280, 1688, 1296, 144, 1024, 1066, 1025, 3, 0x00},
    {{45,46,47}, 640, 480, 85, 7, 36000000, 640, 832, 696, 56, 480, 509, 481, 3, 0xC0},
    {{48,49,50}, 800, 600, 85, 11, 56250000, 800, 1048, 832, 64, 600, 631, 601, 3, 0x00},
    {{51,52,53}, 1024, 768, 85, 21, 94500000, 1024, 1376, 1072, 96, 768, 808, 769, 3, 0x00},
    {{54,55,56}, 1280, 1024, 85, 31, 157500000, 1280, 1728, 1344, 160, 1024, 1072, 1025, 3, 0x00},
    {{57,58,59}, 320, 200, 85, 0, 14887000, 320, 416, 336, 32, 400, 421, 401, 3, 0x40},
    {{60,61,62}, 320, 240, 85, 1, 17857000, 320, 416, 336, 32, 480, 505, 481, 3, 0x40},
    {{63,64,65}, 400, 300, 85, 2, 28274000, 400, 528, 424, 40, 600, 630, 601, 3, 0x40},
    {{66,67,68}, 512, 384, 85, 4, 47193000, 512, 688, 544, 56, 768, 807, 769, 3, 0x40},
    {{69,70,71}, 480, 234, 60, 3, 17857000, 480, 592, 488, 48, 468, 485, 469, 3, 0x40},
    {{72,73,74}, 1600, 1200, 60, 40, 162000000, 1600, 2160, 1664, 192, 1200, 1250, 1201, 3, 0x00},
    {{75,76,217}, 1600, 1200, 75, 40, 202500000, 1600, 2160, 1664, 192, 1200, 1250, 1201, 3, 0x00},
    {{77,78,218}, 1600, 1200, 85, 40, 229500000, 1600, 2160, 1664, 192, 1200, 1250, 1201, 3, 0x00},
    {{79,80,81}, 1280, 720, 60, 27, 74481000, 1280, 1664, 1336, 136, 720, 746, 721, 3, 0x40},
    {{82,83,84}, 1920, 1440, 60, 46, 234000000, 1920, 2600, 2048, 208, 1440, 1500, 1441, 3, 0x40},
    {{85,86,87}, 1920, 1080, 60, 44, 172798000, 1920, 2576, 2040, 208, 1080, 1118, 1081, 3, 0x40},
    {{88,89,90}, 1360, 768, 60, 32, 85500000, 1360, 1792, 1424, 112, 768, 795, 771, 6, 0x00},
    {{91,92,93}, 1400, 1050, 60, 35, 121750000, 1400, 1864, 1488, 144, 1050, 1089, 1053, 4, 0xC0},
    {{94,95,96}, 2048, 1536, 60, 47, 267250000, 2048, 2800, 2200, 224, 1536, 1592, 1539, 4, 0x40},
    {{97,98,99}, 1366, 768, 60, 33, 85875000, 1368, 1800, 1440, 144, 768, 795, 769, 3, 0x00},
    {{100,101,102}, 640, 480, 100, 7, 43125000, 640, 848, 680, 64, 480, 509, 481, 3, 0xC0},
    {{103,104,105}, 640, 480, 120, 7, 52375000, 640, 848, 680, 64, 480, 515, 481, 3, 0xC0},
    {{106,107,108}, 800, 600, 100, 11, 68125000, 800, 1072, 848, 88, 600, 636, 601, 3, 0x00},
    {{109,110,111}, 800, 600, 120, 11, 84000000, 800, 1088, 856, 88, 600, 643, 601, 3, 0x00},
    {{112,113,114}, 1024, 768, 100, 21, 113250000, 1024, 1392, 1096, 112, 768, 814, 769, 3, 0x00},
    {{115,116,117}, 1440, 900, 60, 36, 106500000, 1440, 1904, 1520, 152, 900, 934, 903, 6, 0x40},
    {{118,119,120}, 1680, 1050, 60, 41, 146250000, 1680, 2240, 1784, 176, 1050, 1089, 1053, 6, 0x40},
    {{121,122,123}, 1680, 1050, 75, 41, 187000000, 1680, 2272, 1800, 176, 1050, 1099, 1053, 6, 0x40},
    {{124,125,126}, 1680, 1050, 85, 41, 214750000, 1680, 2288, 1808, 176, 1050, 1105, 1053, 6, 0x40},
    {{127,128,129}, 1920, 1200, 60, 45, 193250000, 1920, 2592, 2056, 200, 1200, 1245, 1203, 6, 0x40},
    {{130,131,132}, 1920, 1200, 75, 45, 245250000, 1920, 2608, 2056, 208, 1200, 1255, 1203, 6, 0x40},
    {{133,134,135}, 1400, 900, 60, 34, 106500000, 1400, 1864, 1480, 152, 900, 932, 901, 3, 0x40},
    {{136,137,138}, 852, 480, 60, 13, 31728000, 856, 1064, 872, 88, 480, 497, 481, 3, 0x40},
    {{139,140,141}, 960, 600, 60, 15, 46000000, 960, 1232, 1000, 96, 600, 622, 601, 3, 0x40},
    {{142,143,144}, 1000, 600, 60, 16, 48000000, 1000, 1288, 1040, 104, 600, 622, 601, 3, 0x40},
    {{145,146,147}, 1024, 512, 60, 17, 41291000, 1024, 1296, 1056, 104, 512, 531, 513, 3, 0x40},
    {{148,149,150}, 1024, 576, 60, 18, 46996000, 1024, 1312, 1064, 104, 576, 597, 577, 3, 0x40},
    {{151,152,153}, 1024, 600, 60, 19, 48875000, 1024, 1312, 1064, 104, 600, 622, 601, 3, 0x40},
    {{154,155,156}, 1088, 612, 60, 22, 52977000, 1088, 1392, 1128, 112, 612, 634, 613, 3, 0x40},
    {{157,158,159}, 1152, 720, 60, 23, 67295000, 1152, 1504, 1208, 120, 720, 746, 721, 3, 0x40},
    {{160,161,162}, 1152, 864, 75, 24, 108000000, 1152, 1600, 1216, 128, 864, 900, 865, 3, 0x00},
    {{163,164,165}, 1200, 720, 60, 25, 70159000, 1200, 1568, 1256, 128, 720, 746, 721, 3, 0x40},
    {{166,167,168}, 1280, 600, 60, 26, 61500000, 1280, 1648, 1336, 128, 600, 622, 601, 3, 0x40},
    {{169,170,171}, 1280, 800, 60, 29, 83500000, 1280, 1680, 1352, 128, 800, 831, 803, 6, 0x40},
    {{172,173,174}, 1440, 1050, 60, 37, 126266000, 1440, 1936, 1536, 152, 1050, 1087, 1051, 3, 0x40},
    {{175,176,177}, 1600, 900, 60, 38, 118840000, 1600, 2128, 1696, 168, 900, 932, 901, 3, 0x40},
    {{178,179,180}, 1600, 1024, 60, 39, 136700000, 1600, 2144, 1704, 168, 1024, 1060, 1025, 3, 0x40},
    {{181,182,183}, 1792, 1344, 60, 42, 204000000, 1792, 2448, 1920, 200, 1344, 1394, 1345, 3, 0x40},
    {{184,185,186}, 1856, 1392, 60, 43, 218250000, 1856, 2528, 1952, 224, 1392, 1439, 1393, 3, 0x40},
    {{187,188,189}, 1280, 720, 50, 27, 60466000, 1280, 1632, 1328, 128, 720, 741, 721, 3, 0x40},
    {{190,191,192}, 1280, 768, 50, 28, 65178000, 1280, 1648, 1336, 128, 768, 791, 769, 3, 0x40},
    {{193,194,195}, 1366, 768, 50, 33, 69924000, 1368, 1768, 1424, 144, 768, 791, 769, 3, 0x40},
    {{196,197,198}, 1920, 1440, 75, 46, 297000000, 1920, 2640, 2064, 224, 1440, 1500, 1441, 3, 0x40},
    {{199,200,201}, 640, 240, 60, 5, 17897000, 640, 712, 672, 8, 240, 251, 244, 2, 0xC0},
    {{202,203,204}, 1024, 640, 60, 20, 52977000, 1024, 1312, 1064, 104, 640, 665, 643, 6, 0x40},
    {{205,206,207}, 1280, 720, 75, 27, 95750000, 1280, 1696, 1360, 128, 720, 752, 721, 3, 0x40},
    {{208,209,210}, 1280, 800, 75, 29, 106500000, 1280, 1696, 1360, 128, 800, 838, 803, 6, 0x40},
    {{211,212,213}, 1400, 900, 75, 34, 132750000, 1400, 1880, 1496, 144, 900, 942, 903, 10, 0x40},
    {{214,215,216}, 1920, 1080, 75, 44, 220750000, 1920, 2608, 2056, 208, 1080, 1130, 1083, 5, 0x40},
    {{219,220,221}, 1368, 768, 60, 33, 85875000, 1368, 1800, 1440, 144, 768, 795, 769, 3, 0x00, 1366},
};
constexpr DWORD MODE_TIMING_COUNT = sizeof(MODE_TIMINGS) / sizeof(MODE_TIMINGS[0]);
// With 74 entries the product is 222, the custom row's index; a new size therefore needs three new
// row numbers and a higher CUSTOM_MODE_ROW and MODE_TIMING_ROWS.
static_assert(MODE_TIMING_COUNT * 3 == CUSTOM_MODE_ROW);

// Builds one row from a size and a depth. Blanking is derived, not stored: 640x480 at 60 Hz has an
// H total of 800 and a V total of 525, so H blank starts at 640 and is 160 wide, and V blank
// starts at 480 and is 45 lines long.
constexpr ModeTimingRow MakeRow(const ModeTiming& m, const DepthLayout& d, DWORD index) {
    ModeTimingRow row{};
    row.modeId = index;
    row.width = m.width;
    row.height = m.height;
    row.refresh = m.refresh;
    SetRowDepth(row, d);
    // The last list entry is 1368 wide but counts 1366 pixels here, so its 32 bpp pitch is 5464
    // and not 5472.
    row.pitch = (m.pitchWidth ? m.pitchWidth : m.width) * d.bpp / 8;
    row.code = m.code;
    row.pixelClockHz = m.pixelClockHz;
    // The total goes in the low half and the active size in the high half, 800 and 640 giving
    // 0x02800320; NearestResolutionCode relies on this order when it takes High16.
    row.hTotalActive = PackTiming(m.hTotal, m.hActive);
    row.hBlank = PackTiming(m.hActive, m.hTotal - m.hActive);
    row.hSync = PackTiming(m.hSyncStart, m.hSyncWidth);
    row.vTotalActive = PackTiming(m.vTotal, m.vActive);
    row.vBlank = PackTiming(m.vActive, m.vTotal - m.vActive);
    row.vSync = PackTiming(m.vSyncStart, m.vSyncWidth);
    row.polarity = m.polarity;
    return row;
}

// Until a monitor fills it, the custom row holds only its fixed words.
constexpr ModeTimingRow EmptyCustomRow() {
    ModeTimingRow row{};
    row.modeId = CUSTOM_MODE_ROW;
    // Both format words hold the 16 bpp codes of MODE_DEPTHS, but bpp, masks, size and refresh
    // stay zero, so FindModeRow cannot match this row until it is filled.
    row.format = 4;
    row.extendedSize = EXTENDED_MODE_SIZE;
    row.pixelFormat = 4;
    row.polarity = 0xC0;
    return row;
}

constexpr std::array<ModeTimingRow, MODE_TIMING_ROWS> BuildModeTimingTable() {
    std::array<ModeTimingRow, MODE_TIMING_ROWS> table{};
    // Places each entry by its own row numbers. This is evaluated while compiling, so an index
    // past the end of the array fails the build instead of writing out of bounds.
    for (const ModeTiming& m : MODE_TIMINGS)
        for (int depth = 0; depth < 3; ++depth)
            table[m.rows[depth]] = MakeRow(m, MODE_DEPTHS[depth], m.rows[depth]);
    // Written last, so a size entry that named row 222 would be overwritten here, and EveryRowOnce
    // would then find the slot that entry left empty.
    table[CUSTOM_MODE_ROW] = EmptyCustomRow();
    return table;
}

constexpr std::array<ModeTimingRow, MODE_TIMING_ROWS> CONSTANT_TABLE = BuildModeTimingTable();

// Every row index is produced exactly once by the size list.
constexpr bool EveryRowOnce() {
    // The list makes 222 writes for 222 slots, so a repeated index must leave another slot empty,
    // with modeId 0 and width 0. The width test is needed for row 0, whose modeId would look right
    // even if nothing had been written there.
    for (DWORD i = 0; i < MODE_TIMING_ROWS; ++i)
        if (CONSTANT_TABLE[i].modeId != i || (i != CUSTOM_MODE_ROW && CONSTANT_TABLE[i].width == 0))
            return false;
    return true;
}
static_assert(EveryRowOnce());

// An entry's position is its code, from 0 to 47, and the codes in MODE_TIMINGS depend on it;
// inserting in the middle would shift every later code. Code 33 is listed with its timed width,
// 1368x768, so 1366x768 has no entry.
struct CodedSize {
    DWORD width;
    DWORD height;
};
// Indexed by code.
constexpr CodedSize CODED_SIZES[] = {
    {320, 200},   {320, 240},   {400, 300},   {480, 234},   {512, 384},   {640, 240},
    {640, 400},   {640, 480},   {720, 480},   {720, 576},   {800, 480},   {800, 600},
    {848, 480},   {852, 480},   {856, 480},   {960, 600},   {1000, 600},  {1024, 512},
    {1024, 576},  {1024, 600},  {1024, 640},  {1024, 768},  {1088, 612},  {1152, 720},
    {1152, 864},  {1200, 720},  {1280, 600},  {1280, 720},  {1280, 768},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1360, 768},  {1368, 768},  {1400, 900},  {1400, 1050},
    {1440, 900},  {1440, 1050}, {1600, 900},  {1600, 1024}, {1600, 1200}, {1680, 1050},
    {1792, 1344}, {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {2048, 1536},
};

}  // namespace

// Constant-initialised, so the table is complete before any constructor runs.
constinit std::array<ModeTimingRow, MODE_TIMING_ROWS> ModeTimingTable = CONSTANT_TABLE;

// Both numbers must match exactly, and the height is the mode's own, not the doubled line count:
// 320x200 gives 0, while 320x400 gives NO_RESOLUTION_CODE.
ResolutionCode ResolutionToCode(DWORD width, DWORD height) {
    for (DWORD code = 0; code < sizeof(CODED_SIZES) / sizeof(CODED_SIZES[0]); ++code)
        if (CODED_SIZES[code].width == width && CODED_SIZES[code].height == height) return code;
    return NO_RESOLUTION_CODE;
}

// Ignores the colour depth, so the lowest numbered row decides it: code 11 gives row 3, which is
// 16 bpp, and code 40 gives row 72, which is 8 bpp. Code 0 has only 85 Hz rows and ends at 0
// unless the custom row matches. Since 0 is also the true answer for code 7, the result alone does
// not show whether a row was found.
int FindModeRow(ResolutionCode code) {
    for (DWORD i = 0; i < MODE_TIMING_ROWS; ++i)
        if (ModeTimingTable[i].code == code && ModeTimingTable[i].refresh == 60) return static_cast<int>(i);
    return 0;
}

// Compares timed active areas, not the width and height words, so 320x200 counts as 320x400. With
// the custom row still empty, 1366x768 rules out the rows timed at 1368, and 1360x768 wins with a
// squared distance of 36, giving code 32.
ResolutionCode NearestResolutionCode(DWORD width, DWORD height) {
    const ModeTimingRow* best = nullptr;
    uint64_t bestDistance = 0;
    for (const ModeTimingRow& row : ModeTimingTable) {
        const DWORD hActive = High16(row.hTotalActive);
        const DWORD vActive = High16(row.vTotalActive);
        // Rows too large in either direction are dropped first; the unsigned subtractions below
        // would otherwise wrap to huge gaps.
        if (hActive > width || vActive > height) continue;
        // Exact in 64 bits for any 32-bit size; the squares of whole numbers
        // need no rounding.
        const uint64_t dx = width - hActive;
        const uint64_t dy = height - vActive;
        const uint64_t distance = dx * dx + dy * dy;
        // Gaps of 30 x 40 and 40 x 30 both give 2500, and the first wins for its smaller width
        // gap. The comparisons are strict, so among the three depths of one timing the earliest
        // row stays the best.
        const bool better = !best || distance < bestDistance ||
                            (distance == bestDistance && width - hActive < width - High16(best->hTotalActive));
        if (better) {
            best = &row;
            bestDistance = distance;
        }
    }
    return best ? best->code : ModeTimingTable[0].code;
}
