// The driver's own table of the streams it opened. Stream messages name
// their stream by the value the driver handed out at open; the table is
// what turns that value back into a stream, so a caller's value that names
// no open stream is refused before anything is called through it.
//
// Its lock also serialises opening and closing, and guards the driver
// context's open-stream counts, which both read and change.
#pragma once

#include "platform/threads.h"
#include "platform/types.h"

class CStreamContext;

class COpenStreams {
public:
    // Four outputs and three inputs at most, as the device tables have.
    static constexpr unsigned kCapacity = 8;

    COpenStreams() { InitializeCriticalSection(&lock_); }
    ~COpenStreams() { DeleteCriticalSection(&lock_); }
    COpenStreams(const COpenStreams&) = delete;
    COpenStreams& operator=(const COpenStreams&) = delete;

    void Lock() { EnterCriticalSection(&lock_); }
    void Unlock() { LeaveCriticalSection(&lock_); }

    // Under the lock. FALSE when the table is full.
    BOOL Add(CStreamContext* stream);
    void Remove(CStreamContext* stream);
    CStreamContext* Find(DWORD_PTR handle, BOOL output) const;

    // At unload, before the codec and controller go: drops the opener's
    // reference of every stream still open, which stops its DMA and gives
    // back its slot.
    void ReleaseAll();

    // The open stream of that direction whose value is `handle`, with a
    // reference the caller releases; null when there is none. The handle
    // is compared, never followed.
    CStreamContext* Acquire(DWORD_PTR handle, BOOL output);

private:
    CRITICAL_SECTION lock_;
    CStreamContext* streams_[kCapacity] = {};
};
