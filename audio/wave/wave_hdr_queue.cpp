#include "audio/wave/wave_hdr_queue.h"

#include <algorithm>

namespace {

constexpr DWORD kEndlessLoop = 0xFFFFFFFF;

}  // namespace

BOOL CWaveHdrQueue::SetCallback(const WAVEOPENDESC& desc, UINT doneMessage) {
    callback_ = desc.dwCallback;
    hWave_ = desc.hWave;
    instance_ = desc.dwInstance;
    doneMessage_ = doneMessage;
    return TRUE;
}

BOOL CWaveHdrQueue::Enqueue(WAVEHDR* h) {
    if (h->dwFlags & WHDR_INQUEUE) return FALSE;
    if (h->dwFlags & WHDR_BEGINLOOP) {
        // A loop left open ends before the new one starts.
        if (openLoop_ != nullptr) tail_->dwFlags |= WHDR_ENDLOOP;
        openLoop_ = h;
    }
    h->reserved = reinterpret_cast<DWORD_PTR>(openLoop_);
    if (h->dwFlags & WHDR_ENDLOOP) openLoop_ = nullptr;

    if (tail_ != nullptr)
        tail_->lpNext = h;
    else
        head_ = h;
    tail_ = h;
    if (current_ == nullptr) {
        current_ = h;
        bytesLeft_ = h->dwBufferLength;
    }
    h->lpNext = nullptr;
    h->dwBytesRecorded = 0;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    return TRUE;
}

BOOL CWaveHdrQueue::GetNextChunk(DWORD maximum, BYTE** data, DWORD* length) {
    if (current_ == nullptr) return FALSE;
    if (loopStart_ == nullptr && (current_->dwFlags & WHDR_BEGINLOOP)) {
        loopStart_ = current_;
        loopCount_ = current_->dwLoops;
        loopStep_ = current_->dwLoops != kEndlessLoop ? 1 : 0;
        loopPassBytes_ = 0;
    }

    const DWORD n = std::min(maximum, bytesLeft_);
    *data = reinterpret_cast<BYTE*>(current_->lpData) + (current_->dwBufferLength - bytesLeft_);
    *length = n;
    bytesInFlight_ += static_cast<LONG>(n);
    bytesLeft_ -= n;
    loopPassBytes_ += n;

    if (bytesLeft_ == 0) {
        if (loopStart_ != nullptr && ((current_->dwFlags & WHDR_ENDLOOP) || current_->lpNext == nullptr)) {
            // A count of 0 wraps round and runs on like an endless loop. A
            // pass that handed out nothing would do so for ever: callers
            // take chunks until there are none, so such a loop ends here.
            loopCount_ -= loopStep_;
            if (loopCount_ != 0 && loopPassBytes_ != 0) {
                current_ = loopStart_;
                loopPassBytes_ = 0;
            } else {
                loopStart_ = nullptr;
                current_ = current_->lpNext;
            }
        } else {
            current_ = current_->lpNext;
        }
        if (current_ != nullptr) bytesLeft_ = current_->dwBufferLength;
    }
    return TRUE;
}

void CWaveHdrQueue::CompleteBytes(DWORD count) {
    if (bytesInFlight_ <= 0) return;
    count = std::min(count, static_cast<DWORD>(bytesInFlight_));

    WAVEHDR* h = head_;
    while (count > 0 && h != nullptr) {
        const DWORD remaining = h->dwBytesRecorded >= h->dwBufferLength ? 0 : h->dwBufferLength - h->dwBytesRecorded;
        WAVEHDR* next = h;
        DWORD step;
        WAVEHDR* loop = LoopOf(h);
        if (remaining > count) {
            h->dwBytesRecorded += count;
            step = count;
            if (loop != nullptr) completedPassBytes_ += step;
        } else {
            step = remaining;
            if (loop == nullptr) {
                h->dwFlags |= WHDR_DONE;
                h->dwBytesRecorded = h->dwBufferLength;
                next = h->lpNext;
            } else {
                // Every walk starts at the head, so a header whose pass is
                // over counts as complete until its loop starts again.
                completedPassBytes_ += step;
                if (loop->dwLoops == 1) h->dwFlags |= WHDR_DONE;
                h->dwBytesRecorded = h->dwBufferLength;
                next = h->lpNext;
                if ((h->dwFlags & WHDR_ENDLOOP) && loop->dwLoops != kEndlessLoop) --loop->dwLoops;
                // A pass ends where the transfer side turned back: at the
                // loop's end, or at the last header queued. Only the end
                // counts a pass, so a loop left open waits for a flush.
                const bool passEnds = (h->dwFlags & WHDR_ENDLOOP) || h->lpNext == nullptr;
                if (passEnds && !(h->dwFlags & WHDR_DONE)) {
                    if (completedPassBytes_ != 0) {
                        // The next pass counts every header of the loop anew.
                        for (WAVEHDR* p = loop; p != nullptr && p != h; p = p->lpNext) p->dwBytesRecorded = 0;
                        h->dwBytesRecorded = 0;
                        next = loop;
                    } else {
                        // The transfer side ends a loop that hands out
                        // nothing after one pass; so does this side.
                        for (WAVEHDR* p = loop; p != nullptr && p != h; p = p->lpNext) p->dwFlags |= WHDR_DONE;
                        h->dwFlags |= WHDR_DONE;
                    }
                }
                if (passEnds) completedPassBytes_ = 0;
            }
        }
        bytesCompleted_ += step;
        bytesInFlight_ -= static_cast<LONG>(step);
        count -= step;
        h = next;
    }
    ReturnDoneHeaders();
}

// A loop header goes back to the client on its last pass, before the rest
// of its loop: from then on the client owns it (and may free or requeue it),
// so the headers still queued must no longer count passes in it, and no
// header queued later may join its loop.
void CWaveHdrQueue::Forget(const WAVEHDR* loopHeader) {
    for (WAVEHDR* p = head_; p != nullptr; p = p->lpNext)
        if (LoopOf(p) == loopHeader) p->reserved = 0;
    if (openLoop_ == loopHeader) openLoop_ = nullptr;
}

void CWaveHdrQueue::ReturnDoneHeaders() {
    while (head_ != nullptr && (head_->dwFlags & WHDR_DONE)) {
        WAVEHDR* h = head_;
        head_ = h->lpNext;
        if (head_ == nullptr) tail_ = nullptr;
        h->dwFlags &= ~WHDR_INQUEUE;
        h->lpNext = nullptr;
        if (LoopOf(h) == h) Forget(h);
        if (callback_ != 0)
            reinterpret_cast<DRVCALLBACK>(callback_)(hWave_, doneMessage_, instance_, reinterpret_cast<DWORD_PTR>(h), 0);
    }
}

void CWaveHdrQueue::Flush() {
    for (WAVEHDR* p = head_; p != nullptr; p = p->lpNext) {
        p->dwFlags |= WHDR_DONE;
        p->reserved = 0;
    }
    current_ = nullptr;
    ReturnDoneHeaders();
    bytesLeft_ = 0;
    bytesInFlight_ = 0;
    bytesCompleted_ = 0;
    completedPassBytes_ = 0;
    loopCount_ = 0;
    openLoop_ = nullptr;
    loopStart_ = nullptr;
}
