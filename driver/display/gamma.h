// Gamma: the driver's one 256-entry ramp, loaded into the DAC's first palette
// (IGA1's), through which IGA1 sends its 16 and 32 bpp pixels, and kept in the
// registry across restarts under Drivers\Display\Tamber\Gamma as the REG_DWORD
// values "GammaValue0" ... "GammaValue255", each 0x00RRGGBB.
#pragma once

#include <array>

#include "platform/types.h"

constexpr DWORD GAMMA_ENTRIES = 256;
extern const WCHAR GammaRegistryKey[];  // u"Drivers\\Display\\Tamber\\Gamma"

// Entry i as 0x00RRGGBB. The identity ramp (entry i = {i, i, i}) until the
// registry or the escape gives another: an all-zero ramp would turn the
// screen black at 16 and 32 bpp.
extern std::array<DWORD, GAMMA_ENTRIES> GammaTable;
constexpr std::array<DWORD, GAMMA_ENTRIES> IdentityGammaRamp() {
    std::array<DWORD, GAMMA_ENTRIES> ramp{};
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) ramp[i] = i * 0x010101u;
    return ramp;
}

// Fills the table from the registry: an entry whose value is missing or not
// a 4-byte DWORD keeps what it holds; without the key nothing changes.
void ReadGammaRegistry();
// Writes every entry to the registry; the key is not created when missing.
void SaveGammaRegistry();
// CR33 bit 7 for the current depth, then the table into the first palette.
void LoadGammaLUT();

// GammaEscape: the first input DWORD is the request.
enum : DWORD {
    GammaQueryRequest = 0,    // out DWORD: 15 when gamma applies to the picture, else 0
    GammaGetRampRequest = 1,  // out DWORD[256]: the ramp
    GammaSetRampRequest = 2,  // in GammaRampRequest; no output
};
struct GammaRampRequest {
    DWORD request;  // GammaSetRampRequest
    DWORD flag;     // not interpreted
    DWORD ramp[GAMMA_ENTRIES];  // 0x00RRGGBB; ramp[0] 0xFFFFFFFF asks for the identity
};
static_assert(sizeof(GammaRampRequest) == 1032);
constexpr DWORD GAMMA_IDENTITY_REQUEST = 0xFFFFFFFF;
constexpr DWORD GAMMA_ADJUSTABLE = 15;

// 1 for a request done, -1 for an unknown request; a missing or short buffer
// is refused with -1 and last error 87.
int HandleGammaEscape(ULONG inSize, const void* in, ULONG outSize, void* out);
