// Loading DLLs by name.
//
// A module name such as u"Orvasta.dll", u"Orvasta" or u"\\Windows\\Orvasta.dll"
// stands for the shared library libOrvasta.so: the folder part and a ".dll"
// suffix (any case) are dropped. The library is looked up in the module search
// path, in order; by default the running program's folder's ../lib and the
// program's own folder.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Returns null with last error ERROR_MOD_NOT_FOUND when no folder holds the
// library or it does not load. Loading a module again returns the same handle
// and counts a reference.
HMODULE LoadLibraryW(const WCHAR* lpLibFileName);
inline HMODULE LoadLibrary(const WCHAR* lpLibFileName) { return LoadLibraryW(lpLibFileName); }

// Looks up an export by its (ASCII) name; null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddressW(HMODULE hModule, const WCHAR* lpProcName);
inline FARPROC GetProcAddress(HMODULE hModule, const WCHAR* lpProcName) { return GetProcAddressW(hModule, lpProcName); }

// Drops one reference; the module unloads with the last. Debug-zone
// registrations that lived in an unloaded module are forgotten.
BOOL FreeLibrary(HMODULE hLibModule);

// A module's entry: when it exports DllMain (unmangled), the loader calls it
// with DLL_PROCESS_ATTACH on the first load (a FALSE answer fails the load,
// ERROR_DLL_INIT_FAILED, and the module is unloaded again) and with
// DLL_PROCESS_DETACH before the last unload. Threads are not announced.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;
using DLLMAIN = BOOL (*)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Accepted and recorded for a loaded module; FALSE for an unknown one.
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

namespace platform {

void SetModuleSearchPath(std::vector<std::string> folders);
std::vector<std::string> ModuleSearchPath();
// The host file a module name maps to in the search path; empty when none.
std::string FindModuleFile(const WCHAR* moduleName);
// Whether the loaded module asked for DisableThreadLibraryCalls.
bool ThreadLibraryCallsDisabled(HMODULE module);

}  // namespace platform
