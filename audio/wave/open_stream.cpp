// Opening a waveform stream: the format checks, whether the device can take
// another stream, the hardware formats, the controller slot and its buffer,
// and the stream object.
#include <cstring>
#include <new>

#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"
#include "audio/controller/hd_controller.h"
#include "audio/driver_context.h"
#include "audio/wave/stream_context.h"

namespace {

using namespace path_slot;

constexpr DWORD kStereoExtendBufferSize = 16384;
// The bytes WAVEFORMATEXTENSIBLE adds to the base record: 2 for the sample union, 4 for the
// channel mask and 16 for the GUID.
constexpr WORD kExtensibleExtra = 22;
constexpr DWORD kHardwareRate44k1 = 1u << 1;  // the codec captures the 44.1 kHz family at 44100 Hz

bool IsRate(DWORD rate, std::initializer_list<DWORD> rates) {
    for (DWORD r : rates)
        if (rate == r) return true;
    return false;
}

// Reads past the base record, so the caller must have checked cbSize first.
bool IsPcmSubFormat(const WAVEFORMATEX& format) {
    const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
    return std::memcmp(&extensible.SubFormat, &KSDATAFORMAT_SUBTYPE_PCM, sizeof(GUID)) == 0;
}

}  // namespace

// Dereferences format unchecked, so the caller rules out null. Other codecs get one stereo 16-bit
// rule for both directions; on a Tamber codec capture is wider, since its analog inputs are
// converted, and playback may also be multichannel through the extensible tag.
BOOL CDriverContext::IsFormatSupported(BOOL isOutput, const WAVEFORMATEX* format) const {
    const WAVEFORMATEX& f = *format;
    if (!codec->IsTamberCodec())
        return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 2 && f.wBitsPerSample == 16 &&
               IsRate(f.nSamplesPerSec, {44100, 48000});
    if (!isOutput)
        return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
               (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
               IsRate(f.nSamplesPerSec, {8000, 11025, 22050, 44100, 48000});
    if (f.nChannels > codec->MaxOutputChannels() || !IsRate(f.nSamplesPerSec, {44100, 48000})) return FALSE;
    if (f.wFormatTag == WAVE_FORMAT_PCM) return f.nChannels == 2 && f.wBitsPerSample == 16;
    // The sub-format lies beyond the base record, so it is read only once
    // cbSize says the record holds it.
    return f.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
           (f.nChannels == 2 || f.nChannels == 4 || f.nChannels == 6 || f.nChannels == 8) &&
           (f.wBitsPerSample == 16 || f.wBitsPerSample == 24) && f.cbSize == kExtensibleExtra && IsPcmSubFormat(f);
}

// The first stream of a direction passes on the device count alone; a later one must also find its
// converter idle. Expansion has to be decided before this call, because it bars a second output.
BOOL CDriverContext::CheckStreamAvailable(BOOL isOutput, BOOL expansion, UINT deviceId) const {
    const DWORD open = isOutput ? openOutputs : openInputs;
    const DWORD devices = GetNumDevs(isOutput ? WODM_GETNUMDEVS : WIDM_GETNUMDEVS);
    if (open + 1 > devices) return FALSE;
    if (open == 0) return TRUE;
    // An expanded stream needs the codec to itself.
    if (isOutput && expansion) return FALSE;
    // Device ids run through the analog converters first and then S/PDIF: with 3 analog outputs,
    // id 2 is kDac0 + 2 and id 3 is kSpdifOut + 0.
    const DWORD analog = isOutput ? codec->AnalogOutputCount() : codec->AnalogInputCount();
    const unsigned slot = deviceId < analog ? (isOutput ? kDac0 : kAdc0) + deviceId
                                            : (isOutput ? kSpdifOut : kSpdifIn) + (deviceId - analog);
    CHDWidget* converter = slot < CHDCodec::kPathSlots ? codec->PathSlot(slot) : nullptr;
    DWORD tag = 0;
    // Stream tag 0 means that no stream is assigned to the converter; a failed read counts as
    // busy.
    return converter && converter->GetStreamTag(&tag) == 0 && tag == 0;
}

// Call with the openStreams lock held, since Add and the open counts depend on it and it is not
// taken here. Checks that need no hardware come first, then the controller slot, its buffer and
// the stream object, so each failure undoes only what has been acquired by then.
DWORD CDriverContext::OpenStream(UINT message, DWORD_PTR* out, const WAVEOPENDESC* desc, DWORD flags,
                                 UINT deviceId) {
    if (!desc || !desc->lpFormat) return MMSYSERR_INVALPARAM;
    const BOOL isOutput = message == WODM_OPEN;
    const WAVEFORMATEX& client = *desc->lpFormat;
    if (!IsFormatSupported(isOutput, &client)) return WAVERR_BADFORMAT;
    // The derived fields must agree with the basic ones: six channels of 24 bits need a block of
    // 18 bytes, and at 48000 Hz 864000 bytes per second.
    if (client.nBlockAlign != client.wBitsPerSample * client.nChannels / 8 ||
        client.nAvgBytesPerSec != client.nSamplesPerSec * client.nBlockAlign)
        return MMSYSERR_INVALPARAM;
    // A query ends here, before out is needed and before anything is reserved, so it does not tell
    // whether a device is free.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!out) return MMSYSERR_INVALPARAM;

    BOOL expansion = FALSE;
    // Reset on each open, so the larger size chosen for an earlier stream does not carry over.
    bufferSize = kDefaultBufferSize;
    const DWORD maxChannels = codec->MaxOutputChannels();
    if (isOutput && deviceId == 0 && maxChannels > 2) {
        if (client.nChannels > 2) {
            expansion = TRUE;
        } else if (client.nChannels == 2 && speakerFill) {
            // Speaker fill wins over stereo extend, so the larger buffer is used only when fill is
            // off.
            expansion = TRUE;
        } else if (stereoExtend) {
            expansion = TRUE;
            bufferSize = kStereoExtendBufferSize;
        }
    }
    if (!CheckStreamAvailable(isOutput, expansion, deviceId)) return MMSYSERR_ALLOCATED;

    // The base record only: what follows it is the client's.
    WAVEFORMATEX stream = client;
    stream.cbSize = 0;
    if (stream.wBitsPerSample == 24) {
        // 24-bit sources are carried as 16-bit.
        stream.wBitsPerSample = 16;
        // Six channels go from 18 bytes a frame to 12 here.
        stream.nBlockAlign = static_cast<WORD>(stream.nChannels * 2);
        stream.nAvgBytesPerSec = stream.nBlockAlign * stream.nSamplesPerSec;
    }
    WAVEFORMATEX capture = client;
    capture.cbSize = 0;
    if (codec->IsTamberCodec()) {
        capture.nChannels = 2;
        capture.wBitsPerSample = 16;
        capture.nBlockAlign = 4;
        DWORD rate = 48000;
        // With the 44.1 kHz bit set, 22050 is no multiple of 8000 but is one of 11025, so it is
        // captured at 44100, while 8000 gives 48000. Without the bit every client rate is captured
        // at 48000.
        if (codec->HardwareRateMask() & kHardwareRate44k1)
            rate = client.nSamplesPerSec % 8000 == 0    ? 48000
                   : client.nSamplesPerSec % 11025 == 0 ? 44100
                                                        : client.nSamplesPerSec;
        capture.nSamplesPerSec = rate;
        capture.nAvgBytesPerSec = rate * 4;
    }

    DWORD slot = 0;
    WORD formatWord = 0;
    if (const DWORD r = isOutput ? controller->OpenOutputStream(&stream, stereoExtend, &slot, &formatWord)
                                 : controller->OpenInputStream(&capture, &slot, &formatWord);
        r != 0)
        return r;
    if (stream.nBlockAlign != stream.nChannels * stream.wBitsPerSample / 8) {
        // The controller widened a stereo stream to eight channels; its frame
        // and byte rate follow, so the period and the delay are counted in
        // what the hardware moves.
        stream.nBlockAlign = static_cast<WORD>(stream.nChannels * stream.wBitsPerSample / 8);
        // A 16-bit stereo stream widened to eight channels goes from 4 to 16 bytes a frame, which
        // is 768000 bytes per second at 48000 Hz.
        stream.nAvgBytesPerSec = stream.nBlockAlign * stream.nSamplesPerSec;
    }

    // A multichannel expanded stream gets eight times the buffer, a stereo one does not. For
    // capture the client's rate decides, not the hardware's: 11025 gets one bufferSize and 22050
    // gets two.
    const DWORD size = isOutput ? bufferSize * (expansion && client.nChannels > 2 ? 8 : 1)
                                : (client.nSamplesPerSec > 11025 ? 2 * bufferSize : bufferSize);
    BYTE tag = 0;
    DWORD fifo = 0;
    // No object owns the slot yet, so this failure and the next must close it here.
    if (const DWORD r = controller->AllocateStreamBuffer(slot, size, &tag, &fifo); r != 0) {
        controller->CloseStream(slot);
        return r;
    }

    CStreamContext* object = isOutput ? static_cast<CStreamContext*>(new (std::nothrow) COutputStreamContext(this))
                                      : new (std::nothrow) CInputStreamContext(this);
    if (!object) {
        controller->CloseStream(slot);
        return MMSYSERR_NOMEM;
    }

    DWORD r;
    const DWORD analogInputs = codec->AnalogInputCount();
    if (isOutput) {
        r = object->Setup(controller, codec, slot, desc, &stream, tag, FALSE, expansion, deviceId);
    } else if (codec->IsTamberCodec() && deviceId < analogInputs) {
        r = object->Setup(controller, codec, slot, desc, &capture, tag, TRUE, FALSE, deviceId);
        // Follows Setup because it picks the conversion from the object's clientFormat_, which the
        // constructor was not given.
        if (r == 0) object->SetCodecModel(codec->CodecModelIndex());
    } else if (codec->IsTamberCodec()) {
        // S/PDIF input: the data is copied as it comes, whatever the client asked.
        r = object->Setup(controller, codec, slot, desc, &client, tag, FALSE, FALSE, deviceId);
    } else {
        // On these codecs capture still equals the client's format apart from cbSize, so no
        // conversion is needed.
        r = object->Setup(controller, codec, slot, desc, &capture, tag, FALSE, FALSE, 0);
    }
    // Add runs only after a successful Setup. From here Release is the one way to clean up; a
    // CloseStream as well would give the slot back twice.
    if (r != 0 || !openStreams.Add(object)) {
        object->Release();  // the destructor releases the slot
        return r != 0 ? r : MMSYSERR_ALLOCATED;
    }
    *out = reinterpret_cast<DWORD_PTR>(object);
    // Counted only once the stream is in the table, so a failed open leaves the counts as they
    // were.
    if (isOutput)
        ++openOutputs;
    else
        ++openInputs;
    return MMSYSERR_NOERROR;
}
