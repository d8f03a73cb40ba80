// The private requests of a control panel: the front headphone source, the
// S/PDIF switches and copy flags, microphone boost, and the render band
// filters and delay. Each request names the buffer it reads or fills; a
// missing or shorter buffer fails the request before anything is read,
// written or changed.
#include <cstring>

#include "audio/codec/hd_codec.h"
#include "audio/driver_context.h"

namespace {

enum PrivateCode : DWORD {
    kSetFrontHpSelect = 0x26201C,
    kGetFrontHpSelect = 0x262020,
    kGetHpPinConnectionCount = 0x262024,
    kGetSpdifOutState = 0x262028,
    kSetSpdifOutState = 0x26202C,
    kGetSpdifInState = 0x262030,
    kSetSpdifInState = 0x262034,
    kGetCopyToSpdifOut = 0x262038,
    kSetCopyToSpdifOut = 0x26203C,
    kGetInputBoost = 0x262044,
    kSetInputBoost = 0x262048,
    kGetBandSwitch = 0x26204C,
    kSetBandSwitch = 0x262050,
    kGetBands = 0x262054,
    kSetBands = 0x262058,
    kSetDelay = 0x26205C,
    kGetDelay = 0x262060,
    kSetDelaySwitch = 0x262064,
    kGetDelaySwitch = 0x262068,
};

constexpr DWORD kBoostRecordBytes = 16;
// What a successful request reports as returned, whatever it filled.
constexpr DWORD kBytesReturned = 4;

DWORD DwordAt(const BYTE* buffer, unsigned index) {
    DWORD value;
    std::memcpy(&value, buffer + index * sizeof(DWORD), sizeof value);
    return value;
}

void PutDword(BYTE* buffer, unsigned index, DWORD value) {
    std::memcpy(buffer + index * sizeof(DWORD), &value, sizeof value);
}

// The input and output payload sizes of a request; 0 for none.
struct Payload {
    DWORD in;
    DWORD out;
};

Payload PayloadOf(DWORD code) {
    switch (code) {
    case kSetFrontHpSelect: return {4, 0};
    case kGetFrontHpSelect: return {0, 4};
    case kGetHpPinConnectionCount: return {0, 4};
    case kGetSpdifOutState: return {0, 8};
    case kSetSpdifOutState: return {8, 0};
    case kGetSpdifInState: return {0, 4};
    case kSetSpdifInState: return {4, 0};
    case kGetCopyToSpdifOut: return {0, 12};
    case kSetCopyToSpdifOut: return {12, 0};
    case kGetInputBoost: return {0, kBoostRecordBytes};
    case kSetInputBoost: return {kBoostRecordBytes, 0};
    case kGetBandSwitch: return {0, 4};
    case kSetBandSwitch: return {4, 0};
    case kGetBands: return {0, sizeof(BandParameterBlock)};
    case kSetBands: return {sizeof(BandParameterBlock), 0};
    case kSetDelay: return {4, 0};
    case kGetDelay: return {0, 4};
    case kSetDelaySwitch: return {4, 0};
    case kGetDelaySwitch: return {0, 4};
    default: return {0, 0};
    }
}

}  // namespace

BOOL CDriverContext::PrivateIoControl(DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize,
                                      PDWORD bytesReturned) {
    if (!codec->IsTamberCodec()) return FALSE;
    const Payload payload = PayloadOf(code);
    if (payload.in && (!in || inSize < payload.in)) return FALSE;
    if (payload.out && (!out || outSize < payload.out)) return FALSE;
    // The S/PDIF requests name an output; one the codec lacks is refused
    // before the codec is asked.
    auto spdifOutputExists = [&](const BYTE* buffer) { return DwordAt(buffer, 0) < codec->SpdifOutputCount(); };

    switch (code) {
    case kSetFrontHpSelect:
        if (inSize != sizeof(DWORD)) return FALSE;
        if (codec->SetFrontHPSelect(DwordAt(in, 0) == 1 ? 1 : 0) != 0) return FALSE;
        // The mixer's headphone volume follows the DAC the headphone runs on.
        return RefreshFrontHPVolumeControl() ? TRUE : FALSE;
    case kGetFrontHpSelect: {
        BYTE selection = 0;
        if (codec->GetFrontHPSelect(&selection) != 0) return FALSE;
        PutDword(out, 0, selection);
        break;
    }
    case kGetHpPinConnectionCount:
        PutDword(out, 0, hpPinConnectionCount);
        break;
    case kGetSpdifOutState: {
        if (!spdifOutputExists(out)) return FALSE;
        DWORD enabled = 0;
        if (codec->GetSpdifOutState(&enabled, DwordAt(out, 0)) != 0) return FALSE;
        PutDword(out, 1, enabled ? 1 : 0);
        break;
    }
    case kSetSpdifOutState:
        if (!spdifOutputExists(in)) return FALSE;
        if (codec->EnableSpdifOut(DwordAt(in, 1), DwordAt(in, 0)) != 0) return FALSE;
        break;
    case kGetSpdifInState: {
        DWORD enabled = 0;
        if (codec->GetSpdifInState(&enabled, 0) != 0) return FALSE;
        PutDword(out, 0, enabled);
        break;
    }
    case kSetSpdifInState:
        if (codec->EnableSpdifIn(DwordAt(in, 0), 0) != 0) return FALSE;
        break;
    case kGetCopyToSpdifOut:
        if (!spdifOutputExists(out)) return FALSE;
        PutDword(out, 2, codec->CopyToSpdifOut(DwordAt(out, 0)));
        break;
    case kSetCopyToSpdifOut:
        if (!spdifOutputExists(in)) return FALSE;
        // The flag is taken even when the device key cannot keep it.
        codec->SaveCopyToSpdifOut(DwordAt(in, 2), DwordAt(in, 0));
        break;
    case kGetInputBoost:
        if (codec->GetInputBoost(out) != 0) return FALSE;
        break;
    case kSetInputBoost:
        if (codec->SetInputBoost(in) != 0) return FALSE;
        break;
    case kGetBandSwitch:
    case kGetDelay:
    case kGetDelaySwitch:
    case kGetBands: {
        const RenderSettings settings = ReadRenderSettings();
        if (code == kGetBands)
            std::memcpy(out, &settings.bands, sizeof settings.bands);
        else
            PutDword(out, 0, code == kGetBandSwitch ? settings.bandSwitch
                             : code == kGetDelay    ? settings.delayMs
                                                    : settings.delaySwitch);
        break;
    }
    case kSetBandSwitch:
    case kSetDelay:
    case kSetDelaySwitch:
    case kSetBands: {
        // Written whole under the lock: a transfer running now reads all
        // of the old values or all of the new.
        BandParameterBlock block;
        if (code == kSetBands) std::memcpy(&block, in, sizeof block);
        EnterCriticalSection(&renderLock);
        switch (code) {
        case kSetBands: bands = block; break;
        case kSetBandSwitch: bandSwitch = DwordAt(in, 0); break;
        case kSetDelay: delayMs = DwordAt(in, 0); break;
        default: delaySwitch = DwordAt(in, 0); break;
        }
        LeaveCriticalSection(&renderLock);
        break;
    }
    default:
        return FALSE;
    }
    if (bytesReturned) *bytesReturned = kBytesReturned;
    return TRUE;
}
