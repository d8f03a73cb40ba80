// What reaches the driver through WAV_IOControl: waveform and mixer message
// frames, the probe code and the private requests.
#include "audio/driver_context.h"

#include "platform/error.h"

namespace {

// ERROR_BAD_FORMAT: the frame or the answer buffer does not fit.
constexpr DWORD kBadFrame = 11;

bool IsPrivateRequest(DWORD code) {
    return code >= kPrivateIoctlFirst && code <= kPrivateIoctlLast && (code - kPrivateIoctlFirst) % 4 == 0 &&
           code != kPrivateIoctlUnused;
}

}  // namespace

BOOL CDriverContext::IoControl(DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD bytesReturned) {
    if (code == IOCTL_WAV_MESSAGE || code == IOCTL_MIX_MESSAGE) {
        // The frame carries pointers in pointer-sized fields on this host, so
        // the size a caller must give is the host frame's, not five DWORDs.
        if (!in || inSize < sizeof(MMDRV_MESSAGE_PARAMS) || !out || outSize < sizeof(DWORD)) {
            SetLastError(kBadFrame);
            return FALSE;
        }
        auto* frame = reinterpret_cast<PMMDRV_MESSAGE_PARAMS>(in);
        const DWORD result = code == IOCTL_WAV_MESSAGE ? WaveMessage(frame) : MixerMessage(frame);
        *reinterpret_cast<DWORD*>(out) = result;
        if (bytesReturned) *bytesReturned = sizeof(DWORD);
        return TRUE;
    }
    if (code == IOCTL_SONORIA_PROBE) {
        // An answer buffer too small for the DWORD counts as none.
        if (!out || outSize < sizeof(DWORD)) return FALSE;
        *reinterpret_cast<DWORD*>(out) = kProbeAnswer;
        if (!bytesReturned) return FALSE;
        *bytesReturned = sizeof(DWORD);
        return TRUE;
    }
    if (IsPrivateRequest(code)) return PrivateIoControl(code, in, inSize, out, outSize, bytesReturned);
    return FALSE;
}
