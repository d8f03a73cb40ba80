#include "audio/driver_version.h"

#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr WCHAR kTemplateKey[] = u"Drivers\\BuiltIn\\PCI\\Template\\Sonoria";
constexpr WCHAR kStatusKey[] = u"System\\TamberCEPC\\Drivers\\Sonoria";
constexpr WCHAR kDriverVersion[] = u"1.2";
// The compiler's stamps as wide text: the macro must expand before the prefix joins it.
#define SONORIA_WIDE_(text) u##text
#define SONORIA_WIDE(text) SONORIA_WIDE_(text)
constexpr WCHAR kBuildDate[] = SONORIA_WIDE(__DATE__);  // "May  8 2013"
constexpr WCHAR kBuildTime[] = SONORIA_WIDE(__TIME__);  // "12:45:44"
#undef SONORIA_WIDE
#undef SONORIA_WIDE_
constexpr DWORD kTextChars = 256;

// The version text a packager left in the template key; empty when there is none.
void ReadRegistryVersion(WCHAR (&text)[kTextChars]) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTemplateKey, 0, 0, &key) != ERROR_SUCCESS) return;
    // At most 256 bytes into the 512-byte buffer: the text stays terminated.
    DWORD size = 256;
    if (RegQueryValueEx(key, u"RegVer", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size) != ERROR_SUCCESS)
        text[0] = 0;
    RegCloseKey(key);
}

// A REG_SZ written as the whole zero-filled buffer.
void SetTextValue(HKEY key, LPCWSTR name, const WCHAR (&text)[kTextChars]) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
}

}  // namespace

void LogDriverVersion() {
    RETAILMSG(1, (u"[ZEV HD Audio driver] Driver version: %s, %s, %s", kDriverVersion, kBuildDate, kBuildTime));

    WCHAR registryVersion[kTextChars] = {};
    ReadRegistryVersion(registryVersion);
    RETAILMSG(1, (u"[ZEV HD Audio driver] Registry version: %s \n", registryVersion));

    HKEY key;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kStatusKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    WCHAR version[kTextChars] = {};
    StringCchPrintfW(version, kTextChars, u"0.01, %s, %s", kBuildDate, kBuildTime);
    SetTextValue(key, u"VERSION", version);
    SetTextValue(key, u"REGVER", registryVersion);
    RegCloseKey(key);
}

void WriteFailLog() {
    HKEY key;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kStatusKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    static constexpr WCHAR kFailLog[] = u"Driver Load Fail";
    RegSetValueEx(key, u"FailLog", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFailLog), sizeof kFailLog);
    RegCloseKey(key);
}
