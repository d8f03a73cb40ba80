// The gamma page's schemes: gamma scheme strings, ramps sent with flag 0,
// and "Save as..." storing the settings last applied.
#include <new>

#include "platform/text.h"
#include "utility/pages/scheme_ctrl.h"

GammaSchemeCtrl::GammaSchemeCtrl() : client(new (std::nothrow) GammaEscapeClient) {}

GammaSchemeCtrl::~GammaSchemeCtrl() { delete client; }

void GammaSchemeCtrl::StartUp() {
    SetKeyPaths();
    Load();
    FillList();
    StringCchCopyW(Gamma()->appliedName, 256, Gamma()->editedName);
}

std::u16string GammaSchemeCtrl::DefaultSchemeString() { return FormatGammaScheme(DefaultGammaSettings()); }

void GammaSchemeCtrl::ParseIntoEdited(const WCHAR* text) { ParseGammaScheme(text, &Gamma()->edited); }

void GammaSchemeCtrl::DeriveFromEdited() { ComputeGammaRamp(&Gamma()->edited); }

void GammaSchemeCtrl::SendEdited() {
    const GammaSettings& e = Gamma()->edited;
    if (client) client->SetGammaRamp(e.ramp[0], e.ramp[1], e.ramp[2], 0);
}

void GammaSchemeCtrl::EditDefaults() {
    GammaState* g = Gamma();
    g->edited = DefaultGammaSettings();
    g->edited.picture = g->picture;
    ComputeGammaRamp(&g->edited);
    SendEdited();
}

std::u16string GammaSchemeCtrl::NewSchemeString(const WCHAR* name) {
    StringCchCopyW(Gamma()->editedName, 256, name);
    return FormatGammaScheme(Gamma()->applied);
}
