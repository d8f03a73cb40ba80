// What the driver knows of an attached monitor, taken from its EDID: the
// record kept inside each CRT, HDMI, DVI and DisplayPort output record, and the
// driver-wide list of every connected monitor's timing lists that the
// start-mode choice walks.
//
// Ownership: every list hangs off exactly one owner and is freed exactly once.
// A MonitorInfo owns its detailed and short-video lists and its mode-lists node
// with the four timing lists in it; AddMonitorModes gives the MonitorModeList
// its own copy of those four lists, which RemoveMonitorModes frees.
#pragma once

#include "platform/types.h"

// EDID class bits of MonitorInfo::kind.
enum : DWORD {
    EDID_KIND_REVISION_0 = 0x01,
    EDID_KIND_REVISION_1 = 0x02,
    EDID_KIND_REVISION_2 = 0x04,
    EDID_KIND_REVISION_3_4 = 0x08,
    EDID_KIND_EXTENSIONS = 0x10,  // at least one extension block (revision 3 or 4)
    EDID_KIND_1X = 0x100,         // an EDID 1.x header was accepted
    EDID_KIND_2_0 = 0x201,        // an EDID 2.0 device answers at 0xA2
};

constexpr DWORD EDID_BLOCK_SIZE = 128;
constexpr DWORD ESTABLISHED_TIMING_COUNT = 17;
constexpr DWORD STANDARD_TIMING_COUNT = 8;
constexpr DWORD MONITOR_NAME_SIZE = 14;  // 13 characters and a terminating zero

// One row of the established and CEA tables, and one entry of MonitorInfo.
struct EdidTimingEntry {
    DWORD width;
    DWORD height;
    DWORD refreshHz;
    DWORD interlaced;  // reserved (0) in the standard entries
};

// An 18-byte detailed timing descriptor taken apart, 17 words.
struct DetailedTiming {
    DWORD refreshHz;  // pixel clock / (H total x V total); 0 when a total is 0
    DWORD pixelClockHz;
    DWORD hActive;
    DWORD hBlank;
    DWORD hSyncOffset;
    DWORD hSyncWidth;
    DWORD hImageSizeMm;
    DWORD hBorder;
    DWORD vActive;  // lines per field for an interlaced timing
    DWORD vBlank;
    DWORD vSyncOffset;
    DWORD vSyncWidth;
    DWORD vImageSizeMm;
    DWORD vBorder;
    DWORD interlaced;
    DWORD syncKind;      // 1-4 from descriptor byte 17 bits 3-4
    DWORD polarityCode;  // 0x11..0x28 or 0x05..0x0A, see the parser
};
static_assert(sizeof(DetailedTiming) == 17 * sizeof(DWORD));

struct DetailedTimingNode {
    DetailedTiming timing;
    DWORD preferred;
    DWORD native;
    DetailedTimingNode* next;
};

// A CEA short video descriptor resolved through CeaVicTable.
struct ShortVideoNode {
    DWORD width;
    DWORD height;
    DWORD refreshHz;
    DWORD interlaced;
    DWORD native;
    ShortVideoNode* next;
};

// One timing of a monitor as the start-mode choice compares them.
struct TimingNode {
    DWORD width;
    DWORD height;
    DWORD refreshHz;
    DWORD interlaced;
    DWORD preferred;
    DWORD native;
    TimingNode* next;
};

// A monitor's four timing lists, tagged with its output's DeviceMask. The same
// shape serves the node inside a MonitorInfo and the MonitorModeList nodes.
struct MonitorModes {
    DWORD deviceMask;
    TimingNode* established;
    TimingNode* standard;
    TimingNode* detailed;
    TimingNode* shortVideo;  // only when the EDID has extension blocks
    MonitorModes* next;
};

struct MonitorInfo {
    DWORD kind;  // EDID_KIND_* bits; 0 = no usable EDID
    DWORD preferred;  // EDID byte 24 bit 1: the first detailed timing is preferred
    EdidTimingEntry established[ESTABLISHED_TIMING_COUNT];  // by table row, zero when absent
    EdidTimingEntry standard[STANDARD_TIMING_COUNT];        // zero for empty slots
    DetailedTimingNode* detailed;
    ShortVideoNode* shortVideo;
    MonitorModes* modeLists;
    DWORD blockSize;       // 128 for EDID 1.x
    DWORD extensionCount;  // EDID byte 126 for revisions 3 and 4, else 0
    char name[MONITOR_NAME_SIZE];  // from the 0xFC descriptor, zero-terminated
};

// Driver-wide list of the monitors' timing lists, one node per connected
// output with a parsed EDID; zero at load.
extern MonitorModes* MonitorModeList;

// Zeroes the record and frees everything it owns. Null is accepted.
void ResetMonitorInfo(MonitorInfo* info);
// Frees the record's detailed and short-video lists and its mode-lists node
// and clears the three pointers; the other fields stay.
void ReleaseMonitorLists(MonitorInfo* info);

// Appends to the list a copy of the node, with copies of its four timing
// lists, tagged with the mask; the mask is also written into the node itself.
// Nothing happens for a null node.
void AddMonitorModes(MonitorModes* node, MonitorModes** listHead, DWORD deviceMask);

// Unlinks and frees the first node whose mask equals the given one exactly,
// with its timing lists; nothing when there is none.
void RemoveMonitorModes(MonitorModes** listHead, DWORD deviceMask);

// Frees a timing list and a mode-lists node with its four lists.
void FreeTimingList(TimingNode* head);
void FreeMonitorModes(MonitorModes* node);
