// Resetting, seeding and inspecting the registry from tests and the board
// program, beside the platform's own calls (none of this enters the write log).
#include "platform/registry/encoding.h"
#include "platform/registry/store.h"

namespace platform {
namespace {

using registry::Key;
using registry::Store;
using registry::TheStore;

// Gives direct access to the registry store for setup and inspection, with key paths taken
// relative to HKEY_LOCAL_MACHINE. Functions that touch the store lock it for their whole run, and
// MachineKey relies on that. The typed setters and getters go through SetRegistryValue and
// GetRegistryValue and take no lock themselves, because the mutex cannot be locked twice by one
// thread.
constexpr int kMachine = 2;  // HKEY_LOCAL_MACHINE

// Null means a path with an empty name in it or, when create is false, a key that does not exist.
// An empty path gives the root.
std::shared_ptr<Key> MachineKey(Store& store, std::u16string_view path, bool create) {
    std::vector<std::u16string> names;
    if (!registry::SplitPath(path, &names)) return nullptr;
    return registry::Walk(store.roots[kMachine], names, create, nullptr);
}

}  // namespace

void ResetRegistry() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The old trees are marked before they are replaced, so a Key still held elsewhere shows as
    // deleted. nextHandle is not reset, which keeps old handle values from naming new keys.
    for (const auto& root : store.roots) registry::MarkDeleted(*root);
    store.roots = registry::EmptyRoots();
    store.handles.clear();
    store.writes.clear();
    store.flushes = 0;
    store.writeFault.clear();
}

void SetRegistryWriteFault(std::u16string_view key) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // Stored as the store keeps paths: no leading backslash.
    if (!key.empty() && key.front() == u'\\') key.remove_prefix(1);
    store.writeFault = std::u16string(key);
}

std::vector<RegistryWrite> RegistryWriteLog() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The copy is made before the guard releases the lock.
    return store.writes;
}

void ClearRegistryWriteLog() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.writes.clear();
}

unsigned RegistryFlushCount() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.flushes;
}

void SetRegistryValue(std::u16string_view key, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    std::shared_ptr<Key> k = MachineKey(store, key, true);
    // k is null here only for a malformed path, and then nothing is stored.
    if (k != nullptr) k->SetValue(name, type, std::move(data));
}

void SetRegistryDword(std::u16string_view key, std::u16string_view name, DWORD value) {
    SetRegistryValue(key, name, REG_DWORD,
                     {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                      static_cast<BYTE>(value >> 24)});
}

void SetRegistryString(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
    SetRegistryValue(key, name, REG_SZ, registry::StringBytes(value));
}

bool RegistryKeyExists(std::u16string_view key) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    return MachineKey(store, key, false) != nullptr;
}

std::optional<std::pair<DWORD, std::vector<BYTE>>> GetRegistryValue(std::u16string_view key, std::u16string_view name) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    std::shared_ptr<Key> k = MachineKey(store, key, false);
    registry::Value* v = k == nullptr ? nullptr : k->FindValue(name);
    if (v == nullptr) return std::nullopt;
    // Type and data are copied under the lock, since v points into the key's own list and a later
    // change could move it.
    return std::make_pair(v->type, v->data);
}

std::optional<DWORD> GetRegistryDword(std::u16string_view key, std::u16string_view name) {
    auto v = GetRegistryValue(key, name);
    if (!v || v->first != REG_DWORD || v->second.size() != 4) return std::nullopt;
    const std::vector<BYTE>& b = v->second;
    // The top byte is widened before its shift, because a set bit 31 would not fit an int.
    return static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
}

std::optional<std::u16string> GetRegistryString(std::u16string_view key, std::u16string_view name) {
    auto v = GetRegistryValue(key, name);
    if (!v || (v->first != REG_SZ && v->first != REG_EXPAND_SZ)) return std::nullopt;
    std::u16string text = registry::UnitsOf(v->second);
    // Cuts at the first zero unit; without one, find gives npos and the whole text is returned.
    // REG_EXPAND_SZ text comes back unexpanded.
    return text.substr(0, text.find(u'\0'));
}

}  // namespace platform
