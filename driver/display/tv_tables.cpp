// The TV encoders' register sets, the TE10 drive records and the embedded
// encoder's start image, mode sets and common lists.
//
// Every main list writes the same 75 registers in the same order (0x00-0x4F
// less the skew register 0x05, the load-sense reading 0x0F, the id 0x1B, the
// reset 0x1D and the DAC start register 0x1E); a family's lists start from
// its own register image, take their standard's subcarrier and sync registers
// and end with a timing the encoder scans: H total, the mode's width, blank
// from the active end to the total, sync 16 pixels after the active area and
// 56 wide; V total, the mode's height, blank from the active end, sync 8 lines
// after it and 7 lines long. The scale levels shrink the totals, so the
// picture fills more of the screen at a higher level.
#include "driver/display/tv_tables.h"

#include <array>

#include "driver/core/hw_globals.h"
#include "driver/core/regs/tv_regs.h"

namespace {

constexpr BYTE LIST_REGISTERS[TV_MAIN_ENTRIES] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1C, 0x1F, 0x20, 0x21, 0x22,
    0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31,
    0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
};

// Register images in list order.
using Image = std::array<BYTE, TV_MAIN_ENTRIES>;
constexpr Image IMAGE_KIND2 = {
    0x04, 0x00, 0x00, 0x02, 0x11, 0x20, 0x0C, 0x3E, 0x1A, 0x80, 0x2C, 0x4B, 0x00, 0x00, 0x00,
    0x02, 0x40, 0x10, 0x2A, 0x09, 0x8A, 0xCB, 0x21, 0x7C, 0xF0, 0x00, 0x00, 0x1F, 0x25, 0x03,
    0x00, 0x30, 0x41, 0x06, 0x00, 0x7E, 0x10, 0x22, 0x00, 0x11, 0x05, 0x14, 0x00, 0x60, 0x18,
    0x32, 0x0A, 0x00, 0x44, 0x80, 0x08, 0x00, 0x21, 0x35, 0x55, 0x00, 0x0F, 0x70, 0x03, 0x00,
    0x12, 0x48, 0x00, 0x80, 0x02, 0x00, 0x01, 0x24, 0x00, 0x3C, 0x09, 0x00, 0x00, 0x40, 0x00,
};
constexpr Image IMAGE_KIND3_4 = {
    0x0A, 0x00, 0x01, 0x03, 0x12, 0x22, 0x0D, 0x40, 0x1C, 0x82, 0x30, 0x48, 0x00, 0x00, 0x02,
    0x03, 0x44, 0x12, 0x2C, 0x0B, 0x8C, 0xC9, 0x23, 0x7A, 0xF2, 0x00, 0x00, 0x1E, 0x26, 0x04,
    0x01, 0x31, 0x42, 0x07, 0x01, 0x7C, 0x11, 0x23, 0x02, 0x12, 0x06, 0x15, 0x01, 0x62, 0x19,
    0x33, 0x0B, 0x01, 0x45, 0x81, 0x09, 0x01, 0x22, 0x36, 0x56, 0x01, 0x0E, 0x71, 0x04, 0x01,
    0x13, 0x49, 0x01, 0x81, 0x03, 0x01, 0x02, 0x25, 0x01, 0x3D, 0x0A, 0x01, 0x01, 0x41, 0x01,
};
constexpr Image IMAGE_TE10 = {
    0x03, 0x00, 0xA0, 0x05, 0x10, 0x01, 0x0E, 0x42, 0x1E, 0x84, 0x34, 0x46, 0x00, 0x00, 0x04,
    0x04, 0x48, 0x14, 0x2E, 0x0D, 0x8E, 0xC7, 0x25, 0x78, 0xF4, 0x04, 0x40, 0x1D, 0x27, 0x05,
    0x02, 0x32, 0x43, 0x08, 0x02, 0x7A, 0x12, 0x24, 0x04, 0x13, 0x07, 0x16, 0x02, 0x64, 0x1A,
    0x34, 0x0C, 0x02, 0x46, 0x82, 0x0A, 0x02, 0x23, 0x37, 0x57, 0x02, 0x0D, 0x72, 0x05, 0x02,
    0x14, 0x4A, 0x02, 0x82, 0x04, 0x02, 0x03, 0x26, 0x02, 0x3E, 0x0B, 0x02, 0x02, 0x42, 0x02,
};

// What a standard changes of an image: the subcarrier and sync registers.
struct Change {
    BYTE reg, value;
};
using Changes = std::array<Change, 4>;
constexpr Changes NTSC_CHANGES = {{{0x12, 0x40}, {0x13, 0x10}, {0x14, 0x2A}, {0x15, 0x09}}};
constexpr Changes PAL_CHANGES = {{{0x12, 0x81}, {0x13, 0x2B}, {0x14, 0x6C}, {0x15, 0x2A}}};
constexpr Changes HD720_CHANGES = {{{0x12, 0x00}, {0x13, 0x00}, {0x14, 0xC2}, {0x15, 0x72}}};
constexpr Changes HD1080_CHANGES = {{{0x12, 0x00}, {0x13, 0x00}, {0x14, 0xC4}, {0x15, 0x98}}};

struct Totals {
    WORD h, v;
};
using Main = std::array<WORD, TV_MAIN_WORDS>;

constexpr Main MakeMain(const Image& image, const Changes& changes, WORD width, WORD height, Totals t) {
    Main list{};
    for (DWORD i = 0; i < TV_MAIN_ENTRIES; ++i) {
        BYTE value = image[i];
        for (const Change& c : changes)
            if (c.reg == LIST_REGISTERS[i]) value = c.value;
        list[i] = static_cast<WORD>(value << 8 | LIST_REGISTERS[i]);
    }
    const WORD timing[TV_TIMING_HALVES] = {t.h,    width, width, static_cast<WORD>(t.h - width),
                                           static_cast<WORD>(width + 16), 56,
                                           t.v,    height, height, static_cast<WORD>(t.v - height),
                                           static_cast<WORD>(height + 8), 7};
    for (DWORD i = 0; i < TV_TIMING_HALVES; ++i) list[TV_MAIN_ENTRIES + i] = timing[i];
    return list;
}

// A set's row: code, size and the totals of each scale level.
struct SdRow {
    WORD width, height;
    Totals levels[TV_SD_LEVELS];
};
using SdLists = std::array<Main, TV_SD_LEVELS>;
constexpr SdLists MakeSd(const Image& image, const Changes& changes, const SdRow& r) {
    return {MakeMain(image, changes, r.width, r.height, r.levels[0]),
            MakeMain(image, changes, r.width, r.height, r.levels[1]),
            MakeMain(image, changes, r.width, r.height, r.levels[2])};
}

// 480-line sets (standard 1) and 576-line sets (the others), by code.
constexpr SdRow NTSC_640x480{640, 480, {{784, 600}, {776, 560}, {768, 525}}};
constexpr SdRow NTSC_800x600{800, 600, {{1040, 750}, {1000, 700}, {984, 656}}};
constexpr SdRow NTSC_1024x768{1024, 768, {{1400, 1000}, {1320, 940}, {1296, 875}}};
constexpr SdRow NTSC_848x480{848, 480, {{1040, 600}, {1000, 560}, {984, 525}}};
constexpr SdRow NTSC_720x480{720, 480, {{900, 600}, {880, 560}, {858, 525}}};
constexpr SdRow PAL_640x480{640, 480, {{944, 700}, {912, 650}, {880, 625}}};
constexpr SdRow PAL_800x600{800, 600, {{1000, 875}, {980, 800}, {960, 750}}};
constexpr SdRow PAL_1024x768{1024, 768, {{1360, 1120}, {1320, 1040}, {1296, 960}}};
constexpr SdRow PAL_848x480{848, 480, {{1040, 700}, {1000, 650}, {984, 625}}};
constexpr SdRow PAL_720x576{720, 576, {{864, 720}, {864, 680}, {864, 625}}};

// The patch lists: signal types 4 and 8 with the 480/576-line standards and
// with the progressive ones, and the dot-crawl list.
constexpr WORD PATCH_COMPONENT_SD[] = {0x0A1A, 0x0016, 0x0417, 0x8018, TV_LIST_END};
constexpr WORD PATCH_RGB_SD[] = {0x0B1A, 0x0016, 0x0617, 0x8018, TV_LIST_END};
constexpr WORD PATCH_COMPONENT_P[] = {0x2A1A, 0x0116, 0x0417, 0x4018, TV_LIST_END};
constexpr WORD PATCH_RGB_P[] = {0x2B1A, 0x0116, 0x0617, 0x4018, TV_LIST_END};
constexpr WORD PATCH_DOT_CRAWL[] = {0x0820, 0x0021, 0x5022, TV_LIST_END};
constexpr WORD PATCH_HD_COMPONENT[] = {0x2A1A, 0x2865, 0x8066, TV_LIST_END};
constexpr WORD PATCH_HD_RGB[] = {0x2B1A, 0x3065, 0x7866, TV_LIST_END};

// A set's six groups: its main lists and the family's patch lists.
using SdGroups = std::array<TvSdGroup, 6>;
constexpr SdGroups MakeGroups(const SdLists& lists) {
    return {{{TV_GROUP_MAIN, {lists[0].data(), lists[1].data(), lists[2].data()}},
             {1, {PATCH_COMPONENT_SD, PATCH_COMPONENT_SD, PATCH_COMPONENT_SD}},
             {2, {PATCH_RGB_SD, PATCH_RGB_SD, PATCH_RGB_SD}},
             {3, {PATCH_COMPONENT_P, PATCH_COMPONENT_P, PATCH_COMPONENT_P}},
             {4, {PATCH_RGB_P, PATCH_RGB_P, PATCH_RGB_P}},
             {TV_GROUP_DOT_CRAWL, {PATCH_DOT_CRAWL, PATCH_DOT_CRAWL, PATCH_DOT_CRAWL}}}};
}

// One family's ten sets: five codes at 480 lines, five at 576.
struct FamilyLists {
    SdLists ntsc[5];
    SdLists pal[5];
};
constexpr FamilyLists MakeFamily(const Image& image) {
    return {{MakeSd(image, NTSC_CHANGES, NTSC_640x480), MakeSd(image, NTSC_CHANGES, NTSC_800x600),
             MakeSd(image, NTSC_CHANGES, NTSC_1024x768), MakeSd(image, NTSC_CHANGES, NTSC_848x480),
             MakeSd(image, NTSC_CHANGES, NTSC_720x480)},
            {MakeSd(image, PAL_CHANGES, PAL_640x480), MakeSd(image, PAL_CHANGES, PAL_800x600),
             MakeSd(image, PAL_CHANGES, PAL_1024x768), MakeSd(image, PAL_CHANGES, PAL_848x480),
             MakeSd(image, PAL_CHANGES, PAL_720x576)}};
}
struct FamilyGroups {
    SdGroups ntsc[5];
    SdGroups pal[5];
};
constexpr FamilyGroups MakeFamilyGroups(const FamilyLists& f) {
    FamilyGroups g{};
    for (DWORD i = 0; i < 5; ++i) {
        g.ntsc[i] = MakeGroups(f.ntsc[i]);
        g.pal[i] = MakeGroups(f.pal[i]);
    }
    return g;
}
struct FamilySets {
    TvSdSet ntsc[5];
    TvSdSet pal[5];
};
constexpr FamilySets MakeFamilySets(const FamilyGroups& g) {
    FamilySets s{};
    for (DWORD i = 0; i < 5; ++i) {
        s.ntsc[i] = {g.ntsc[i].data(), 6};
        s.pal[i] = {g.pal[i].data(), 6};
    }
    return s;
}

constexpr FamilyLists KIND2_LISTS = MakeFamily(IMAGE_KIND2);
constexpr FamilyLists KIND3_4_LISTS = MakeFamily(IMAGE_KIND3_4);
constexpr FamilyLists TE10_LISTS = MakeFamily(IMAGE_TE10);
constexpr FamilyGroups KIND2_GROUPS = MakeFamilyGroups(KIND2_LISTS);
constexpr FamilyGroups KIND3_4_GROUPS = MakeFamilyGroups(KIND3_4_LISTS);
constexpr FamilyGroups TE10_GROUPS = MakeFamilyGroups(TE10_LISTS);
constexpr FamilySets KIND2_SETS = MakeFamilySets(KIND2_GROUPS);
constexpr FamilySets KIND3_4_SETS = MakeFamilySets(KIND3_4_GROUPS);
constexpr FamilySets TE10_SETS = MakeFamilySets(TE10_GROUPS);

// The six rows of a family: 7, 11, 21 and 12 with both sets, 8 with the
// 480-line set only, 9 with the 576-line set only.
using ModeRows = std::array<TvModeRow, TV_MODE_ROWS>;
constexpr ModeRows MakeModeRows(const FamilySets& sets) {
    return {{{7, &sets.ntsc[0], &sets.pal[0]},
             {11, &sets.ntsc[1], &sets.pal[1]},
             {21, &sets.ntsc[2], &sets.pal[2]},
             {12, &sets.ntsc[3], &sets.pal[3]},
             {8, &sets.ntsc[4], nullptr},
             {9, nullptr, &sets.pal[4]}}};
}

// The TE10's HD sets: four levels (0, 2, 3, 4) a step of 10 apart.
struct HdRow {
    WORD width, height;
    Totals level0;
};
using HdLists = std::array<Main, TV_HD_LEVELS>;
constexpr HdLists MakeHd(const Changes& changes, const HdRow& r) {
    HdLists lists{};
    for (DWORD l = 0; l < TV_HD_LEVELS; ++l)
        lists[l] = MakeMain(IMAGE_TE10, changes, r.width, r.height,
                            {static_cast<WORD>(r.level0.h - 10 * l), static_cast<WORD>(r.level0.v - 10 * l)});
    return lists;
}
// 720p: codes 7, 11, 21, 8, 9, 27; 1080 lines: 7, 11, 21, 8, 9, 44.
constexpr HdLists HD720[6] = {
    MakeHd(HD720_CHANGES, {640, 480, {800, 750}}),   MakeHd(HD720_CHANGES, {800, 600, {1000, 750}}),
    MakeHd(HD720_CHANGES, {1024, 768, {1344, 806}}), MakeHd(HD720_CHANGES, {720, 480, {900, 750}}),
    MakeHd(HD720_CHANGES, {720, 576, {900, 750}}),   MakeHd(HD720_CHANGES, {1280, 720, {1650, 750}}),
};
constexpr HdLists HD1080[6] = {
    MakeHd(HD1080_CHANGES, {640, 480, {880, 1125}}),   MakeHd(HD1080_CHANGES, {800, 600, {1056, 1125}}),
    MakeHd(HD1080_CHANGES, {1024, 768, {1344, 1125}}), MakeHd(HD1080_CHANGES, {720, 480, {900, 1125}}),
    MakeHd(HD1080_CHANGES, {720, 576, {900, 1125}}),   MakeHd(HD1080_CHANGES, {1920, 1080, {2200, 1125}}),
};
constexpr TvHdSet MakeHdSet(const HdLists& lists) {
    return {0, {lists[0].data(), lists[1].data(), lists[2].data(), lists[3].data()}};
}
constexpr TvHdSet HD720_SETS[6] = {MakeHdSet(HD720[0]), MakeHdSet(HD720[1]), MakeHdSet(HD720[2]),
                                   MakeHdSet(HD720[3]), MakeHdSet(HD720[4]), MakeHdSet(HD720[5])};
constexpr TvHdSet HD1080_SETS[6] = {MakeHdSet(HD1080[0]), MakeHdSet(HD1080[1]), MakeHdSet(HD1080[2]),
                                    MakeHdSet(HD1080[3]), MakeHdSet(HD1080[4]), MakeHdSet(HD1080[5])};

// TE10 drive records per chip: SD standards, then HD.
constexpr BYTE DRIVE_RK50_SD[TE10_DRIVE_BYTES] = {0x03, 1, 0, 1, 1, 0x05, 0x04, 0x02, 0x02};
constexpr BYTE DRIVE_RK50_HD[TE10_DRIVE_BYTES] = {0x05, 1, 1, 1, 1, 0x07, 0x06, 0x03, 0x03};
constexpr BYTE DRIVE_RK20_SD[TE10_DRIVE_BYTES] = {0x04, 0, 1, 1, 0, 0x08, 0x0A, 0x01, 0x01};
constexpr BYTE DRIVE_RK20_HD[TE10_DRIVE_BYTES] = {0x07, 1, 1, 0, 1, 0x0B, 0x0C, 0x02, 0x02};
constexpr BYTE DRIVE_RK60_SD[TE10_DRIVE_BYTES] = {0x02, 0, 0, 1, 1, 0x0A, 0x05, 0x04, 0x04};
constexpr BYTE DRIVE_RK60_HD[TE10_DRIVE_BYTES] = {0x06, 1, 0, 1, 1, 0x0C, 0x07, 0x05, 0x05};
constexpr BYTE DRIVE_RK70_SD[TE10_DRIVE_BYTES] = {0x03, 1, 1, 0, 0, 0x09, 0x06, 0x03, 0x06};
constexpr BYTE DRIVE_RK70_HD[TE10_DRIVE_BYTES] = {0x08, 1, 1, 1, 0, 0x0D, 0x08, 0x06, 0x07};

// A chip's SD record for the four SD standards and its HD record for 720p
// and 1080 lines, at each scale level; the HD codes have only the HD record.
constexpr Te10DriveBlock DriveBlock(const BYTE* sd, const BYTE* hd) {
    return {{{sd, sd, sd}, {sd, sd, sd}, {sd, sd, sd}, {sd, sd, sd}, {hd, hd, hd}, {hd, hd, hd}}};
}
constexpr Te10DriveBlock BLOCK_RK50 = DriveBlock(DRIVE_RK50_SD, DRIVE_RK50_HD);
constexpr Te10DriveBlock BLOCK_RK50_HD = DriveBlock(nullptr, DRIVE_RK50_HD);
constexpr Te10DriveBlock BLOCK_RK20 = DriveBlock(DRIVE_RK20_SD, DRIVE_RK20_HD);
constexpr Te10DriveBlock BLOCK_RK20_HD = DriveBlock(nullptr, DRIVE_RK20_HD);
constexpr Te10DriveBlock BLOCK_RK60 = DriveBlock(DRIVE_RK60_SD, DRIVE_RK60_HD);
constexpr Te10DriveBlock BLOCK_RK60_HD = DriveBlock(nullptr, DRIVE_RK60_HD);
constexpr Te10DriveBlock BLOCK_RK70 = DriveBlock(DRIVE_RK70_SD, DRIVE_RK70_HD);
constexpr Te10DriveBlock BLOCK_RK70_HD = DriveBlock(nullptr, DRIVE_RK70_HD);

using DriveEntries = std::array<Te10DriveEntry, 8>;
constexpr DriveEntries MakeEntries(const Te10DriveBlock& sd, const Te10DriveBlock& hd) {
    return {{{7, &sd}, {8, &sd}, {9, &sd}, {11, &sd}, {21, &sd}, {27, &hd}, {44, &hd}, {NO_RESOLUTION_CODE, nullptr}}};
}
constexpr DriveEntries ENTRIES_RK50 = MakeEntries(BLOCK_RK50, BLOCK_RK50_HD);
constexpr DriveEntries ENTRIES_RK20 = MakeEntries(BLOCK_RK20, BLOCK_RK20_HD);
constexpr DriveEntries ENTRIES_RK60 = MakeEntries(BLOCK_RK60, BLOCK_RK60_HD);
// RK70 and RK80 share their board layout and so their records.
constexpr DriveEntries ENTRIES_RK70 = MakeEntries(BLOCK_RK70, BLOCK_RK70_HD);

// The embedded encoder's mode sets: timing, then {field, value} pairs of
// the timing totals (29 H, 28 V), position (51, 54), colour (55, 57),
// contrast (60) and brightness (64).
struct EmbRow {
    WORD width, height;
    Totals t;
};
constexpr DWORD EMB_SET_PAIRS = 8;
struct EmbSetData {
    EmbPair pairs[EMB_SET_PAIRS];
};
constexpr EmbSetData MakeEmbPairs(const EmbRow& r, DWORD pos, DWORD colour) {
    return {{{29, r.t.h}, {28, r.t.v}, {51, pos}, {54, pos / 2}, {55, colour}, {57, colour + 8}, {60, 0x80},
             {64, 0x20}}};
}
constexpr EmbModeSet MakeEmbSet(const EmbRow& r, const EmbSetData& data) {
    EmbModeSet s{{r.t.h, r.width, r.width, static_cast<WORD>(r.t.h - r.width), static_cast<WORD>(r.width + 16), 56,
                  r.t.v, r.height, r.height, static_cast<WORD>(r.t.v - r.height), static_cast<WORD>(r.height + 8), 7},
                 EMB_SET_PAIRS,
                 data.pairs};
    return s;
}

// Rows: 7, 11, 21, 8, 9, 27, 44; columns 1, 2, 0x4000, 0x8000, 0x1000, 0x2000.
constexpr EmbRow EMB_ROWS[7][EMB_STANDARD_COLUMNS] = {
    {{640, 480, {784, 600}}, {640, 480, {944, 700}}, {640, 480, {800, 750}}, {640, 480, {880, 1125}},
     {640, 480, {784, 525}}, {640, 480, {864, 625}}},
    {{800, 600, {1040, 750}}, {800, 600, {1000, 875}}, {800, 600, {1000, 750}}, {800, 600, {1056, 1125}},
     {800, 600, {1000, 656}}, {800, 600, {960, 750}}},
    {{1024, 768, {1400, 1000}}, {1024, 768, {1360, 1120}}, {1024, 768, {1344, 806}}, {1024, 768, {1344, 1125}},
     {1024, 768, {1296, 875}}, {1024, 768, {1296, 960}}},
    {{720, 480, {900, 600}}, {}, {720, 480, {900, 750}}, {720, 480, {900, 1125}}, {720, 480, {858, 525}}, {}},
    {{}, {720, 576, {864, 720}}, {720, 576, {900, 750}}, {720, 576, {900, 1125}}, {}, {720, 576, {864, 625}}},
    {{}, {}, {1280, 720, {1650, 750}}, {}, {}, {}},
    {{}, {}, {}, {1920, 1080, {2200, 1125}}, {}, {}},
};
constexpr ResolutionCode EMB_CODES[7] = {7, 11, 21, 8, 9, 27, 44};

struct EmbTables {
    EmbSetData data[7][EMB_STANDARD_COLUMNS];
};
constexpr EmbTables MakeEmbData() {
    EmbTables t{};
    for (DWORD r = 0; r < 7; ++r)
        for (DWORD c = 0; c < EMB_STANDARD_COLUMNS; ++c)
            t.data[r][c] = MakeEmbPairs(EMB_ROWS[r][c], 0x40 + 4 * c, 0x60 + r);
    return t;
}
constexpr EmbTables EMB_DATA = MakeEmbData();

using EmbSets = std::array<std::array<EmbModeSet, EMB_STANDARD_COLUMNS>, 7>;
constexpr EmbSets MakeEmbSets() {
    EmbSets sets{};
    for (DWORD r = 0; r < 7; ++r)
        for (DWORD c = 0; c < EMB_STANDARD_COLUMNS; ++c) sets[r][c] = MakeEmbSet(EMB_ROWS[r][c], EMB_DATA.data[r][c]);
    return sets;
}
constexpr EmbSets EMB_SETS = MakeEmbSets();

// A row's sets, none where the row has no timing for a column.
using EmbRows = std::array<EmbModeRow, EMB_MODE_ROWS>;
constexpr EmbRows MakeEmbRows() {
    EmbRows rows{};
    for (DWORD r = 0; r < 7; ++r) {
        rows[r].code = EMB_CODES[r];
        for (DWORD c = 0; c < EMB_STANDARD_COLUMNS; ++c)
            rows[r].sets[c] = EMB_ROWS[r][c].width ? &EMB_SETS[r][c] : nullptr;
    }
    return rows;
}
constexpr EmbRows EMB_MODE_ROWS_DATA = MakeEmbRows();

// The common lists: the filter, sync and colour-space fields each standard
// sets, in this order; a standard's list takes as many as it has values.
constexpr DWORD COMMON_FIELDS[33] = {34, 35, 36, 37, 38, 40, 41, 43, 45, 46, 47, 48, 49, 50, 52, 53, 56,
                                     58, 59, 61, 62, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 76};
constexpr DWORD COMMON_VALUES[EMB_COMMON_LISTS][33] = {
    // 1: 25 values
    {1, 3, 1, 0, 2, 1, 0x35A, 0x7E, 0x21, 0x0F0, 0x020, 0x3E8, 0x0C0, 0x100, 0x1E0, 0x2D0, 2, 3, 1, 5, 0, 0x50,
     0x1F7CF0A0, 0x40},
    // 2: 33 values
    {2, 5, 2, 1, 1, 2, 0x360, 0x82, 0x2A, 0x120, 0x024, 0x400, 0x0C8, 0x108, 0x1F0, 0x2D0, 3, 4, 1, 6, 1, 0x58,
     0x2A098ACB, 0x44, 0x60, 0x70, 3, 0x1B0, 0x20C, 0x5, 0x2, 1, 1},
    // 0x1000: 30 values
    {3, 1, 0, 1, 2, 3, 0x35A, 0x7E, 0x10, 0x0F0, 0x020, 0x3E8, 0x0C0, 0x100, 0x1E0, 0x2D0, 2, 3, 0, 5, 0, 0x50,
     0, 0x40, 0x60, 0x70, 1, 0x1A0, 0x20D, 0x3},
    // 0x2000: 30 values
    {3, 2, 0, 1, 2, 3, 0x360, 0x82, 0x10, 0x120, 0x024, 0x400, 0x0C8, 0x108, 0x1F0, 0x2D0, 3, 4, 0, 6, 1, 0x58,
     0, 0x44, 0x60, 0x70, 1, 0x1B0, 0x271, 0x3},
    // 0x4000: 28 values
    {0, 6, 3, 1, 3, 3, 0x672, 0xC8, 0x10, 0x1E0, 0x028, 0x500, 0x0D0, 0x110, 0x200, 0x500, 1, 5, 0, 7, 1, 0x60,
     0, 0x48, 0x68, 0x78, 2, 0x2EE},
    // 0x8000: 31 values
    {0, 7, 3, 1, 3, 3, 0x898, 0xF0, 0x10, 0x2D0, 0x02C, 0x780, 0x0D8, 0x118, 0x210, 0x780, 1, 6, 0, 7, 1, 0x68,
     0, 0x4C, 0x6C, 0x7C, 2, 0x465, 0x438, 0x4, 1},
};
constexpr DWORD COMMON_COUNTS[EMB_COMMON_LISTS] = {25, 33, 30, 30, 28, 31};
constexpr DWORD COMMON_STANDARDS[EMB_COMMON_LISTS] = {1, 2, 0x1000, 0x2000, 0x4000, 0x8000};

struct CommonPairs {
    EmbPair pairs[EMB_COMMON_LISTS][33];
};
constexpr CommonPairs MakeCommon() {
    CommonPairs c{};
    for (DWORD s = 0; s < EMB_COMMON_LISTS; ++s)
        for (DWORD i = 0; i < COMMON_COUNTS[s]; ++i) c.pairs[s][i] = {COMMON_FIELDS[i], COMMON_VALUES[s][i]};
    return c;
}
constexpr CommonPairs COMMON = MakeCommon();

constexpr ModeRows KIND2_ROWS = MakeModeRows(KIND2_SETS);
constexpr ModeRows KIND3_4_ROWS = MakeModeRows(KIND3_4_SETS);
constexpr ModeRows TE10_ROWS = MakeModeRows(TE10_SETS);

}  // namespace

const TvModeRow TvModesKind2[TV_MODE_ROWS] = {KIND2_ROWS[0], KIND2_ROWS[1], KIND2_ROWS[2],
                                              KIND2_ROWS[3], KIND2_ROWS[4], KIND2_ROWS[5]};
const TvModeRow TvModesKind3And4[TV_MODE_ROWS] = {KIND3_4_ROWS[0], KIND3_4_ROWS[1], KIND3_4_ROWS[2],
                                                  KIND3_4_ROWS[3], KIND3_4_ROWS[4], KIND3_4_ROWS[5]};
const TvModeRow TvModesTe10[TV_MODE_ROWS] = {TE10_ROWS[0], TE10_ROWS[1], TE10_ROWS[2],
                                             TE10_ROWS[3], TE10_ROWS[4], TE10_ROWS[5]};

const TvHdModeRow TvHdModesTe10[TV_HD_MODE_ROWS] = {
    {7, &HD720_SETS[0], &HD1080_SETS[0]}, {11, &HD720_SETS[1], &HD1080_SETS[1]},
    {21, &HD720_SETS[2], &HD1080_SETS[2]}, {8, &HD720_SETS[3], &HD1080_SETS[3]},
    {9, &HD720_SETS[4], &HD1080_SETS[4]}, {27, &HD720_SETS[5], nullptr},
    {44, nullptr, &HD1080_SETS[5]},
};
const WORD* const TvHdPatchComponent = PATCH_HD_COMPONENT;
const WORD* const TvHdPatchRgb = PATCH_HD_RGB;

const Te10DriveRow Te10DriveTable[TE10_DRIVE_ROWS] = {
    {CHIP_RK50, ENTRIES_RK50.data()}, {CHIP_RK20, ENTRIES_RK20.data()}, {CHIP_RK60, ENTRIES_RK60.data()},
    {CHIP_RK70, ENTRIES_RK70.data()}, {CHIP_RK80, ENTRIES_RK70.data()},
};

const EmbModeRow EmbModeTable[EMB_MODE_ROWS] = {
    EMB_MODE_ROWS_DATA[0], EMB_MODE_ROWS_DATA[1], EMB_MODE_ROWS_DATA[2], EMB_MODE_ROWS_DATA[3],
    EMB_MODE_ROWS_DATA[4], EMB_MODE_ROWS_DATA[5], EMB_MODE_ROWS_DATA[6],
};

const EmbCommonList EmbCommonLists[EMB_COMMON_LISTS] = {
    {COMMON_STANDARDS[0], COMMON_COUNTS[0], COMMON.pairs[0]}, {COMMON_STANDARDS[1], COMMON_COUNTS[1], COMMON.pairs[1]},
    {COMMON_STANDARDS[2], COMMON_COUNTS[2], COMMON.pairs[2]}, {COMMON_STANDARDS[3], COMMON_COUNTS[3], COMMON.pairs[3]},
    {COMMON_STANDARDS[4], COMMON_COUNTS[4], COMMON.pairs[4]}, {COMMON_STANDARDS[5], COMMON_COUNTS[5], COMMON.pairs[5]},
};

// 0xC000-0xC0EC: the encoder off, its buffers unset, the filters, sync and
// colour converter at their start values, the sense bits clear.
const DWORD EmbStartImage[60] = {
    0x00800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00500050, 0x001DF27F,
    0x0000F000, 0x001DF27F, 0x00000000, 0x00000359, 0x00000000, 0x00000000, 0x00000000,
    0x02800000, 0x00C00000, 0x0C7E0F00, 0x00200010, 0x0100001E, 0x081F4024, 0x00050010,
    0x000301E0, 0x00500020, 0x00000000, 0x00001000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000,
};
