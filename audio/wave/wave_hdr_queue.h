// The client's WAVEHDR buffers of one wave stream, with two cursors over the
// same list: the transfer cursor hands out regions of client data to the DMA
// side (what to play, or where captured bytes go), the completion cursor
// counts bytes as done and hands finished headers back through the wave
// callback. Loops (WHDR_BEGINLOOP .. WHDR_ENDLOOP, dwLoops passes) are
// repeated by the transfer side; the completion side counts the passes in
// the loop header's own dwLoops.
//
// Not thread-safe by itself: the owning stream calls it under its lock, and
// the callback runs under that lock.
#pragma once

#include "platform/mmsystem.h"

class CWaveHdrQueue {
public:
    CWaveHdrQueue() = default;
    CWaveHdrQueue(const CWaveHdrQueue&) = delete;
    CWaveHdrQueue& operator=(const CWaveHdrQueue&) = delete;

    // Keeps the callback, hWave and instance of the open description and the
    // message finished headers go back with (MM_WOM_DONE or MM_WIM_DATA).
    BOOL SetCallback(const WAVEOPENDESC& desc, UINT doneMessage);

    // FALSE when the header is already queued.
    BOOL Enqueue(WAVEHDR* header);

    // The next region of client data, at most `maximum` bytes; FALSE when
    // everything queued has been handed out.
    BOOL GetNextChunk(DWORD maximum, BYTE** data, DWORD* length);

    // Counts up to the bytes in flight as done and returns finished headers.
    void CompleteBytes(DWORD count);

    // Returns the finished headers at the head, in queue order.
    void ReturnDoneHeaders();

    // Returns every header as done and restarts the position from 0.
    void Flush();

    BOOL IsEmpty() const { return head_ == nullptr; }
    BOOL IsDrained() const { return current_ == nullptr && bytesInFlight_ <= 0; }
    DWORD GetBytesCompleted() const { return bytesCompleted_; }

private:
    static WAVEHDR* LoopOf(const WAVEHDR* h) { return reinterpret_cast<WAVEHDR*>(h->reserved); }
    void Forget(const WAVEHDR* loopHeader);

    WAVEHDR* head_ = nullptr;       // first header not yet returned
    WAVEHDR* tail_ = nullptr;       // last queued header
    WAVEHDR* current_ = nullptr;    // header the transfer cursor is in
    DWORD loopCount_ = 0;           // passes left of the loop being transferred
    DWORD loopStep_ = 0;            // 1 for a finite loop, 0 for an endless one
    WAVEHDR* loopStart_ = nullptr;  // first header of the loop being transferred
    DWORD loopPassBytes_ = 0;       // bytes handed out in the loop's current pass
    WAVEHDR* openLoop_ = nullptr;   // WHDR_BEGINLOOP header still waiting for its WHDR_ENDLOOP
    DWORD bytesLeft_ = 0;           // bytes of current_ not yet handed out
    DWORD completedPassBytes_ = 0;  // bytes completed in the current pass of a loop
    LONG bytesInFlight_ = 0;        // handed out, not yet completed
    DWORD bytesCompleted_ = 0;      // the stream position since the last flush
    UINT doneMessage_ = 0;
    DWORD_PTR callback_ = 0;
    HWAVE hWave_ = nullptr;
    DWORD_PTR instance_ = 0;
};
