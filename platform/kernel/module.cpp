// DLL loading: board module names map to shared libraries in a search path.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <set>

#include "platform/error.h"
#include "platform/kernel/debug_zones.h"
#include "platform/module.h"
#include "platform/text.h"

namespace {

// readlink does not terminate its result, so the string is built from the returned length.
// "/opt/app/bin/run" gives "/opt/app/bin", and a failed read falls back to the current folder.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

struct ModuleState {
    std::mutex lock;
    std::vector<std::string> searchPath;
    // Tells a search path deliberately set to empty from one that was not set, which uses the
    // default folders.
    bool searchPathSet = false;
    // Counts the LoadLibraryW calls not yet matched by FreeLibrary. Presence in this map is what
    // makes a module handle valid for the calls below.
    std::map<void*, unsigned> references;  // by dlopen handle
    std::set<void*> threadCallsDisabled;
};

ModuleState& Modules() {
    static ModuleState& state = *new ModuleState;
    return state;
}

// The caller holds m.lock. For a program in "/opt/app/bin" the default order is
// "/opt/app/bin/../lib", then "/opt/app/bin".
std::vector<std::string> SearchPathLocked(ModuleState& m) {
    if (m.searchPathSet) return m.searchPath;
    std::string folder = ProgramFolder();
    return {folder + "/../lib", folder};
}

// "\Windows\Orvasta.dll" -> "libOrvasta.so".
std::string LibraryFileName(const WCHAR* moduleName) {
    std::string name = platform::Narrow(moduleName);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // The name must be longer than the suffix, so ".dll" alone is not cut down to nothing.
    if (name.size() > 4) {
        // Lower-casing works on a copy: "Orvasta.DLL" loses its suffix too, but the rest keeps its
        // case for the file lookup.
        std::string suffix = name.substr(name.size() - 4);
        for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (suffix == ".dll") name.resize(name.size() - 4);
    }
    return name.empty() ? std::string() : "lib" + name + ".so";
}

}  // namespace

namespace platform {

void SetModuleSearchPath(std::vector<std::string> folders) {
    ModuleState& m = Modules();
    std::lock_guard<std::mutex> guard(m.lock);
    // The list replaces the default folders and does not add to them.
    m.searchPath = std::move(folders);
    m.searchPathSet = true;
}

std::vector<std::string> ModuleSearchPath() {
    ModuleState& m = Modules();
    std::lock_guard<std::mutex> guard(m.lock);
    return SearchPathLocked(m);
}

bool ThreadLibraryCallsDisabled(HMODULE module) {
    ModuleState& m = Modules();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.threadCallsDisabled.count(module) != 0;
}

std::string FindModuleFile(const WCHAR* moduleName) {
    if (moduleName == nullptr) return {};
    std::string file = LibraryFileName(moduleName);
    if (file.empty()) return {};
    // Works on a copy of the path, so the module lock is not held during the file checks. The
    // first folder with a readable file wins.
    for (const std::string& folder : ModuleSearchPath()) {
        std::string candidate = folder + "/" + file;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace platform

namespace {

// A library need not export DllMain. Callers treat a null entry as nothing to run.
DLLMAIN EntryOf(void* handle) { return reinterpret_cast<DLLMAIN>(dlsym(handle, "DllMain")); }

}  // namespace

// The module's entry runs outside the loader's lock, so that it may call the
// loader (DisableThreadLibraryCalls, or loading another module).
HMODULE LoadLibraryW(const WCHAR* lpLibFileName) {
    std::string file = platform::FindModuleFile(lpLibFileName);
    // RTLD_NOW makes unresolved symbols fail here and not at a later call, and RTLD_LOCAL keeps
    // the module's symbols out of the lookup for libraries loaded after it.
    void* handle = file.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleState& m = Modules();
    bool first;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // dlopen returns the same handle for a library already open, so the first load moves the
        // count from 0 to 1 and runs the entry, while a second moves it to 2 and does not.
        first = m.references[handle]++ == 0;
    }
    if (DLLMAIN entry = first ? EntryOf(handle) : nullptr; entry && !entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
        {
            std::lock_guard<std::mutex> guard(m.lock);
            // The entry may have called DisableThreadLibraryCalls before it refused to attach, so
            // that record goes along with the count.
            m.references.erase(handle);
            m.threadCallsDisabled.erase(handle);
        }
        dlclose(handle);
        platform::kernel::ForgetZonesOfUnloadedModules();
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return handle;
}

BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
    ModuleState& m = Modules();
    std::lock_guard<std::mutex> guard(m.lock);
    // LoadLibraryW counts the module before it runs the entry, which lets DllMain make this call
    // for its own handle.
    if (m.references.count(hLibModule) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m.threadCallsDisabled.insert(hLibModule);
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE hModule, const WCHAR* lpProcName) {
    {
        ModuleState& m = Modules();
        std::lock_guard<std::mutex> guard(m.lock);
        // Checked first so that dlsym is not given a handle this loader does not hold.
        if (m.references.count(hModule) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    void* symbol = lpProcName == nullptr ? nullptr : dlsym(hModule, platform::Narrow(lpProcName).c_str());
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    ModuleState& m = Modules();
    bool last;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        auto it = m.references.find(hLibModule);
        if (it == m.references.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The count is left alone for now, so the module's entry can still use its handle with the
        // loader during the detach.
        last = it->second == 1;
    }
    // The detach runs while the module is still counted as loaded.
    if (DLLMAIN entry = last ? EntryOf(hLibModule) : nullptr) entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // Looked up again because the lock was released for the entry, which may itself have
        // called the loader and changed the map.
        auto it = m.references.find(hLibModule);
        if (it != m.references.end() && --it->second == 0) {
            m.references.erase(it);
            m.threadCallsDisabled.erase(hLibModule);
        }
    }
    // Done on each release, not just the last, because each LoadLibraryW made its own dlopen call.
    dlclose(hLibModule);
    platform::kernel::ForgetZonesOfUnloadedModules();
    return TRUE;
}
