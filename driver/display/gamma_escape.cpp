// GammaEscape: the control utility's gamma page asks whether gamma shows on
// the picture, reads the ramp and sets a new one, which is loaded into the DAC
// at once and saved for the next mode sets.
#include <cstddef>

#include "driver/core/escape_buffer.h"
#include "driver/core/hw_globals.h"
#include "driver/display/display_lock.h"
#include "driver/display/gamma.h"
#include "driver/display/output_manager.h"

namespace {

// The ramp sits in IGA1's palette and acts on direct-colour pixels only: it
// shows when the mode is not 8 bpp and some active output is on IGA1.
bool GammaShows() {
    return ModeBpp != 8 && (ActiveDevices & IGA2Devices) != ActiveDevices;
}

void TakeRamp(const EscapeBuffer& in) {
    constexpr ULONG RAMP_FIRST_WORD = offsetof(GammaRampRequest, ramp) / sizeof(DWORD);
    if (in.Word(RAMP_FIRST_WORD) == GAMMA_IDENTITY_REQUEST) {
        GammaTable = IdentityGammaRamp();
        return;
    }
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) GammaTable[i] = in.Word(RAMP_FIRST_WORD + i) & 0x00FFFFFF;
}

}  // namespace

int HandleGammaEscape(ULONG inSize, const void* in, ULONG outSize, void* out) {
    const EscapeBuffer input(const_cast<void*>(in), inSize);
    EscapeBuffer output(out, outSize);
    if (!input.HoldsWords(1)) return RefuseEscape();
    // The DAC's palette selection and the table are shared with the mode set
    // and the power handler.
    DisplayEngineLock engineLock;
    switch (input.Word(0)) {
        case GammaQueryRequest:
            if (!output.HoldsWords(1)) return RefuseEscape();
            output.PutWord(0, GammaShows() ? GAMMA_ADJUSTABLE : 0);
            return 1;
        case GammaGetRampRequest:
            if (!output.HoldsWords(GAMMA_ENTRIES)) return RefuseEscape();
            for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) output.PutWord(i, GammaTable[i]);
            return 1;
        case GammaSetRampRequest:
            if (!input.Holds(sizeof(GammaRampRequest))) return RefuseEscape();
            TakeRamp(input);
            LoadGammaLUT();
            SaveGammaRegistry();
            return 1;
        default:
            return -1;
    }
}
