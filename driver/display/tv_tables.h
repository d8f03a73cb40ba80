// The TV encoders' register sets, mode tables and drive records: data the
// mode programming walks, one table per encoder family.
//
// A main list is 75 entries (register in the low byte, value in the high
// byte) and then the 12 halves of the six CRTC timing words in the mode
// table's order (total, active, blank start, blank width, sync start, sync
// width; horizontal, then vertical); a first entry of 0xFFFF marks a set that
// is not available. A patch list is entries of the same form ended by 0xFFFF.
#pragma once

#include "driver/display/mode_table.h"
#include "platform/types.h"

constexpr WORD TV_LIST_END = 0xFFFF;
constexpr DWORD TV_MAIN_ENTRIES = 75;
constexpr DWORD TV_TIMING_HALVES = 12;
constexpr DWORD TV_MAIN_WORDS = TV_MAIN_ENTRIES + TV_TIMING_HALVES;

// Groups of an SD set: 0 main, 1-4 the patches of the signal types 4 and 8
// (1: type 4 with standard 1 or 2; 2: type 8 with them; 3: type 4 with 0x1000
// or 0x2000; 4: type 8 with them), 5 the dot-crawl lists.
constexpr DWORD TV_GROUP_MAIN = 0;
constexpr DWORD TV_GROUP_DOT_CRAWL = 5;
constexpr DWORD TV_SD_LEVELS = 3;
constexpr DWORD TV_HD_LEVELS = 4;  // scale levels 0, 2, 3, 4

struct TvSdGroup {
    DWORD group;
    const WORD* levels[TV_SD_LEVELS];
};
struct TvSdSet {
    const TvSdGroup* groups;
    DWORD count;
};
struct TvHdSet {
    DWORD group;  // 0
    const WORD* levels[TV_HD_LEVELS];
};

// Each family's SD mode table: a row per code, the set for standard 1 (the
// TE10's also for 0x1000) and the set for the other SD standards.
struct TvModeRow {
    ResolutionCode code;
    const TvSdSet* first;
    const TvSdSet* second;
};
constexpr DWORD TV_MODE_ROWS = 6;
extern const TvModeRow TvModesKind2[TV_MODE_ROWS];
extern const TvModeRow TvModesKind3And4[TV_MODE_ROWS];
extern const TvModeRow TvModesTe10[TV_MODE_ROWS];

// The TE10's HD table: a row per code, the 720p and the 1080-line set.
struct TvHdModeRow {
    ResolutionCode code;
    const TvHdSet* hd720;
    const TvHdSet* hd1080;
};
constexpr DWORD TV_HD_MODE_ROWS = 7;
extern const TvHdModeRow TvHdModesTe10[TV_HD_MODE_ROWS];
// The HD patch lists, for signal type 4 and for signal type 8.
extern const WORD* const TvHdPatchComponent;
extern const WORD* const TvHdPatchRgb;

// The TE10 drive table: per chip a list of {code, block} ended by code 255; a
// block holds per standard (1, 2, 0x1000, 0x2000, 0x4000, 0x8000) three
// records by scale level, indexed by the level itself (HD levels 3 and 4
// find none).
// A record: {CR96 bits 0-3, SR2A bit 5, SR1B bit 1, SR2A bit 4, SR1E bit 2,
// CR9B bits 0-3, SR65 bits 0-3, CR97 bits 0-3, CR99 bits 0-3}.
constexpr DWORD TE10_DRIVE_BYTES = 9;
constexpr DWORD TE10_DRIVE_STANDARDS = 6;
constexpr DWORD TE10_DRIVE_LEVELS = 3;
struct Te10DriveBlock {
    const BYTE* records[TE10_DRIVE_STANDARDS][TE10_DRIVE_LEVELS];
};
struct Te10DriveEntry {
    ResolutionCode code;  // 255 ends the list
    const Te10DriveBlock* block;
};
struct Te10DriveRow {
    DWORD chipId;
    const Te10DriveEntry* entries;
};
constexpr DWORD TE10_DRIVE_ROWS = 5;
extern const Te10DriveRow Te10DriveTable[TE10_DRIVE_ROWS];

// The embedded encoder: its start image for 0xC000-0xC0EC, its mode table
// (a row per code, a set per standard column) and one common list of
// {field, value} pairs per standard.
struct EmbPair {
    DWORD field;
    DWORD value;
};
struct EmbModeSet {
    WORD timing[TV_TIMING_HALVES];
    DWORD count;
    const EmbPair* pairs;
};
constexpr DWORD EMB_STANDARD_COLUMNS = 6;  // 1, 2, 0x4000, 0x8000, 0x1000, 0x2000
constexpr DWORD EmbStandardColumns[EMB_STANDARD_COLUMNS] = {1, 2, 0x4000, 0x8000, 0x1000, 0x2000};
struct EmbModeRow {
    ResolutionCode code;
    const EmbModeSet* sets[EMB_STANDARD_COLUMNS];
};
constexpr DWORD EMB_MODE_ROWS = 7;
extern const EmbModeRow EmbModeTable[EMB_MODE_ROWS];
struct EmbCommonList {
    DWORD standard;
    DWORD count;
    const EmbPair* pairs;
};
constexpr DWORD EMB_COMMON_LISTS = 6;
extern const EmbCommonList EmbCommonLists[EMB_COMMON_LISTS];
extern const DWORD EmbStartImage[60];
