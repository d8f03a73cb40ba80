// Inside the registry stand-in: the key tree, the open handles and the logs,
// all behind one lock.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace platform::registry {

struct Value {
    std::u16string name;  // empty: the default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Values and subkeys keep the order they were made in (enumeration follows
// it); beside each list an index by case-folded name keeps lookups constant
// time, so loading a key of many thousand values stays linear. Change the
// lists only through the members below, which keep the indexes.
struct Key {
    int root = 0;         // index into the root table
    std::u16string path;  // below the root, as created; empty for a root
    std::u16string name;  // the last component of path
    std::vector<Value> values;
    std::vector<std::shared_ptr<Key>> subkeys;
    bool deleted = false;  // set when the key left the tree; its handles then fail

    std::shared_ptr<Key> FindSubkey(std::u16string_view subkeyName) const;
    void AddSubkey(std::shared_ptr<Key> subkey);  // the caller checked that the name is new
    // Takes the named subkey out of the list; null when there is none.
    std::shared_ptr<Key> TakeSubkey(std::u16string_view subkeyName);
    Value* FindValue(std::u16string_view valueName);
    // Adds or replaces a value, keeping the position of one replaced.
    void SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data);
    bool DeleteValue(std::u16string_view valueName);

private:
    std::unordered_map<std::u16string, size_t> subkeyAt_;
    std::unordered_map<std::u16string, size_t> valueAt_;
};

constexpr int kRootCount = 4;

struct Store {
    std::mutex lock;
    std::array<std::shared_ptr<Key>, kRootCount> roots;
    std::map<uintptr_t, std::shared_ptr<Key>> handles;
    uintptr_t nextHandle = 0x40000000;
    std::vector<RegistryWrite> writes;
    unsigned flushes = 0;
    std::u16string writeFault;  // below HKEY_LOCAL_MACHINE; empty: none
};

// The one registry of the process. Callers lock Store::lock for every use.
Store& TheStore();

bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// Predefined roots: index <-> handle <-> name as the .reg format writes it.
int RootIndex(HKEY key);  // -1 when key is not a predefined root
HKEY RootHandle(int index);
const char* RootName(int index);
int RootIndexByName(std::string_view name);  // also the short forms HKLM, HKCU, HKCR, HKU; -1 if unknown

std::array<std::shared_ptr<Key>, kRootCount> EmptyRoots();

// Splits "A\B\C" (one leading backslash allowed) into its names. Fails on an
// empty name inside the path. An empty path gives no names.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>* names);

// The key a handle stands for (a root or an open key), or null with the
// error: ERROR_INVALID_HANDLE or ERROR_KEY_DELETED.
std::shared_ptr<Key> KeyOfHandle(Store& store, HKEY handle, LONG* error);
HKEY OpenHandle(Store& store, std::shared_ptr<Key> key);

// Walks the names below from; with create, makes missing keys (and says
// whether the last one was new). Null when a key is missing and !create.
std::shared_ptr<Key> Walk(const std::shared_ptr<Key>& from, const std::vector<std::u16string>& names, bool create,
                          bool* created);

// Marks the key and everything below it deleted.
void MarkDeleted(Key& key);
// Removes the named subkey (and everything below it) from parent.
bool RemoveSubkey(Key& parent, std::u16string_view subkeyName);

}  // namespace platform::registry
