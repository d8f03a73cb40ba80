/*
 * Builds 3D command streams by appending words at Stream3DWritePtr, which points either into an
 * open command run or into the staging buffer. Begin3DStream picks the target, and Submit3DStream
 * closes the run or has the CPU replay the staged words; both test the command buffer's state, so
 * it must not change between them. Flush3DStreamRK20 instead plays a single older-core block and
 * rewinds the pointer. The emit functions check no bounds, so the space reserved must cover the
 * padding as well.
 */
#include "driver/3dutils/stream3d.h"

#include <cstdint>

#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/agp/cm.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/ddk.h"

alignas(16) DWORD StagingBuffer3D[STAGING_BUFFER_3D_WORDS];
DWORD* Stream3DWritePtr;

namespace {

// Start of the open run; touched only under the manager's lock.
DWORD* RunStart;

bool CommandBufferOn() { return CmdManagerInstance && !CmdManagerInstance->disabled; }

// Aligns the address itself, not the offset in the stream: an address ending in 4 gets three pad
// words, an aligned one none.
DWORD* PadTo16(DWORD* at) {
    while (reinterpret_cast<uintptr_t>(at) % 16) *at++ = engine3d::PAD;
    return at;
}

}  // namespace

bool IsCommandHeader(DWORD word) {
    const DWORD tag = word & engine3d::TAG_MASK;
    return tag >= engine3d::HEADER_FIRST && tag <= engine3d::HEADER_LAST;
}

void Emit3DWord(DWORD word) { *Stream3DWritePtr++ = word; }

void Emit3DSpaceHeader(DWORD space) {
    Stream3DWritePtr = PadTo16(Stream3DWritePtr);
    Emit3DWord(engine3d::SPACE_BLOCK);
    Emit3DWord(engine3d::SPACE_SELECT);
    Emit3DWord(space);
    Emit3DWord(engine3d::PAD);
}

void Emit3DCountedHeader(DWORD space, DWORD count) {
    Stream3DWritePtr = PadTo16(Stream3DWritePtr);
    Emit3DWord(engine3d::SPACE_COUNTED_BLOCK);
    Emit3DWord(count);
    Emit3DWord(space);
    Emit3DWord(engine3d::PAD);
}

void Pad3DStreamTo16() { Stream3DWritePtr = PadTo16(Stream3DWritePtr); }

void Emit3DHeaderRK20(DWORD space) {
    if (CommandBufferOn()) Stream3DWritePtr = PadTo16(Stream3DWritePtr);
    Emit3DWord(engine3d::OLDER_BLOCK);
    Emit3DWord(space);
}

void Flush3DStreamRK20(Tamber* device) {
    PUCHAR registers = device->m_registerWindow;
    // Word 0 is the block tag, which only a ring needs, so playing starts at the space word. With
    // nothing after the tag no register is written, but the buffer is still rewound.
    const DWORD* word = StagingBuffer3D + 1;
    if (word < Stream3DWritePtr) {
        WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + engine3d::SPACE_SELECT), *word++);
        // Consecutive words go to consecutive port addresses, back to the
        // first after the last.
        DWORD port = engine3d::DATA_PORT;
        for (; word < Stream3DWritePtr; ++word) {
            WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + port), *word);
            port = port == engine3d::DATA_PORT_LAST ? engine3d::DATA_PORT : port + 4;
        }
    }
    Stream3DWritePtr = StagingBuffer3D;
}

DWORD* Emit3DFlushRunsRK80(DWORD* position) {
    // A run is exactly eight words, so only the first can need padding: room for 3 + 8 x 8 = 67
    // words is enough.
    for (DWORD run = 0; run < engine3d::FLUSH_RUNS; ++run) {
        position = PadTo16(position);
        const DWORD words[] = {runs::REGISTERS, 1, 0, engine3d::PAD,
                               engine3d::FLUSH, engine3d::FLUSH_AFTER_STREAM, engine3d::PAD, engine3d::PAD};
        for (DWORD w : words) *position++ = w;
    }
    return position;
}

bool Begin3DStream(DWORD reserveBytes) {
    Blitter3D* blitter = Blitter3DInstance;
    blitter->waitOrFlush();
    if (CommandBufferOn()) {
        RunStart = cmRequestBuffer(CmdManagerInstance, runs::PORT_STREAM, reserveBytes, 1);
        Stream3DWritePtr = RunStart;
        // After a refusal the write pointer is null as well, so nothing may be emitted.
        return RunStart != nullptr;
    }
    blitter->Lock();
    Stream3DWritePtr = StagingBuffer3D;
    return true;
}

void Submit3DStream(bool waitIdle) {
    Blitter3D* blitter = Blitter3DInstance;
    if (CommandBufferOn()) {
        blitter->Lock();
        const auto bytes = static_cast<DWORD>(reinterpret_cast<BYTE*>(Stream3DWritePtr) -
                                              reinterpret_cast<BYTE*>(RunStart));
        cmReleaseBuffer(CmdManagerInstance, bytes, 1);
    } else {
        blitter->ReplayCommandBuffer(Stream3DWritePtr, StagingBuffer3D);
    }
    if (waitIdle) {
        // Polls with Lock3D still held, so no other holder can start drawing before the engine is
        // idle.
        while (Read3DStatus()) {
        }
    }
    blitter->Unlock();
}
