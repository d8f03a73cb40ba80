/*
 * Fills the shared gamma state with its starting values: view options, registry names and default
 * settings.
 */
#include "utility/pages/gamma_state.h"

#include "platform/text.h"
#include "utility/registry_key.h"

void InitGammaState(GammaState* state) {
    state->gridOn = 1;
    state->gridColumns = 8;
    state->gridRows = 8;
    state->levelPercent = 75;
    state->picture = 0;
    StringCchCopyW(state->gammaKeyPath, 256, kGammaKey);
    StringCchCopyW(state->schemesKeyPath, 256, kGammaSchemesKey);
    StringCchCopyW(state->selectionValueName, 256, u"UserSelSchemeName");
    StringCchCopyW(state->defaultValueName, 256, u"GammaDefault");
    state->edited = DefaultGammaSettings();
    // Copied after edited is filled, so both start equal; appliedName stays empty while editedName
    // already holds the default name.
    state->applied = state->edited;
    StringCchCopyW(state->editedName, 256, u"GammaDefault");
    state->appliedName[0] = 0;
}
