// CRTC programming of the two display pipes: timing, line offset, fetch count
// and start address, the start-up defaults and the CRTC write protection.
// Pipe 1 is IGA1; any other pipe value means IGA2 (the start address ignores
// values other than 1 and 2).
#pragma once

#include "driver/core/regs/register_field.h"
#include "platform/types.h"

// Spreads bits 0-15 of value over the first count fields, lowest bits first;
// one masked write per field, so the other bits of each register stay.
void WriteRegisterFields(DWORD value, DWORD count, const RegisterField* fields);

// The six packed timing words of a mode row (hTotalActive ... vSync) to the
// pipe's CRTC timing registers. IGA1 counts horizontal values in characters
// of 8 pixels and keeps the remainder of H total in CR47. IGA1's CR00-CR07 are
// write-protected while the CRTC is locked: callers unlock first.
void SetCRTCTiming(DWORD hWord0, DWORD hWord1, DWORD hWord2, DWORD vWord0, DWORD vWord1, DWORD vWord2,
                   int pipe);

// The same six words to the MMIO timing block (ChipCaps 0x8000), used by the
// integrated HDMI path; selects the block for IGA1.
void SetCRTCTimingMMIO(DWORD hWord0, DWORD hWord1, DWORD hWord2, DWORD vWord0, DWORD vWord1, DWORD vWord2,
                       int interlaced);

// Line offset in 8-byte units.
void SetPipeOffset(DWORD offset, int pipe);
// Fetch count in 16-byte units; IGA1's register takes it plus 4.
void SetPipeFetch(DWORD fetch, int pipe);
// Frame-buffer byte offset the pipe scans from (IGA1 in 2-byte, IGA2 in 4-byte units).
void SetIGAStartAddress(DWORD byteOffset, int pipe);

// The start-up CRTC defaults, written with the CRTC unlocked.
void SetDefaultCRTCRegisters();
void LockCRTC();
void UnlockCRTC();
