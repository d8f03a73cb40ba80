// The object behind one open waveform stream. It binds a controller stream
// slot and the codec converters of its device to the client's WAVEHDR
// queue, keeps the DMA buffer filled (playback) or emptied (capture) from
// the interrupt thread's completions, converts between the client's format
// and the hardware stream, and answers the transport and position messages.
//
// Streams are reference counted: the opener holds one reference, a
// completion under way holds another, and so does a message while it works
// on the stream; the last Release deletes the object.
#pragma once

#include "audio/wave/capture_conversion.h"
#include "audio/wave/delay_line.h"
#include "audio/wave/render_filters.h"
#include "audio/wave/wave_hdr_queue.h"
#include "platform/mmsystem.h"
#include "platform/threads.h"
#include "platform/types.h"

class CDriverContext;
class CHDCodec;
class CHDController;
class CHDWidget;

class CStreamContext {
public:
    static constexpr DWORD kUnityPlaybackRate = 0x10000;
    static constexpr unsigned kSpdifCopies = 2;
    static constexpr unsigned kExpansionPaths = 4;

    CStreamContext(CDriverContext* driver, BOOL output);
    virtual ~CStreamContext();
    CStreamContext(const CStreamContext&) = delete;
    CStreamContext& operator=(const CStreamContext&) = delete;

    // The four operations each direction fills.
    virtual void SetCodecModel(DWORD modelIndex) = 0;
    virtual void OnBufferComplete() = 0;
    virtual void Transfer(BYTE* address, DWORD length) = 0;
    virtual void Advance(DWORD /*bytes*/) {}

    // Binds the slot (its buffer, callback and programming) and the
    // converters. 0, or the failing step's result; before it the stream is
    // not shared, so nothing here locks.
    DWORD Setup(CHDController* controller, CHDCodec* codec, DWORD slot, const WAVEOPENDESC* desc,
                const WAVEFORMATEX* streamFormat, BYTE streamTag, BOOL captureConversion, BOOL expansion,
                DWORD deviceId);

    // The messages. Each holds the stream lock for its whole run.
    DWORD QueueBuffer(WAVEHDR* header);  // 11 when the header is already queued
    DWORD Start();
    DWORD Stop();
    DWORD Reset();
    DWORD GetPos(MMTIME* time);
    // 33 while headers are queued; otherwise unbinds converters and callback
    // and drops the opener's reference.
    DWORD Close();
    BOOL IsOutput() const { return output_; }

    void AddRef();
    void Release();

    // Registered with the controller slot; runs on the interrupt thread.
    static void StreamIstCallback(PVOID stream);

protected:
    void StartDma();
    void StopDma();
    // Bytes the hardware moved since the last call; a whole buffer (and the
    // fill jumping to the hardware position) when more than a period went by.
    DWORD GetAdvance();
    // Repeats each frame of a mono or stereo client format over eight channels.
    void ExpandChannels(BYTE* out, const BYTE* in, DWORD bytes) const;
    // The delay line's length for the driver's delay setting: whole frames
    // of the stream, at most one second of it.
    DWORD DelayBytes(DWORD delayMs) const;

    CHDController* controller_ = nullptr;
    DWORD slot_ = 0;
    BYTE* dmaBuffer_ = nullptr;
    DWORD dmaSize_ = 0;
    DWORD periodMs_ = 0;
    DWORD lastPosition_ = 0;
    DWORD lastTick_ = 0;
    DWORD dmaOffset_ = 0;
    LONG freeBytes_ = 0;
    BYTE silence_ = 0;
    DWORD playbackRate_ = kUnityPlaybackRate;
    CWaveHdrQueue queue_;
    BOOL dmaRunning_ = FALSE;
    BOOL paused_ = FALSE;
    WAVEFORMATEX streamFormat_{};
    WAVEFORMATEX clientFormat_{};
    CRITICAL_SECTION lock_;
    BOOL output_;
    volatile LONG references_ = 1;
    BOOL captureConversion_ = FALSE;
    CCaptureConversion conversion_;
    BYTE* conversionBuffer_ = nullptr;
    PHYSICAL_ADDRESS conversionPhysical_{};
    BOOL source24_ = FALSE;
    CHDWidget* mainPath_ = nullptr;
    CHDWidget* spdifCopyPaths_[kSpdifCopies] = {};
    BOOL expansion_ = FALSE;
    CHDWidget* expansionPaths_[kExpansionPaths] = {};
    CRenderFilters filters_;
    CDelayLine delayLine_;
    CDriverContext* driver_;
};

class COutputStreamContext : public CStreamContext {
public:
    explicit COutputStreamContext(CDriverContext* driver) : CStreamContext(driver, TRUE) {}
    void SetCodecModel(DWORD) override {}
    void OnBufferComplete() override;
    // `length` is in bytes of the DMA buffer.
    void Transfer(BYTE* address, DWORD length) override;
    void Advance(DWORD bytes) override;

private:
    // True when the controller carries a stereo client on eight channels.
    bool Widened() const { return streamFormat_.nChannels > clientFormat_.nChannels; }
    // Client bytes that a run of `dmaBytes` bytes of the DMA buffer carries.
    DWORD ClientBytesOf(DWORD dmaBytes) const;
    // Writes the whole frames of `clientBytes` client bytes into `dst` in the
    // stream's layout (24-bit to 16-bit, then eight channels when widened);
    // the DMA bytes written.
    DWORD Convert(BYTE* dst, const BYTE* src, DWORD clientBytes);
};

class CInputStreamContext : public CStreamContext {
public:
    explicit CInputStreamContext(CDriverContext* driver) : CStreamContext(driver, FALSE) { paused_ = TRUE; }
    void SetCodecModel(DWORD modelIndex) override;
    void OnBufferComplete() override;
    void Transfer(BYTE* address, DWORD length) override;
    void Advance(DWORD bytes) override;
};
