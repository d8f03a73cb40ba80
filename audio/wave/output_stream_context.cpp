// Playback: each completion counts what the hardware played as done and
// fills the bytes it freed with the client's next data, in the stream's
// layout, through the delay line and the band filters.
#include <algorithm>
#include <cstring>

#include "audio/controller/hd_controller.h"
#include "audio/driver_context.h"
#include "audio/wave/stream_context.h"
#include "platform/error.h"

void COutputStreamContext::OnBufferComplete() {
    const DWORD advance = GetAdvance();
    // Completion counts client bytes, as the fill does: a widened or 24-bit
    // stream carries a different number of bytes per frame than the client.
    queue_.CompleteBytes(ClientBytesOf(advance));
    if (queue_.IsEmpty())
        StopDma();
    else
        Advance(advance);
}

DWORD COutputStreamContext::ClientBytesOf(DWORD dmaBytes) const {
    if (!source24_ && !Widened()) return dmaBytes;
    return dmaBytes / streamFormat_.nBlockAlign * clientFormat_.nBlockAlign;
}

void COutputStreamContext::Advance(DWORD bytes) {
    freeBytes_ += static_cast<LONG>(bytes);
    if (freeBytes_ > static_cast<LONG>(dmaSize_)) {
        // Fallen more than a buffer behind: the fill restarts at the hardware position.
        freeBytes_ = static_cast<LONG>(dmaSize_);
        controller_->GetLinkPosition(slot_, &dmaOffset_);
        if (dmaOffset_ >= dmaSize_) dmaOffset_ = 0;
    }
    if (freeBytes_ <= 0) return;
    // The fill stops at the buffer end; the next call continues at 0.
    const DWORD n = std::min(dmaSize_ - dmaOffset_, static_cast<DWORD>(freeBytes_));
    Transfer(dmaBuffer_ + dmaOffset_, n);
}

DWORD COutputStreamContext::Convert(BYTE* dst, const BYTE* src, DWORD clientBytes) {
    const DWORD clientFrame = clientFormat_.nBlockAlign;
    const DWORD streamFrame = streamFormat_.nBlockAlign;
    const DWORD frames = clientBytes / clientFrame;
    if (!source24_) {
        ExpandChannels(dst, src, frames * clientFrame);
        return frames * streamFrame;
    }
    // The 16 most significant bits of each 24-bit sample, then the frame
    // spread over eight channels when the stream is widened.
    const DWORD channels = clientFormat_.nChannels;
    BYTE frame16[2 * 8];
    for (DWORD f = 0; f < frames; ++f, src += clientFrame, dst += streamFrame) {
        for (DWORD c = 0; c < channels && c < 8; ++c) {
            frame16[2 * c] = src[3 * c + 1];
            frame16[2 * c + 1] = src[3 * c + 2];
        }
        if (Widened())
            ExpandChannels(dst, frame16, 2 * channels);
        else
            std::memcpy(dst, frame16, 2 * channels);
    }
    return frames * streamFrame;
}

void COutputStreamContext::Transfer(BYTE* dst, DWORD length) {
    BYTE* const region = dst;
    const DWORD regionLength = length;
    const DWORD streamFrame = streamFormat_.nBlockAlign;
    const bool plain = !source24_ && !Widened();
    // A control panel may change these while this runs: the whole transfer
    // works with one reading of them.
    const RenderSettings settings = driver_->ReadRenderSettings();
    // The 24-bit path runs no delay line.
    const bool delayed = settings.delaySwitch && !source24_;
    const DWORD delayBytes = delayed ? DelayBytes(settings.delayMs) : 0;
    auto place = [&](BYTE* out, const BYTE* in, DWORD bytes) {
        if (delayed) {
            delayLine_.Resize(delayBytes);
            delayLine_.Process(out, in, bytes);
        } else {
            std::memcpy(out, in, bytes);
        }
    };
    while (length > 0) {
        const DWORD want = plain ? length : ClientBytesOf(length - length % streamFrame);
        BYTE* data = nullptr;
        DWORD chunk = 0;
        if (want == 0 || !queue_.GetNextChunk(want, &data, &chunk) || chunk == 0) break;

        DWORD produced = chunk;
        if (plain) {
            place(dst, data, chunk);
        } else if (!Widened()) {
            produced = Convert(dst, data, chunk);
        } else {
            produced = chunk / clientFormat_.nBlockAlign * streamFrame;
            auto* expanded = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, produced ? produced : 1));
            if (!expanded) {
                // No memory to widen this chunk: it plays as silence, not as
                // what the buffer held before.
                std::memset(dst, silence_, produced);
            } else {
                Convert(expanded, data, chunk);
                place(dst, expanded, produced);
                LocalFree(expanded);
            }
        }
        if (produced == 0) break;  // a partial frame at a header's end
        dst += produced;
        dmaOffset_ += produced;
        freeBytes_ -= static_cast<LONG>(produced);
        length -= produced;
    }
    // Underrun: the whole rest of the region plays as silence.
    if (length > 0) std::memset(dst, silence_, length);
    if (settings.bandSwitch) {
        filters_.LoadBands(settings.bands);
        filters_.Process(region, regionLength);
    }
    if (dmaOffset_ >= dmaSize_) dmaOffset_ = 0;
}
