/*
 * Starts the utility: registers its resources, finds out which escape protocol the display driver
 * speaks, settles a rotation still waiting for a restart, and opens the property sheet unless one
 * is already running. The order matters: the protocol version decides the device bits and request
 * numbers, and these must be loaded before GetRotation asks the driver. The early ways out return
 * 0, as does a normal end.
 */
#include "utility/startup.h"

#include <memory>
#include <new>

#include "platform/gdi/gdi.h"
#include "platform/text.h"
#include "platform/windowing/windowing.h"
#include "utility/escape/escape_client.h"
#include "utility/registry_key.h"
#include "utility/resources.h"
#include "utility/utility_app.h"

HINSTANCE AppInstance = nullptr;
DWORD UtilityEscapeSupported = 0;

namespace {

constexpr const WCHAR* kRestartQuestion[] = {
    u"You must restart your computer for the settings\n",
    u"changed last time to take effect. If you click \"Yes\"\n",
    u"to open Moncalo now, the changed settings\n",
    u"will be discarded and reset.\n\n",
    u"Do you want to continue?\n\n",
};

// A rotation chosen earlier that has not taken effect: the user may open the
// utility and give it up, or leave. False when the program is to end.
bool SettleRotation(DWORD orientation) {
    auto key = std::unique_ptr<RegistryKey>(new (std::nothrow) RegistryKey);
    if (!key) return false;
    key->SetKeyPath(kRotateKey);
    // QueryValue leaves this 0 when the value cannot be read, which then counts as orientation 0.
    DWORD status = 0;
    key->QueryValue(u"OrientationStatus", &status, sizeof status);
    if (status != orientation) {
        WCHAR text[512] = {};
        for (const WCHAR* line : kRestartQuestion) StringCchCatW(text, 512, line);
        if (MessageBoxW(nullptr, text, u"Warning!", MB_YESNO) != IDYES) {
            key->CloseKey();
            return false;
        }
        // Yes drops the waiting rotation: driver and registry both get the orientation the driver
        // reported, and the flush carries it into the registry image.
        TvAdjustClient.SetRotation(orientation);
        key->SetValue(u"OrientationStatus", &orientation, sizeof orientation, REG_DWORD);
        key->FlushRegistry();
    }
    key->CloseKey();
    return true;
}

// Portrait needs 384 x 512, landscape 512 x 384.
bool ResolutionHighEnough(DWORD orientation) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    DeleteDC(dc);
    const bool portrait = orientation == 1 || orientation == 3;
    // A 640 x 480 screen passes in landscape, but with orientation 1 it fails, as 480 is less than
    // 512.
    const int minWidth = portrait ? 384 : 512, minHeight = portrait ? 512 : 384;
    return width >= minWidth && height >= minHeight;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    AppInstance = instance;
    // What loading the module brings on the board: its templates and icon.
    RegisterUtilityResources(instance);

    const UtilityEscapeClient probe;
    UtilityEscapeSupported = probe.QueryEscapeSupport(UtilityEscape) ? 1 : 0;
    ProtocolVersion = probe.GetProtocolVersion();

    SetDeviceBits(ProtocolVersion);
    for (UtilityEscapeClient* client : {&InfoClient, &DeviceConfigClient, &TvAdjustClient, &TvStandardClient, &PanelClient})
        client->LoadRequestNumbers();

    DWORD orientation = 0, restartFlag = 0;
    // Without an answer the program carries on with orientation 0, which is treated as landscape.
    if (!TvAdjustClient.GetRotation(&orientation, &restartFlag)) orientation = 0;

    if (!SettleRotation(orientation)) return 0;

    if (!ResolutionHighEnough(orientation)) {
        MessageBoxW(nullptr, u"The resolution is too low to run Moncalo.", u"Warning!", MB_OK);
        return 0;
    }

    auto app = std::unique_ptr<UtilityApp>(new (std::nothrow) UtilityApp);
    if (!app) return 0;
    // The sheet's caption identifies a running instance, which is brought to the front instead of
    // opening a second sheet.
    if (HWND running = FindWindowW(nullptr, app->Caption())) {
        SetForegroundWindow(running);
        return 0;
    }
    if (app->RunPropertySheet(instance) == 0) MessageBoxW(nullptr, u"Can't Open Utility Sheet.", u"Failed", MB_OK);
    return 0;
}
