// What the Gamma page shares with its scheme control, its gamma controls,
// the calibration painter and the full-screen dialog: the settings being
// edited and the ones last applied, their scheme names, and where the
// registry keeps them.
#pragma once

#include "utility/pages/gamma_settings.h"

struct GammaState {
    int32_t gridOn;        // the curves picture draws its grid
    int32_t gridColumns;
    int32_t gridRows;
    int32_t levelPercent;  // level of the "75%" calibration pictures
    int32_t picture;       // the picture shown; follows edited.picture
    WCHAR gammaKeyPath[256];
    WCHAR schemesKeyPath[256];
    WCHAR selectionValueName[256];  // the selected scheme's name, empty for none
    WCHAR defaultValueName[256];    // the applied settings; also the edited name with no scheme chosen
    GammaSettings applied;
    GammaSettings edited;
    WCHAR editedName[256];
    WCHAR appliedName[256];
};

// The initial values: grid on, 8 x 8, 75 %, picture 0, the GAMMA keys and
// value names, edited the default settings, editedName "GammaDefault".
void InitGammaState(GammaState* state);
