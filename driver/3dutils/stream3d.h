// 3D command streams. Every 3D blit and present is written as a stream in the
// command processor's run format, whether or not the command buffer is in
// use: into the open command run when it is, into the static staging buffer
// when it is not, from where the CPU plays it into the registers.
//
// The frame every newer-core builder follows:
//   if (!Begin3DStream(reserve)) return;   // WaitOrFlush, then run or Lock3D
//   Emit3DSpaceHeader(space); Emit3DWord(...); ...
//   Submit3DStream(wait);                   // close or replay, wait, leave Lock3D
// With the command buffer on, the manager's lock is held from Begin to the
// close and Lock3D is taken just before the close; with it off Lock3D covers
// the whole build and replay. Either way the manager's lock comes first.
#pragma once

#include "platform/types.h"

class Tamber;

constexpr DWORD STAGING_BUFFER_3D_WORDS = 768;

// Streams built with the command buffer off start at its first word; used
// only under Lock3D.
alignas(16) extern DWORD StagingBuffer3D[STAGING_BUFFER_3D_WORDS];
// Next word of the stream being built: in the open run or in StagingBuffer3D.
extern DWORD* Stream3DWritePtr;

// True for the run headers the CPU player knows: high 16 bits 0xFE00-0xFE07.
bool IsCommandHeader(DWORD word);

// Appends one word at Stream3DWritePtr.
void Emit3DWord(DWORD word);
// Newer core: pads to a 16-byte boundary, then opens a block that selects
// `space` and feeds the data port with the words that follow.
void Emit3DSpaceHeader(DWORD space);
// Newer core: pads to a 16-byte boundary, then opens a block that selects
// `space` and feeds exactly `count` words that follow to the data port.
void Emit3DCountedHeader(DWORD space, DWORD count);
// Pads with 0xCC000000 to a 16-byte boundary.
void Pad3DStreamTo16();
// Older core: {0xF210F110, space}; padded to a 16-byte boundary first only in
// a command run (with the command buffer off each block is played on its own).
void Emit3DHeaderRK20(DWORD space);
// Plays the older-core block in the staging buffer into the device's register
// window (space word to 0x43C, data over 0x440-0x6FC, wrapping) and starts the
// staging buffer again.
void Flush3DStreamRK20(Tamber* device);
// RK80: eight register runs that each write 0x00800000 to the flush register,
// each on a 16-byte boundary, written at `position`; returns the word after them.
DWORD* Emit3DFlushRunsRK80(DWORD* position);

// The newer-core frame (see above). Begin is false when the command buffer
// refused the run; nothing is held then.
bool Begin3DStream(DWORD reserveBytes);
void Submit3DStream(bool waitIdle);
