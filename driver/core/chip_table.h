// What tells the eight chips apart. ChipTable is the naming table the escapes
// answer from; ChipProfiles holds, one row per chip keyed by the PCI device id
// of the display function, everything the start-up does differently as data:
// capabilities, BAR layout, engine queues, extra register rows, display FIFO.
#pragma once

#include "driver/core/register_access.h"
#include "platform/types.h"

constexpr DWORD CHIP_NAME_CHARS = 20;

struct ChipTableRow {
    DWORD id;
    WCHAR name[CHIP_NAME_CHARS];
};

constexpr DWORD CHIP_COUNT = 8;
extern const ChipTableRow ChipTable[CHIP_COUNT];

// How a chip's engine command queues are programmed. The older cores (RK10,
// RK20) take their queue words through the 0x43C/0x440 pair, the newer ones
// (RK50 on) through 0x41C/0x420.
enum class EngineQueueKind { None, Legacy, Newer };

struct EngineQueueLayout {
    EngineQueueKind kind;
    DWORD count;          // queues of 512 KB each, taken from the top of video memory
    DWORD sizeWord;       // newer core: low 24 bits of the fourth word; 0 = computed from the queue
    DWORD startAlign;     // the queue start is rounded down to this (bytes)
    DWORD endMask;        // applied to the end address in the second word
};

// Display FIFO settings of one pipe, in the units the chip documents them.
struct FifoSettings {
    DWORD depth;
    DWORD threshold;
    DWORD highThreshold;
    DWORD expire;
};

// Which 2D engine the chip has, and so which reset its engine set-up runs.
// RK30 and RK40 have none of their own.
enum class Engine2DKind { None, Older, RK60, RK80 };

struct ChipProfile {
    DWORD id;
    DWORD chipCaps;
    DWORD pllClass;
    DWORD cursorPlaneCaps;
    DWORD overlayStageFlag;
    DWORD videoRegOffset;
    DWORD frameBufferBar;      // configuration offset of the frame-buffer BAR
    bool decodeWindow;         // BAR0 is a second 8 MB window for the decode engine
    EngineQueueLayout queues;
    const RegisterTableRow* initRows;  // the chip's start-up register rows after the common ones
    DWORD initRowCount;
    FifoSettings fifo[2];      // IGA1, IGA2
    Engine2DKind engine2d;
};

// The row of a PCI device id, or null for a chip the driver does not know.
const ChipProfile* FindChipProfile(DWORD chipId);

// The row of the chip the driver runs on: the table's row of ChipId, or the
// row a host handed in with UseChipProfile for a chip the table lacks. Null
// for a chip the driver does not know.
const ChipProfile* CurrentChipProfile();
// From now on CurrentChipProfile answers `row`; null: the table's row again.
void UseChipProfile(const ChipProfile* row);
