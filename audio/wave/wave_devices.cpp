// The wave device model: which devices exist (the codec's analog devices
// first, then its S/PDIF devices), what they are called and what they
// report.
#include <algorithm>
#include <cstring>

#include "audio/codec/hd_codec.h"
#include "audio/driver_context.h"

namespace {

constexpr const char16_t* kOutputNames[] = {u"Tamber ZEV HDA Rear Output", u"Tamber ZEV HDA Front Headphone"};
constexpr const char16_t* kSpdifOutputNames[] = {u"Tamber ZEV HDA S/PDIF Out", u"Tamber ZEV HDA S/PDIF Out2"};
constexpr const char16_t* kInputNames[] = {u"Tamber ZEV HDA Rear Input", u"Tamber ZEV HDA Front Microphone"};
constexpr const char16_t* kSpdifInputNames[] = {u"Tamber ZEV HDA S/PDIF Input"};

constexpr WORD kManufacturer = 1;
constexpr WORD kOutputProduct = 15;
constexpr WORD kInputProduct = 14;
constexpr MMVERSION kDriverVersion = 0x100;

template <size_t N>
const char16_t* NameAt(const char16_t* const (&names)[N], DWORD index) {
    return index < N ? names[index] : u"";
}

void CopyName(WCHAR (&to)[MAXPNAMELEN], const char16_t* from) {
    size_t n = 0;
    for (; from[n] && n + 1 < MAXPNAMELEN; ++n) to[n] = from[n];
    to[n] = 0;
}

// What an output's and an input's capability records have in common.
template <typename Caps>
Caps CapsRecord(WORD product, const char16_t* name, DWORD formats) {
    Caps record{};
    record.wMid = kManufacturer;
    record.wPid = product;
    record.vDriverVersion = kDriverVersion;
    CopyName(record.szPname, name);
    record.dwFormats = formats;
    record.wChannels = 2;
    return record;
}

// At most `size` bytes of the record reach the caller, so one that passes
// a shorter record gets as much as it holds.
template <typename Record>
void CopyOut(PVOID to, DWORD size, const Record& record) {
    std::memcpy(to, &record, std::min<size_t>(size, sizeof record));
}

}  // namespace

DWORD CDriverContext::GetNumDevs(UINT message) const {
    if (message == WODM_GETNUMDEVS) return codec->AnalogOutputCount() + codec->SpdifOutputCount();
    if (message == WIDM_GETNUMDEVS) return codec->AnalogInputCount() + codec->SpdifInputCount();
    return 0;
}

BOOL CDriverContext::CheckDeviceId(UINT message, UINT deviceId) const {
    if (message != WODM_OPEN && message != WIDM_OPEN) return TRUE;
    const bool output = message == WODM_OPEN;
    const DWORD analog = output ? codec->AnalogOutputCount() : codec->AnalogInputCount();
    const DWORD digital = output ? codec->SpdifOutputCount() : codec->SpdifInputCount();
    if (deviceId >= analog + digital) return FALSE;
    if (deviceId < analog) return TRUE;
    DWORD enabled = 0;
    const DWORD r = output ? codec->GetSpdifOutState(&enabled, deviceId - analog)
                           : codec->GetSpdifInState(&enabled, deviceId - analog);
    return r == 0 && enabled;
}

DWORD CDriverContext::GetDevCaps(UINT message, PVOID caps, DWORD size, UINT deviceId) const {
    if (!caps) return MMSYSERR_INVALPARAM;
    if (message == WODM_GETDEVCAPS) {
        const DWORD analog = codec->AnalogOutputCount();
        const char16_t* name =
            deviceId < analog ? NameAt(kOutputNames, deviceId) : NameAt(kSpdifOutputNames, deviceId - analog);
        auto record = CapsRecord<WAVEOUTCAPS>(kOutputProduct, name, codec->WaveOutFormats());
        record.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
        CopyOut(caps, size, record);
    } else {
        const DWORD analog = codec->AnalogInputCount();
        const char16_t* name =
            deviceId < analog ? NameAt(kInputNames, deviceId) : NameAt(kSpdifInputNames, deviceId - analog);
        CopyOut(caps, size, CapsRecord<WAVEINCAPS>(kInputProduct, name, codec->WaveInFormats()));
    }
    return MMSYSERR_NOERROR;
}

DWORD CDriverContext::GetExtDevCaps(PVOID caps, DWORD size) const {
    if (!caps) return MMSYSERR_INVALPARAM;
    const WAVEOUTEXTCAPS record{1, 1, 48000, 0, 0, 44100, 48000};
    CopyOut(caps, size, record);
    return MMSYSERR_NOERROR;
}
