// Debug-zone registration and masks set by module name.
#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/debug.h"
#include "platform/kernel/debug_zones.h"
#include "platform/text.h"

namespace {

// Connects module names to the zone masks in the records those modules register. A mask set by
// name is written to the matching records at once and also remembered, so a module registering
// later receives it. Names are compared after folding, and one lock guards both the registrations
// and the remembered masks. Records are held by raw pointer, so those of an unloaded module have
// to be forgotten before the next access by name.
struct Registration {
    DBGPARAM* param;
    std::u16string key;  // the module name folded to lower case
    void* moduleBase;    // the loaded object holding the record; null if none
};

struct ZoneState {
    std::mutex lock;
    std::vector<Registration> registrations;
    std::map<std::u16string, ULONG> masks;  // by folded name: applies now and to later registrations
};

ZoneState& Zones() {
    static ZoneState& state = *new ZoneState;
    return state;
}

std::u16string FoldName(std::u16string_view name) {
    std::u16string key(name);
    for (WCHAR& c : key)
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
    return key;
}

void* ModuleBaseOf(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

}  // namespace

BOOL RegisterDbgZones(HMODULE, LPDBGPARAM lpdbgparam) {
    if (lpdbgparam == nullptr) return FALSE;
    // Reads at most 32 characters of the name, so a name that fills that length needs no
    // terminator.
    std::u16string key = FoldName(std::u16string_view(lpdbgparam->lpszName, wcsnlen(lpdbgparam->lpszName, 32)));
    ZoneState& z = Zones();
    std::lock_guard<std::mutex> guard(z.lock);
    auto mask = z.masks.find(key);
    // Applied before the duplicate check, so registering the same record again also picks up the
    // remembered mask.
    if (mask != z.masks.end()) lpdbgparam->ulZoneMask = mask->second;
    for (const Registration& r : z.registrations)
        if (r.param == lpdbgparam) return TRUE;
    z.registrations.push_back({lpdbgparam, key, ModuleBaseOf(lpdbgparam)});
    return TRUE;
}

namespace platform {

bool SetDebugZoneMask(std::u16string_view moduleName, ULONG mask) {
    std::u16string key = FoldName(moduleName);
    ZoneState& z = Zones();
    std::lock_guard<std::mutex> guard(z.lock);
    // Remembered even when nothing matches; the false result then means only that no registered
    // record was changed.
    z.masks[key] = mask;
    bool applied = false;
    for (Registration& r : z.registrations) {
        if (r.key == key) {
            r.param->ulZoneMask = mask;
            applied = true;
        }
    }
    return applied;
}

bool SetDebugZoneMask(std::string_view moduleName, ULONG mask) { return SetDebugZoneMask(Widen(moduleName), mask); }

bool GetDebugZoneMask(std::u16string_view moduleName, ULONG* mask) {
    std::u16string key = FoldName(moduleName);
    ZoneState& z = Zones();
    std::lock_guard<std::mutex> guard(z.lock);
    for (const Registration& r : z.registrations) {
        if (r.key == key) {
            // Reads the record itself, so a change the module made to its own mask is seen. A null
            // pointer makes this a plain test for registration.
            if (mask != nullptr) *mask = r.param->ulZoneMask;
            return true;
        }
    }
    return false;
}

void ResetDebugZones() {
    ZoneState& z = Zones();
    std::lock_guard<std::mutex> guard(z.lock);
    z.registrations.clear();
    z.masks.clear();
}

namespace kernel {

void ForgetZonesOfUnloadedModules() {
    ZoneState& z = Zones();
    std::lock_guard<std::mutex> guard(z.lock);
    // The lookup uses only the record's address, never its contents, which may already be
    // unmapped. Records with no known module are kept, and remembered masks stay for a reload.
    std::erase_if(z.registrations, [](const Registration& r) {
        return r.moduleBase != nullptr && ModuleBaseOf(r.param) != r.moduleBase;
    });
}

}  // namespace kernel
}  // namespace platform
