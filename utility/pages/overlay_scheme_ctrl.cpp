// The overlay page's schemes: overlay scheme strings, colours sent in the
// driver's units, and "Save as..." storing the colour being edited.
#include "platform/text.h"
#include "utility/pages/scheme_ctrl.h"

// Defaults go in before Load because ParseOverlayScheme leaves unread fields as they were. The
// default value name must be set before it is copied to editedName.
void OverlaySchemeCtrl::StartUp() {
    SetKeyPaths();
    OverlayState* o = Settings();
    SetOverlayDefaults(&o->edited);
    o->driverColor = MapOverlayToDriver(o->edited);
    StringCchCopyW(o->editedName, 256, o->defaultValueName);
    Load();
    FillList();
}

std::u16string OverlaySchemeCtrl::DefaultSchemeString() {
    OverlayColor defaults{};
    SetOverlayDefaults(&defaults);
    return FormatOverlayScheme(&defaults);
}

void OverlaySchemeCtrl::ParseIntoEdited(const WCHAR* text) { ParseOverlayScheme(text, &Settings()->edited); }

void OverlaySchemeCtrl::DeriveFromEdited() { Settings()->driverColor = MapOverlayToDriver(Settings()->edited); }

// Sends driverColor, not edited, so DeriveFromEdited has to run after any change to the colour.
// The arguments start with brightness, unlike the struct, and a negative hue travels as its 32-bit
// pattern: -180 becomes 0xFFFFFF4C.
void OverlaySchemeCtrl::SendEdited() {
    const OverlayDriverColor& d = Settings()->driverColor;
    if (client)
        client->SetOverlayColor(static_cast<DWORD>(d.brightness), static_cast<DWORD>(d.contrast),
                                static_cast<DWORD>(d.hue), static_cast<DWORD>(d.saturation));
}

void OverlaySchemeCtrl::EditDefaults() {
    SetOverlayDefaults(&Settings()->edited);
    DeriveFromEdited();
    SendEdited();
}

std::u16string OverlaySchemeCtrl::NewSchemeString(const WCHAR* name) {
    // Formatting also resets out-of-range values in edited itself.
    std::u16string text = FormatOverlayScheme(&Settings()->edited);
    StringCchCopyW(Settings()->editedName, 256, name);
    return text;
}
