// What both directions of a stream share: set-up, the DMA start and stop,
// the hardware's advance, the transport messages, the position and the
// reference count.
#include "audio/wave/stream_context.h"

#include <algorithm>
#include <cstring>

#include "audio/codec/hd_codec.h"
#include "audio/controller/hd_controller.h"
#include "audio/driver_context.h"
#include "platform/debug.h"

namespace {

constexpr DWORD kMaxDelayMs = 1000;
constexpr unsigned kAnalogOutput0 = 0;

}  // namespace

CStreamContext::CStreamContext(CDriverContext* driver, BOOL output) : output_(output), driver_(driver) {
    InitializeCriticalSection(&lock_);
}

CStreamContext::~CStreamContext() {
    StopDma();
    if (controller_) {
        controller_->CloseStream(slot_);
        if (conversionBuffer_) controller_->FreeCommonBuffer(conversionPhysical_, conversionBuffer_);
    }
    DeleteCriticalSection(&lock_);
    // The delay line frees its memory with itself.
}

DWORD CStreamContext::Setup(CHDController* controller, CHDCodec* codec, DWORD slot, const WAVEOPENDESC* desc,
                            const WAVEFORMATEX* streamFormat, BYTE streamTag, BOOL captureConversion,
                            BOOL expansion, DWORD deviceId) {
    captureConversion_ = captureConversion;
    controller_ = controller;
    slot_ = slot;
    streamFormat_ = *streamFormat;
    // The client's record may go away after the open; the stream keeps a copy.
    clientFormat_ = *desc->lpFormat;
    silence_ = streamFormat_.wBitsPerSample == 8 ? 0x80 : 0;

    if (const DWORD r = controller->SetStreamCallback(slot, StreamIstCallback, this); r != 0) return r;
    PVOID buffer = nullptr;
    if (const DWORD r = controller->GetStreamBuffer(slot, &buffer, &dmaSize_); r != 0) return r;
    dmaBuffer_ = static_cast<BYTE*>(buffer);

    if (captureConversion_) {
        conversionBuffer_ = static_cast<BYTE*>(controller->AllocCommonBuffer(dmaSize_, &conversionPhysical_));
        if (!conversionBuffer_) return 1;
        conversion_.SetBuffer(conversionBuffer_, dmaSize_);
    }

    periodMs_ = streamFormat_.nAvgBytesPerSec ? dmaSize_ * 1000 / streamFormat_.nAvgBytesPerSec : 0;
    if (const DWORD r = controller->ProgramStream(slot); r != 0) return r;

    if (expansion) {
        // The codec widens the record it is given to the channels its
        // converters take; the stream keeps the format of its link.
        WAVEFORMATEX converterFormat = streamFormat_;
        if (const DWORD r = codec->SetMultichannelFormat(streamTag, &converterFormat, expansionPaths_,
                                                         driver_->stereoExtend, driver_->speakerFill);
            r != 0)
            return r;
        expansion_ = TRUE;
    } else {
        if (const DWORD r = codec->SetConverterFormat(output_, streamTag, &streamFormat_, deviceId, &mainPath_); r != 0)
            return r;
        if (output_ && deviceId == kAnalogOutput0) {
            // The S/PDIF outputs that copy analog output 0 play the same stream.
            for (DWORD j = 0; j < kSpdifCopies; ++j) {
                DWORD enabled = 0;
                if (!codec->CopyToSpdifOut(j) || codec->GetSpdifOutState(&enabled, j) != 0 || !enabled) continue;
                if (const DWORD r = codec->SetConverterFormat(true, streamTag, &streamFormat_,
                                                              codec->AnalogOutputCount() + j, &spdifCopyPaths_[j]);
                    r != 0)
                    return r;
            }
        }
    }

    queue_.SetCallback(*desc, output_ ? MM_WOM_DONE : MM_WIM_DATA);
    filters_.SetFormat(streamFormat_);
    const RenderSettings settings = driver_->ReadRenderSettings();
    if (settings.bandSwitch) filters_.LoadBands(settings.bands);
    if (output_ && settings.delaySwitch) delayLine_.Resize(DelayBytes(settings.delayMs));
    source24_ = clientFormat_.wBitsPerSample == 24;
    return 0;
}

// In 64 bits and at most a second: a caller's delay setting must not make
// the interrupt thread ask for an enormous buffer at every transfer.
DWORD CStreamContext::DelayBytes(DWORD delayMs) const {
    const uint64_t ms = std::min<uint64_t>(delayMs, kMaxDelayMs);
    uint64_t bytes = uint64_t{streamFormat_.nAvgBytesPerSec / 1000} * ms;
    if (streamFormat_.nBlockAlign) bytes -= bytes % streamFormat_.nBlockAlign;
    return static_cast<DWORD>(bytes);
}

// The descriptor resumes where it stopped, so the prefill starts at the
// hardware's position and runs round the whole buffer from there.
void CStreamContext::StartDma() {
    DWORD position = 0;
    controller_->GetLinkPosition(slot_, &position);
    if (position >= dmaSize_) position = 0;
    lastTick_ = GetTickCount();
    lastPosition_ = position;
    dmaOffset_ = position;
    freeBytes_ = 0;
    if (output_) {
        Advance(dmaSize_);
        if (freeBytes_ > 0) Advance(0);  // the part before the hardware position
    }
    dmaRunning_ = TRUE;
    controller_->SetStreamRun(slot_, 1);
}

void CStreamContext::StopDma() {
    if (!dmaRunning_) return;
    controller_->SetStreamRun(slot_, 0);
    dmaRunning_ = FALSE;
}

DWORD CStreamContext::GetAdvance() {
    const DWORD t0 = GetTickCount();
    DWORD position = 0;
    controller_->GetLinkPosition(slot_, &position);
    const DWORD t1 = GetTickCount();
    DWORD advance;
    if (t1 - lastTick_ + 1 >= periodMs_) {
        advance = dmaSize_;  // a whole buffer has gone by
        dmaOffset_ = position;
    } else if (position >= lastPosition_) {
        advance = position - lastPosition_;
    } else {
        advance = dmaSize_ - lastPosition_ + position;
    }
    if (advance > dmaSize_)
        NKDbgPrintfW(u"[CStreamContext::GetAdvance]Over-advance! %08x %08x %08x\r\n", advance, position,
                     lastPosition_);
    lastTick_ = t0;
    lastPosition_ = position;
    return advance;
}

void CStreamContext::ExpandChannels(BYTE* out, const BYTE* in, DWORD bytes) const {
    // The layout of what goes in: 24-bit sources arrive already as 16 bits.
    const DWORD sampleBytes = streamFormat_.wBitsPerSample / 8;
    const DWORD frameBytes = clientFormat_.nChannels * sampleBytes;
    if ((clientFormat_.nChannels != 1 && clientFormat_.nChannels != 2) || (sampleBytes != 1 && sampleBytes != 2))
        return;
    const DWORD copies = 8 / clientFormat_.nChannels;
    for (DWORD at = 0; at + frameBytes <= bytes; at += frameBytes)
        for (DWORD k = 0; k < copies; ++k, out += frameBytes) std::memcpy(out, in + at, frameBytes);
}

DWORD CStreamContext::QueueBuffer(WAVEHDR* header) {
    EnterCriticalSection(&lock_);
    if (!queue_.Enqueue(header)) {
        LeaveCriticalSection(&lock_);
        return MMSYSERR_INVALPARAM;
    }
    if (output_) {
        if (!paused_) {
            if (dmaRunning_)
                OnBufferComplete();  // top up what the hardware has played meanwhile
            else
                StartDma();
        }
    } else if (!paused_ && !dmaRunning_) {
        StartDma();
    }
    LeaveCriticalSection(&lock_);
    return MMSYSERR_NOERROR;
}

DWORD CStreamContext::Start() {
    EnterCriticalSection(&lock_);
    if (paused_) {
        if (!queue_.IsDrained()) StartDma();
        paused_ = FALSE;
    }
    LeaveCriticalSection(&lock_);
    return MMSYSERR_NOERROR;
}

DWORD CStreamContext::Stop() {
    EnterCriticalSection(&lock_);
    if (!paused_) {
        StopDma();
        paused_ = TRUE;
    }
    LeaveCriticalSection(&lock_);
    return MMSYSERR_NOERROR;
}

DWORD CStreamContext::Reset() {
    EnterCriticalSection(&lock_);
    StopDma();
    queue_.Flush();
    LeaveCriticalSection(&lock_);
    return MMSYSERR_NOERROR;
}

DWORD CStreamContext::GetPos(MMTIME* time) {
    EnterCriticalSection(&lock_);
    const DWORD bytes = queue_.GetBytesCompleted();
    switch (time->wType) {
        case TIME_MS:
            if (clientFormat_.nAvgBytesPerSec != 0 && playbackRate_ == kUnityPlaybackRate) {
                time->u.ms = static_cast<DWORD>(uint64_t{bytes} * 1000 / clientFormat_.nAvgBytesPerSec);
            } else {
                time->wType = TIME_BYTES;
                time->u.cb = bytes;
            }
            break;
        case TIME_SAMPLES:
            time->u.sample = clientFormat_.nBlockAlign ? bytes / clientFormat_.nBlockAlign : 0;
            break;
        case TIME_BYTES:
            time->u.cb = bytes;
            break;
        case TIME_SMPTE:
        case TIME_MIDI:
        case TIME_TICKS:
            time->wType = TIME_BYTES;
            time->u.cb = bytes;
            break;
        default:
            break;
    }
    LeaveCriticalSection(&lock_);
    return MMSYSERR_NOERROR;
}

DWORD CStreamContext::Close() {
    EnterCriticalSection(&lock_);
    const bool queued = !queue_.IsEmpty();
    LeaveCriticalSection(&lock_);
    if (queued) return WAVERR_STILLPLAYING;
    for (CHDWidget*& path : expansionPaths_)
        if (path) path->SetConverterStream(0);
    if (mainPath_) mainPath_->SetConverterStream(0);
    for (CHDWidget*& path : spdifCopyPaths_) {
        if (path) path->SetConverterStream(0);
        path = nullptr;
    }
    // Once this returns no completion is under way or can start.
    controller_->SetStreamCallback(slot_, nullptr, nullptr);
    Release();
    return MMSYSERR_NOERROR;
}

void CStreamContext::AddRef() { InterlockedIncrement(&references_); }

void CStreamContext::Release() {
    if (InterlockedDecrement(&references_) == 0) delete this;
}

void CStreamContext::StreamIstCallback(PVOID stream) {
    auto* self = static_cast<CStreamContext*>(stream);
    self->AddRef();
    EnterCriticalSection(&self->lock_);
    self->OnBufferComplete();
    LeaveCriticalSection(&self->lock_);
    self->Release();
}
