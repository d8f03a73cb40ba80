// Where the pipes scan the desktop from after a primary flip: the start
// address of the pipe or pipes that show it, or, under software rotation and
// shrink output, the offset the refresh threads copy from.
#pragma once

#include "platform/types.h"

// Shows the desktop picture at byte offset `offset` of video memory from the
// next vertical blank. Under software rotation it waits for the blank of the
// desktop's pipe and only moves the rotation refresh's source; with shrink
// output active it hands the offset to SetShrinkStartAddress; otherwise it
// waits for the engines to be idle and writes the start register(s). No time
// limit on any wait.
void SetDisplayStartAddress(DWORD offset);
// The IGA1 and IGA2 parts of a VirtualScreen desktop that starts at `offset`.
void GetVirtualScreenStarts(DWORD offset, DWORD* start1, DWORD* start2);
// SetDisplayStartAddress with shrink output: a shrinking pipe's record takes
// the offset as its source; the other pipe gets its register.
void SetShrinkStartAddress(DWORD offset);
