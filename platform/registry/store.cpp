// The registry's key tree and its handle table.
#include "platform/registry/store.h"

namespace platform::registry {
namespace {

WCHAR Fold(WCHAR c) {
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 32);
    return c;
}

struct RootRow {
    uintptr_t handle;
    const char* name;
    const char* shortName;
};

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

Key* Key::FindSubkey(std::u16string_view subkeyName) const {
    for (const auto& k : subkeys)
        if (EqualNoCase(k->name, subkeyName)) return k.get();
    return nullptr;
}

Value* Key::FindValue(std::u16string_view valueName) {
    for (Value& v : values)
        if (EqualNoCase(v.name, valueName)) return &v;
    return nullptr;
}

void Key::SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data) {
    Value* v = FindValue(valueName);
    if (v == nullptr) {
        values.push_back(Value{std::u16string(valueName), type, std::move(data)});
        return;
    }
    v->type = type;
    v->data = std::move(data);
}

bool Key::DeleteValue(std::u16string_view valueName) {
    return std::erase_if(values, [&](const Value& v) { return EqualNoCase(v.name, valueName); }) != 0;
}

Store& TheStore() {
    static Store& store = []() -> Store& {
        Store& s = *new Store;  // outlives threads still using the registry at exit
        s.roots = EmptyRoots();
        return s;
    }();
    return store;
}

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

std::shared_ptr<Key> KeyOfHandle(Store& store, HKEY handle, LONG* error) {
    int root = RootIndex(handle);
    if (root >= 0) return store.roots[root];
    auto it = store.handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == store.handles.end()) {
        *error = static_cast<LONG>(ERROR_INVALID_HANDLE);
        return nullptr;
    }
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

std::shared_ptr<Key> Walk(const std::shared_ptr<Key>& from, const std::vector<std::u16string>& names, bool create,
                          bool* created) {
    std::shared_ptr<Key> key = from;
    if (created != nullptr) *created = false;
    for (const std::u16string& name : names) {
        std::shared_ptr<Key> next;
        for (const auto& k : key->subkeys)
            if (EqualNoCase(k->name, name)) next = k;
        if (next == nullptr) {
            if (!create) return nullptr;
            next = std::make_shared<Key>();
            next->root = key->root;
            next->name = name;
            next->path = key->path.empty() ? name : key->path + u"\\" + name;
            key->subkeys.push_back(next);
            if (created != nullptr) *created = true;
        } else if (created != nullptr) {
            *created = false;
        }
        key = next;
    }
    return key;
}

void MarkDeleted(Key& key) {
    key.deleted = true;
    for (const auto& k : key.subkeys) MarkDeleted(*k);
}

bool RemoveSubkey(Key& parent, std::u16string_view subkeyName) {
    for (auto it = parent.subkeys.begin(); it != parent.subkeys.end(); ++it) {
        if (EqualNoCase((*it)->name, subkeyName)) {
            MarkDeleted(**it);
            parent.subkeys.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace platform::registry
