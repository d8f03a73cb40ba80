// The registry: an in-memory tree under the predefined roots, chiefly
// HKEY_LOCAL_MACHINE, with the .reg text format board makers ship and a binary
// registry image file.
//
// Key paths use backslashes and are case-blind (names keep the case they were
// created with); one leading backslash is ignored. Values keep their type and
// the exact bytes written. Subkeys and values enumerate in creation order. The
// store is safe to use from any thread. Results are ERROR_* codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/types.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights are accepted and not enforced. A null or empty subkey opens
// a new handle to hKey itself. A missing key gives ERROR_FILE_NOT_FOUND;
// a handle whose key was deleted gives ERROR_KEY_DELETED; an unknown handle
// ERROR_INVALID_HANDLE.
LONG RegOpenKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Creates every missing key along the path.
LONG RegCreateKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD Reserved, const WCHAR* lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
// lpType gets the type when the value exists. Null lpData with lpcbData gives
// the size. A buffer too small gives ERROR_MORE_DATA with the size needed in
// *lpcbData and the buffer untouched. Non-null lpData needs lpcbData. A null or
// empty name is the key's default value.
LONG RegQueryValueExW(HKEY hKey, const WCHAR* lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
// Stores the cbData bytes as given (a null lpData needs cbData 0) and appends
// the write to the write log.
LONG RegSetValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegDeleteValueW(HKEY hKey, const WCHAR* lpValueName);
// Deletes the key and everything below it.
LONG RegDeleteKeyW(HKEY hKey, const WCHAR* lpSubKey);
// *lpcName: the buffer's size in characters on entry, the name's length
// (terminator not counted) on return; ERROR_MORE_DATA when it does not fit,
// ERROR_NO_MORE_ITEMS past the last subkey. The class is always empty.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, WCHAR* lpName, LPDWORD lpcName, LPDWORD lpReserved, WCHAR* lpClass,
                   LPDWORD lpcClass, PFILETIME lpftLastWriteTime);
// Name as for RegEnumKeyExW; data as for RegQueryValueExW.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, WCHAR* lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegCloseKey(HKEY hKey);
// Nothing to write back in memory; counted (platform::RegistryFlushCount).
LONG RegFlushKey(HKEY hKey);

inline LONG RegOpenKeyEx(HKEY hKey, const WCHAR* lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    return RegOpenKeyExW(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}
inline LONG RegCreateKeyEx(HKEY hKey, const WCHAR* lpSubKey, DWORD Reserved, const WCHAR* lpClass, DWORD dwOptions,
                           REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                           LPDWORD lpdwDisposition) {
    return RegCreateKeyExW(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                           lpdwDisposition);
}
inline LONG RegQueryValueEx(HKEY hKey, const WCHAR* lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                            LPDWORD lpcbData) {
    return RegQueryValueExW(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}
inline LONG RegSetValueEx(HKEY hKey, const WCHAR* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                          DWORD cbData) {
    return RegSetValueExW(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}
inline LONG RegDeleteValue(HKEY hKey, const WCHAR* lpValueName) { return RegDeleteValueW(hKey, lpValueName); }
inline LONG RegDeleteKey(HKEY hKey, const WCHAR* lpSubKey) { return RegDeleteKeyW(hKey, lpSubKey); }
inline LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, WCHAR* lpName, LPDWORD lpcName, LPDWORD lpReserved, WCHAR* lpClass,
                         LPDWORD lpcClass, PFILETIME lpftLastWriteTime) {
    return RegEnumKeyExW(hKey, dwIndex, lpName, lpcName, lpReserved, lpClass, lpcClass, lpftLastWriteTime);
}
inline LONG RegEnumValue(HKEY hKey, DWORD dwIndex, WCHAR* lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return RegEnumValueW(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}

namespace platform {

// Empties every root, forgets every open handle (they become invalid), the
// write log and the flush count.
void ResetRegistry();

// The .reg text format (UTF-8, or UTF-16LE with its byte-order mark):
//   optional first line "REGEDIT4" or "Windows Registry Editor Version 5.00"
//   [HKEY_LOCAL_MACHINE\Drivers\Display\Tamber]   key (created when missing)
//   [-HKEY_LOCAL_MACHINE\Some\Key]                deletes the key
//   "Name"=dword:00000001                         REG_DWORD (hex)
//   "Name"="text"                                 REG_SZ, escapes \\ and \"
//   "Name"=hex:01,02,03                           REG_BINARY
//   "Name"=hex(7):61,00,00,00,00,00               bytes of any type (2, 7, ...)
//   "Name"=multi_sz:"a","b"                       REG_MULTI_SZ
//   "Name"=-                                      deletes the value
//   @=...                                         the default value
//   ; comment, blank lines; a hex list continues on the next line after a
//   trailing backslash; a ';' comment may follow a value.
// The whole text is checked before anything changes: a malformed line fails
// with "<source>:<line>: <what>" in *error and leaves the registry as it was.
// Loading merges into what is there. Loads do not enter the write log.
// A file larger than kMaxRegFileBytes is refused unread.
constexpr size_t kMaxRegFileBytes = 16u << 20;
bool LoadRegFile(const std::string& path, std::string* error = nullptr);
bool LoadRegText(std::string_view text, const std::string& sourceName, std::string* error = nullptr);
// Writes every key and value so that loading the file into an empty registry
// gives back the same tree, types and bytes.
bool SaveRegFile(const std::string& path, std::string* error = nullptr);
std::string SaveRegText();

// The registry image: the whole registry in a binary file (magic, version,
// checksum). Loading replaces the whole registry; a file that is truncated,
// damaged or of another version fails with *error set and changes nothing.
// Keys open across a load become deleted keys.
bool SaveRegistryImage(const std::string& path, std::string* error = nullptr);
bool LoadRegistryImage(const std::string& path, std::string* error = nullptr);

// One RegSetValueExW that succeeded.
struct RegistryWrite {
    HKEY root;
    std::u16string key;   // path below the root, e.g. u"Drivers\\Display\\Tamber"
    std::u16string name;  // empty for the default value
    DWORD type;
    std::vector<BYTE> data;
};
std::vector<RegistryWrite> RegistryWriteLog();
// A fault for tests: while set, creating the key (or any below it) under
// HKEY_LOCAL_MACHINE and setting values in it fail with ERROR_ACCESS_DENIED
// and change nothing. An empty key clears the fault; ResetRegistry does too.
void SetRegistryWriteFault(std::u16string_view key);
void ClearRegistryWriteLog();
unsigned RegistryFlushCount();

// Seeding and inspection for tests and the board program, under
// HKEY_LOCAL_MACHINE (keys created as needed; these do not enter the write
// log). REG_SZ strings are stored with their terminator.
void SetRegistryDword(std::u16string_view key, std::u16string_view name, DWORD value);
void SetRegistryString(std::u16string_view key, std::u16string_view name, std::u16string_view value);
void SetRegistryValue(std::u16string_view key, std::u16string_view name, DWORD type, std::vector<BYTE> data);
bool RegistryKeyExists(std::u16string_view key);
// The value's type and bytes, if the value exists.
std::optional<std::pair<DWORD, std::vector<BYTE>>> GetRegistryValue(std::u16string_view key, std::u16string_view name);
// A REG_DWORD of 4 bytes, if there is one.
std::optional<DWORD> GetRegistryDword(std::u16string_view key, std::u16string_view name);
// A REG_SZ or REG_EXPAND_SZ up to its first terminator, if there is one.
std::optional<std::u16string> GetRegistryString(std::u16string_view key, std::u16string_view name);

}  // namespace platform
