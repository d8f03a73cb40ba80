/*
 * Wraps one key under HKEY_LOCAL_MACHINE that is opened on demand: SetKeyPath comes first, then
 * reading, enumerating and deleting open the key through EnsureOpen, while SetValue may also
 * create it. They share key_, which is null while no key is held, and the destructor closes it.
 */
#include "utility/registry_key.h"

#include "platform/text.h"
#include "platform/windowing/windowing.h"

RegistryKey::RegistryKey() {
    wsprintfW(fileName_, u"wcereg");
    wsprintfW(tempPath_, u"\\Temp\\%s", fileName_);
    wsprintfW(copyPath_, u"\\Hard Disk\\%s", fileName_);
    keyPath_[0] = 0;
}

RegistryKey::~RegistryKey() { CloseKey(); }

// A key already open stays in use: a new path takes effect after CloseKey. A path that does not
// fit in 260 characters with its terminator answers 0.
int RegistryKey::SetKeyPath(const WCHAR* path) {
    if (!path) return 0;
    return StringCchCopyW(keyPath_, 260, path) == S_OK ? 1 : 0;
}

int RegistryKey::OpenKey() {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath_, 0, 0, &key_) == ERROR_SUCCESS) return 1;
    key_ = nullptr;
    return 0;
}

int RegistryKey::CreateKey() {
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath_, 0, u"", 0, KEY_ALL_ACCESS, nullptr, &key_, &disposition) ==
        ERROR_SUCCESS)
        return 1;
    key_ = nullptr;
    return 0;
}

bool RegistryKey::EnsureOpen() { return key_ || OpenKey(); }

int RegistryKey::QueryValue(const WCHAR* name, void* buffer, DWORD size) {
    if (!EnsureOpen()) return 0;
    // RegQueryValueExW overwrites the count it is given, so it gets a copy.
    DWORD cb = size;
    return RegQueryValueExW(key_, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &cb) == ERROR_SUCCESS ? 1 : 0;
}

int RegistryKey::SetValue(const WCHAR* name, const void* data, DWORD size, DWORD type) {
    if (!EnsureOpen() && !CreateKey()) return 0;
    return RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS ? 1 : 0;
}

int RegistryKey::EnumValueName(DWORD index, WCHAR* name, DWORD nameLength, DWORD* type) {
    if (!EnsureOpen()) return 0;
    DWORD cch = nameLength;
    return RegEnumValueW(key_, index, name, &cch, nullptr, type, nullptr, nullptr) == ERROR_SUCCESS ? 1 : 0;
}

int RegistryKey::DeleteValue(const WCHAR* name) {
    if (!EnsureOpen()) return 0;
    return RegDeleteValueW(key_, name) == ERROR_SUCCESS ? 1 : 0;
}

int RegistryKey::CloseKey() {
    if (!key_) return 0;
    const LONG closed = RegCloseKey(key_);
    key_ = nullptr;
    return closed == ERROR_SUCCESS ? 1 : 0;
}

void RegistryKey::FlushRegistry() {
    // FALSE lets the copy replace an image from an earlier flush.
    if (RegCopyFile(tempPath_)) CopyFileW(tempPath_, copyPath_, FALSE);
}
