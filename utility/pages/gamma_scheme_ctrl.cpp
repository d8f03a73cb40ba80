// The gamma page's schemes: gamma scheme strings, ramps sent with flag 0,
// and "Save as..." storing the settings last applied.
#include "platform/text.h"
#include "utility/pages/scheme_ctrl.h"

void GammaSchemeCtrl::StartUp() {
    SetKeyPaths();
    Load();
    FillList();
    // Copied last, so a name set by the steps above counts as applied.
    StringCchCopyW(Settings()->appliedName, 256, Settings()->editedName);
}

std::u16string GammaSchemeCtrl::DefaultSchemeString() { return FormatGammaScheme(DefaultGammaSettings()); }

// This leaves the old ramps in place; DeriveFromEdited has to run before SendEdited, or the
// previous scheme's ramps would go out.
void GammaSchemeCtrl::ParseIntoEdited(const WCHAR* text) { ParseGammaScheme(text, &Settings()->edited); }

void GammaSchemeCtrl::DeriveFromEdited() { ComputeGammaRamp(&Settings()->edited); }

void GammaSchemeCtrl::SendEdited() {
    const GammaSettings& e = Settings()->edited;
    if (client) client->SetGammaRamp(e.ramp[0], e.ramp[1], e.ramp[2], 0);
}

void GammaSchemeCtrl::EditDefaults() {
    GammaState* g = Settings();
    g->edited = DefaultGammaSettings();
    // The defaults bring picture 0 with them; putting back the current picture lets a reset change
    // the factors without switching what is displayed.
    g->edited.picture = g->picture;
    ComputeGammaRamp(&g->edited);
    SendEdited();
}

std::u16string GammaSchemeCtrl::NewSchemeString(const WCHAR* name) {
    StringCchCopyW(Settings()->editedName, 256, name);
    return FormatGammaScheme(Settings()->applied);
}
