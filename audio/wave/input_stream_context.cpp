// Capture: each completion copies what the hardware wrote since the last one
// into the client's headers (converted to the client's format on the
// maker's analog inputs) and returns the headers that are full.
#include <cstring>

#include "audio/wave/stream_context.h"

void CInputStreamContext::SetCodecModel(DWORD modelIndex) { conversion_.SetCodecModel(modelIndex, clientFormat_); }

void CInputStreamContext::OnBufferComplete() {
    const DWORD advance = GetAdvance();
    Advance(advance);
    queue_.CompleteBytes(advance);
    if (queue_.IsEmpty()) StopDma();
}

void CInputStreamContext::Advance(DWORD bytes) {
    if (bytes > dmaSize_) return;
    if (dmaOffset_ + bytes > dmaSize_) {
        const DWORD first = dmaSize_ - dmaOffset_;
        Transfer(dmaBuffer_ + dmaOffset_, first);
        Transfer(dmaBuffer_, bytes - first);
    } else {
        Transfer(dmaBuffer_ + dmaOffset_, bytes);
    }
}

void CInputStreamContext::Transfer(BYTE* source, DWORD length) {
    if (captureConversion_) {
        conversion_.ConvertTransfer(queue_, source, length);
        dmaOffset_ += length;
    } else {
        BYTE* data = nullptr;
        DWORD chunk = 0;
        DWORD done = 0;
        while (done < length && queue_.GetNextChunk(length - done, &data, &chunk) && chunk != 0) {
            std::memcpy(data, source + done, chunk);
            done += chunk;
        }
        // Bytes no header took are dropped; the offset follows the hardware.
        dmaOffset_ += length;
    }
    if (dmaOffset_ >= dmaSize_) dmaOffset_ -= dmaSize_;
}
