// The registry's key tree and its handle table.
#include "platform/registry/store.h"

namespace platform::registry {
namespace {

// Keeps the registry as one tree of shared Key objects per root, plus a table from handle values
// to keys. Each key holds its subkeys and values in lists in order of creation, and maps from
// folded names to list positions make lookup ignore case. SplitPath turns a path into names and
// Walk follows or creates them. These functions do not lock, so callers working on the store must
// hold store.lock.
WCHAR Fold(WCHAR c) {
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    // The accented Latin-1 capitals, for example 0xC4 to 0xE4. 0xD7 is the multiplication sign and
    // has no lower case. Letters outside these two ranges compare exactly.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 32);
    return c;
}

struct RootRow {
    uintptr_t handle;
    const char* name;
    const char* shortName;
};

// The row number is the root index used in Store::roots and Key::root, so the order must not
// change.
constexpr RootRow kRoots[kRootCount] = {
    {0x80000000u, "HKEY_CLASSES_ROOT", "HKCR"},
    {0x80000001u, "HKEY_CURRENT_USER", "HKCU"},
    {0x80000002u, "HKEY_LOCAL_MACHINE", "HKLM"},
    {0x80000003u, "HKEY_USERS", "HKU"},
};

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

namespace {
std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (WCHAR& c : folded) c = Fold(c);
    return folded;
}
}  // namespace

std::shared_ptr<Key> Key::FindSubkey(std::u16string_view subkeyName) const {
    auto it = subkeyAt_.find(FoldName(subkeyName));
    return it == subkeyAt_.end() ? nullptr : subkeys[it->second];
}

// The name must not be present yet: emplace would keep the old position, and the new key could not
// be found by name. Walk looks first.
void Key::AddSubkey(std::shared_ptr<Key> subkey) {
    subkeyAt_.emplace(FoldName(subkey->name), subkeys.size());
    subkeys.push_back(std::move(subkey));
}

std::shared_ptr<Key> Key::TakeSubkey(std::u16string_view subkeyName) {
    auto it = subkeyAt_.find(FoldName(subkeyName));
    if (it == subkeyAt_.end()) return nullptr;
    size_t at = it->second;
    std::shared_ptr<Key> taken = std::move(subkeys[at]);
    subkeys.erase(subkeys.begin() + static_cast<std::ptrdiff_t>(at));
    subkeyAt_.erase(it);
    // Erasing moved the later entries down by one. After taking position 1 of 0, 1, 2, the entry
    // at 2 must say 1.
    for (auto& [name, position] : subkeyAt_)
        if (position > at) --position;
    return taken;
}

// The pointer leads into the values list and holds only until a value is added or deleted.
Value* Key::FindValue(std::u16string_view valueName) {
    auto it = valueAt_.find(FoldName(valueName));
    return it == valueAt_.end() ? nullptr : &values[it->second];
}

void Key::SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data) {
    // emplace leaves an existing entry alone, so overwriting keeps the value's position and its
    // first spelling.
    auto [it, added] = valueAt_.emplace(FoldName(valueName), values.size());
    if (added) {
        values.push_back(Value{std::u16string(valueName), type, std::move(data)});
        return;
    }
    values[it->second].type = type;
    values[it->second].data = std::move(data);
}

bool Key::DeleteValue(std::u16string_view valueName) {
    auto it = valueAt_.find(FoldName(valueName));
    if (it == valueAt_.end()) return false;
    size_t at = it->second;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    valueAt_.erase(it);
    for (auto& [name, position] : valueAt_)
        if (position > at) --position;
    return true;
}

Store& TheStore() {
    static Store& store = []() -> Store& {
        Store& s = *new Store;  // outlives threads still using the registry at exit
        s.roots = EmptyRoots();
        return s;
    }();
    return store;
}

// Returns -1 for a handle that is not one of the predefined roots.
int RootIndex(HKEY key) {
    for (int i = 0; i < kRootCount; ++i)
        if (reinterpret_cast<uintptr_t>(key) == kRoots[i].handle) return i;
    return -1;
}

HKEY RootHandle(int index) { return reinterpret_cast<HKEY>(kRoots[index].handle); }

const char* RootName(int index) { return kRoots[index].name; }

int RootIndexByName(std::string_view name) {
    for (int i = 0; i < kRootCount; ++i)
        if (EqualAsciiNoCase(name, kRoots[i].name) || EqualAsciiNoCase(name, kRoots[i].shortName)) return i;
    return -1;
}

std::array<std::shared_ptr<Key>, kRootCount> EmptyRoots() {
    std::array<std::shared_ptr<Key>, kRootCount> roots;
    for (int i = 0; i < kRootCount; ++i) {
        roots[i] = std::make_shared<Key>();
        roots[i]->root = i;
    }
    return roots;
}

// Drops one leading backslash. "A\B" gives two names, and an empty path gives none and succeeds.
// "A\" fails on its empty last name, with names already partly filled.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>* names) {
    names->clear();
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = path.find(u'\\', start);
        std::u16string_view name =
            path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (name.empty()) return false;
        names->emplace_back(name);
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

// Root handles are resolved first, as they are not in the table. *error is written only when null
// is returned.
std::shared_ptr<Key> KeyOfHandle(Store& store, HKEY handle, LONG* error) {
    int root = RootIndex(handle);
    if (root >= 0) return store.roots[root];
    auto it = store.handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == store.handles.end()) {
        *error = static_cast<LONG>(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The table shares ownership, so a removed key stays in memory while a handle refers to it and
    // can be reported as deleted.
    if (it->second->deleted) {
        *error = static_cast<LONG>(ERROR_KEY_DELETED);
        return nullptr;
    }
    return it->second;
}

HKEY OpenHandle(Store& store, std::shared_ptr<Key> key) {
    uintptr_t value = store.nextHandle;
    store.nextHandle += 4;
    store.handles.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

// Without names the result is from itself. *created tells whether the last key on the path was
// made by this call.
std::shared_ptr<Key> Walk(const std::shared_ptr<Key>& from, const std::vector<std::u16string>& names, bool create,
                          bool* created) {
    std::shared_ptr<Key> key = from;
    if (created != nullptr) *created = false;
    for (const std::u16string& name : names) {
        std::shared_ptr<Key> next = key->FindSubkey(name);
        if (next == nullptr) {
            if (!create) return nullptr;
            next = std::make_shared<Key>();
            next->root = key->root;
            next->name = name;
            // A root has an empty path, so its child gets "A" without a backslash and the next
            // level "A\B".
            next->path = key->path.empty() ? name : key->path + u"\\" + name;
            key->AddSubkey(next);
            if (created != nullptr) *created = true;
        } else if (created != nullptr) {
            *created = false;
        }
        key = next;
    }
    return key;
}

// Marks the whole subtree, because handles may be open on keys further down.
void MarkDeleted(Key& key) {
    key.deleted = true;
    for (const auto& k : key.subkeys) MarkDeleted(*k);
}

bool RemoveSubkey(Key& parent, std::u16string_view subkeyName) {
    std::shared_ptr<Key> taken = parent.TakeSubkey(subkeyName);
    if (taken == nullptr) return false;
    MarkDeleted(*taken);
    return true;
}

}  // namespace platform::registry
