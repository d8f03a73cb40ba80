/*
 * Carries requests to the display driver through ExtEscape, opening a device context for each call
 * and deleting it afterwards. The gamma and overlay clients set their escape code and probe for
 * support once, in their constructors. After that each request is an array of DWORDs, led by a
 * request number, that passes through CallEscape and counts as done only on a result of 1.
 */
#include "utility/escape/escape_client.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/windowing/windowing.h"

int EscapeClient::CallEscape(int inSize, const void* input, int outSize, void* output) const {
    // A name starting with a backslash, such as \\.\DISPLAY1, is passed as the device; any other,
    // including the default, opens the whole display.
    HDC dc = deviceName_[0] == u'\\' ? CreateDCW(nullptr, deviceName_, nullptr, nullptr)
                                     : CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return 0;
    if (output && outSize > 0) std::memset(output, 0, static_cast<size_t>(outSize));
    const int result = ExtEscape(dc, static_cast<int>(escapeCode_), inSize, static_cast<LPCSTR>(input), outSize,
                                 static_cast<LPSTR>(output));
    DeleteDC(dc);
    // A negative result brings up no message here, but callers still see a failure because they
    // compare with 1.
    if (result == 0) MessageBoxW(nullptr, u"Fail to call ExtEscape", u"msg", MB_OK);
    return result;
}

bool EscapeClient::QueryEscapeSupport(DWORD code) const {
    HDC dc = deviceName_[0] == u'\\' ? CreateDCW(nullptr, deviceName_, nullptr, nullptr)
                                     : CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return false;
    // The code being asked about travels as the input data. Unlike CallEscape, this probe shows no
    // message when the answer is 0.
    const int result = ExtEscape(dc, static_cast<int>(QUERYESCSUPPORT), sizeof code,
                                 reinterpret_cast<LPCSTR>(&code), 0, nullptr);
    DeleteDC(dc);
    return result == 1;
}

GammaEscapeClient::GammaEscapeClient() {
    escapeCode_ = GammaEscape;
    supported_ = QueryEscapeSupport(GammaEscape) ? 1 : 0;
}

bool GammaEscapeClient::IsGammaUsable() const {
    const DWORD request = 0;
    DWORD answer = 0;
    // Two conditions: the call must succeed and the driver must answer non-zero.
    return CallEscape(sizeof request, &request, sizeof answer, &answer) == 1 && answer != 0;
}

bool GammaEscapeClient::SetGammaRamp(const WORD red[256], const WORD green[256], const WORD blue[256],
                                     DWORD flag) const {
    DWORD input[2 + 256];
    input[0] = 2;
    input[1] = flag;
    // Packs one entry per DWORD after the two leading words, 258 in all. Red 0x12, green 0x34 and
    // blue 0x56 give 0x123456; the high byte of each WORD is dropped.
    for (int i = 0; i < 256; ++i)
        input[2 + i] = static_cast<DWORD>(red[i] & 0xFF) << 16 | static_cast<DWORD>(green[i] & 0xFF) << 8 |
                       static_cast<DWORD>(blue[i] & 0xFF);
    return CallEscape(sizeof input, input, 0, nullptr) == 1;
}

OverlayEscapeClient::OverlayEscapeClient() {
    escapeCode_ = OverlayColorEscape;
    supported_ = QueryEscapeSupport(OverlayColorEscape) ? 1 : 0;
}

namespace {

// One request of a word or more with a DWORD answer.
bool AskWord(const EscapeClient& client, std::initializer_list<DWORD> words, DWORD* answer) {
    // At most eight words fit and the loop does not count them. The callers here pass one, so 4
    // bytes are sent.
    DWORD input[8] = {};
    size_t n = 0;
    for (DWORD w : words) input[n++] = w;
    // The reply goes to a local first, so the caller's variable is unchanged on failure.
    DWORD out = 0;
    if (client.CallEscape(static_cast<int>(n * sizeof(DWORD)), input, sizeof out, &out) != 1) return false;
    *answer = out;
    return true;
}

}  // namespace

bool OverlayEscapeClient::IsOverlayColorUsable() const {
    DWORD answer = 0;
    return AskWord(*this, {0}, &answer) && answer != 0;
}

bool OverlayEscapeClient::IsYuvOverlayActive(DWORD* active) const { return AskWord(*this, {2}, active); }

bool OverlayEscapeClient::SetOverlayColor(DWORD brightness, DWORD contrast, DWORD hue, DWORD saturation) const {
    // A negative hue travels as its two's complement: -180 is sent as 0xFFFFFF4C.
    const DWORD input[6] = {4, 0, brightness, contrast, hue, saturation};
    return CallEscape(sizeof input, input, 0, nullptr) == 1;
}

bool OverlayEscapeClient::GetOverlayIga(DWORD* iga) const { return AskWord(*this, {7}, iga); }

bool OverlayEscapeClient::SetOverlayIga(DWORD iga) const {
    const DWORD input[2] = {8, iga};
    return CallEscape(sizeof input, input, 0, nullptr) == 1;
}
