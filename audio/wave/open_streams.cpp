/*
 * Keeps open streams in a fixed array where null marks a free slot. Add, Remove and Find rely on
 * the caller's lock, while Acquire and ReleaseAll take it themselves.
 */
#include "audio/wave/open_streams.h"

#include "audio/wave/stream_context.h"

BOOL COpenStreams::Add(CStreamContext* stream) {
    for (CStreamContext*& slot : streams_)
        if (!slot) {
            slot = stream;
            return TRUE;
        }
    return FALSE;
}

void COpenStreams::Remove(CStreamContext* stream) {
    for (CStreamContext*& slot : streams_)
        if (slot == stream) slot = nullptr;
}

CStreamContext* COpenStreams::Find(DWORD_PTR handle, BOOL output) const {
    // The negations reduce both BOOLs to 0 or 1, so different nonzero values still match.
    for (CStreamContext* slot : streams_)
        if (slot && reinterpret_cast<DWORD_PTR>(slot) == handle && !slot->IsOutput() == !output) return slot;
    return nullptr;
}

CStreamContext* COpenStreams::Acquire(DWORD_PTR handle, BOOL output) {
    EnterCriticalSection(&lock_);
    CStreamContext* found = Find(handle, output);
    // Taken before the lock is left, so a close cannot drop the last reference in between.
    if (found) found->AddRef();
    LeaveCriticalSection(&lock_);
    return found;
}

void COpenStreams::ReleaseAll() {
    EnterCriticalSection(&lock_);
    for (CStreamContext*& slot : streams_) {
        if (slot) slot->Release();
        slot = nullptr;
    }
    LeaveCriticalSection(&lock_);
}
