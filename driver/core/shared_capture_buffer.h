// The capture escape's state and the physically contiguous buffer it shares
// with its caller: the escape copies a captured frame into the buffer, the
// caller reads it through its own mapping.
#pragma once

#include "platform/types.h"

// One record per driver, made by the capture escape at its first call.
struct CaptureState {
    DWORD Allocated;  // 1 while the shared buffer exists
    DWORD Physical;   // the buffer's physical address
    DWORD CaptureWidth;
    DWORD CaptureHeight;
    DWORD CaptureScale;
    DWORD SavedFetch;
    DWORD SavedWindowStart;
    DWORD SavedWindowSize;
    PVOID DriverAddress;  // the driver's uncached view
    PVOID PhysBlock;      // what the physical allocation returned
    PVOID CallerAddress;  // the caller's view; DriverAddress when the caller is the driver's own process
};

// The capture escape's record; null until it made one.
extern CaptureState* CaptureStateRecord;

// Makes the shared buffer of `size` bytes when the record has none and maps
// it into the caller's process. 1 when the buffer exists afterwards (a
// buffer already there is kept whatever its size); 0 when there is no record
// or a platform call failed, with nothing left allocated or mapped.
DWORD AllocSharedPhysBuffer(DWORD size);
// Frees the buffer and both views when there is one; 1.
DWORD FreeSharedPhysBuffer();
