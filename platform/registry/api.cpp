// The registry calls of the core library over the in-memory store.
#include <algorithm>
#include <cstring>

#include "platform/registry/store.h"
#include "platform/text.h"

using platform::registry::Key;
using platform::registry::Store;
using platform::registry::TheStore;

namespace {

// Implements the Reg* calls as thin steps over one shared store. A call checks its arguments,
// takes the store's lock, turns the handle into a Key with KeyOfHandle, and then reads or changes
// that Key before the lock is released. Opening and creating share OpenOrCreate, while queries and
// enumeration hand results back through DeliverName and DeliverValue, which hold the buffer-size
// rules. The lock must span both the handle lookup and the use of the key, since handles, tree,
// write log and flush count are shared between threads.
constexpr LONG Result(DWORD error) { return static_cast<LONG>(error); }

// Null and empty names both become an empty view, which is how a caller addresses the default
// value or, as a subkey, hKey itself.
std::u16string_view NameOf(const WCHAR* name) {
    return name == nullptr ? std::u16string_view() : std::u16string_view(name, wcslen(name));
}

// Copies a name into a caller's buffer sized in characters (terminator
// included); the size becomes the length on success.
LONG DeliverName(const std::u16string& name, WCHAR* buffer, LPDWORD chars) {
    if (buffer == nullptr || chars == nullptr) return Result(ERROR_INVALID_PARAMETER);
    // The terminator needs room too: a 6-character name fails with *chars at 6, and with 7 it
    // succeeds and leaves 6 there. On failure *chars keeps the caller's value, so it does not tell
    // the size needed.
    if (name.size() + 1 > *chars) return Result(ERROR_MORE_DATA);
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return Result(ERROR_SUCCESS);
}

// Type and data out as RegQueryValueEx defines them.
LONG DeliverValue(const platform::registry::Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data != nullptr && size == nullptr) return Result(ERROR_INVALID_PARAMETER);
    // The type goes out before the size is checked, so a caller that gets ERROR_MORE_DATA already
    // knows it.
    if (type != nullptr) *type = v.type;
    if (size == nullptr) return Result(ERROR_SUCCESS);
    DWORD needed = static_cast<DWORD>(v.data.size());
    // Only a real buffer can be too small. With null data the size is just reported, whatever
    // *size held on entry.
    if (data != nullptr && *size < needed) {
        *size = needed;
        return Result(ERROR_MORE_DATA);
    }
    // An empty value skips the copy, because data() of an empty vector may be null and memcpy must
    // not be given that.
    if (data != nullptr && needed != 0) std::memcpy(data, v.data.data(), needed);
    *size = needed;
    return Result(ERROR_SUCCESS);
}

// Whether a write fault set for tests covers the key at `path` below `root`.
bool WriteFaulted(const Store& store, int root, std::u16string_view path) {
    if (store.writeFault.empty() || root != platform::registry::RootIndex(HKEY_LOCAL_MACHINE)) return false;
    const std::u16string_view fault = store.writeFault;
    if (path.size() < fault.size() || !platform::registry::EqualNoCase(path.substr(0, fault.size()), fault))
        return false;
    // The match must end on a whole key name: a fault on Drivers\Display covers
    // Drivers\Display\Tamber but not Drivers\Display2, where the character at index 15 is '2'. The
    // length test comes first so that the index stays inside the path.
    return path.size() == fault.size() || path[fault.size()] == u'\\';
}

// Shared body of open and create. *phkResult is cleared before anything else can fail, so a caller
// sees a null handle on each later error return.
LONG OpenOrCreate(HKEY hKey, const WCHAR* lpSubKey, bool create, PHKEY phkResult, LPDWORD disposition) {
    if (phkResult == nullptr) return Result(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    std::vector<std::u16string> names;
    if (!platform::registry::SplitPath(NameOf(lpSubKey), &names)) return Result(ERROR_INVALID_PARAMETER);
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> from = platform::registry::KeyOfHandle(store, hKey, &error);
    if (from == nullptr) return error;
    // The full path is built and tested before Walk runs, so a refused create leaves no
    // intermediate keys behind. From a key at Drivers with names Display and Tamber it tests
    // Drivers\Display\Tamber. The separator is left out while the path is empty, as below a root.
    if (create) {
        std::u16string path = from->path;
        for (const std::u16string& n : names) path += (path.empty() ? u"" : u"\\") + n;
        if (WriteFaulted(store, from->root, path)) return Result(ERROR_ACCESS_DENIED);
    }
    bool created = false;
    std::shared_ptr<Key> key = platform::registry::Walk(from, names, create, &created);
    if (key == nullptr) return Result(ERROR_FILE_NOT_FOUND);
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = platform::registry::OpenHandle(store, key);
    return Result(ERROR_SUCCESS);
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    return OpenOrCreate(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegCreateKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD, const WCHAR*, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    return OpenOrCreate(hKey, lpSubKey, true, phkResult, lpdwDisposition);
}

LONG RegQueryValueExW(HKEY hKey, const WCHAR* lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> key = platform::registry::KeyOfHandle(store, hKey, &error);
    if (key == nullptr) return error;
    // The pointer refers to a value inside the key, so it may be used only while the lock is held;
    // DeliverValue copies the bytes out before the guard goes.
    platform::registry::Value* v = key->FindValue(NameOf(lpValueName));
    if (v == nullptr) return Result(ERROR_FILE_NOT_FOUND);
    return DeliverValue(*v, lpType, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (lpData == nullptr && cbData != 0) return Result(ERROR_INVALID_PARAMETER);
    // The caller's bytes are copied before the lock is taken. A null lpData can only arrive here
    // with cbData 0 and gives an empty value.
    std::vector<BYTE> data(lpData, lpData + (lpData == nullptr ? 0 : cbData));
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> key = platform::registry::KeyOfHandle(store, hKey, &error);
    if (key == nullptr) return error;
    if (WriteFaulted(store, key->root, key->path)) return Result(ERROR_ACCESS_DENIED);
    std::u16string name(NameOf(lpValueName));
    // The key gets its data first and the log takes the vector by move afterwards; in the other
    // order the key would store an emptied vector. Refused writes have returned by now, so they
    // are not logged.
    key->SetValue(name, dwType, data);
    store.writes.push_back(
        platform::RegistryWrite{platform::registry::RootHandle(key->root), key->path, name, dwType, std::move(data)});
    return Result(ERROR_SUCCESS);
}

LONG RegDeleteValueW(HKEY hKey, const WCHAR* lpValueName) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> key = platform::registry::KeyOfHandle(store, hKey, &error);
    if (key == nullptr) return error;
    // Deleting a value consults no write fault and adds nothing to the write log.
    return key->DeleteValue(NameOf(lpValueName)) ? Result(ERROR_SUCCESS) : Result(ERROR_FILE_NOT_FOUND);
}

LONG RegDeleteKeyW(HKEY hKey, const WCHAR* lpSubKey) {
    std::vector<std::u16string> names;
    // Deleting needs a subkey: a key cannot delete itself through its own handle.
    if (!platform::registry::SplitPath(NameOf(lpSubKey), &names) || names.empty())
        return Result(ERROR_INVALID_PARAMETER);
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> from = platform::registry::KeyOfHandle(store, hKey, &error);
    if (from == nullptr) return error;
    // The last name is split off so that the walk ends at the parent, which owns the entry to
    // remove. For A\B\C it walks to A\B and removes C there; create is false, so a missing parent
    // is an error and is not made.
    std::u16string last = names.back();
    names.pop_back();
    std::shared_ptr<Key> parent = platform::registry::Walk(from, names, false, nullptr);
    if (parent == nullptr || !platform::registry::RemoveSubkey(*parent, last)) return Result(ERROR_FILE_NOT_FOUND);
    return Result(ERROR_SUCCESS);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, WCHAR* lpName, LPDWORD lpcName, LPDWORD, WCHAR* lpClass, LPDWORD lpcClass,
                   PFILETIME lpftLastWriteTime) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> key = platform::registry::KeyOfHandle(store, hKey, &error);
    if (key == nullptr) return error;
    // The index is a position in the key's subkey list, starting at 0; an empty key answers
    // ERROR_NO_MORE_ITEMS at once.
    if (dwIndex >= key->subkeys.size()) return Result(ERROR_NO_MORE_ITEMS);
    LONG result = DeliverName(key->subkeys[dwIndex]->name, lpName, lpcName);
    if (result != Result(ERROR_SUCCESS)) return result;
    // The terminator is written only if the class buffer has room for it. This reads *lpcClass as
    // the buffer size, so it must come before the next line overwrites it with the length 0.
    if (lpClass != nullptr && lpcClass != nullptr && *lpcClass > 0) lpClass[0] = 0;
    if (lpcClass != nullptr) *lpcClass = 0;
    // No write times are delivered; callers get a zero time.
    if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{0, 0};
    return result;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, WCHAR* lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    std::shared_ptr<Key> key = platform::registry::KeyOfHandle(store, hKey, &error);
    if (key == nullptr) return error;
    if (dwIndex >= key->values.size()) return Result(ERROR_NO_MORE_ITEMS);
    const platform::registry::Value& v = key->values[dwIndex];
    // The name is delivered before the data, so ERROR_MORE_DATA from the data step comes with
    // *lpcchValueName already changed to the length. A retry must set it again: after the name
    // Width it holds 5, and the same name needs 6.
    LONG result = DeliverName(v.name, lpValueName, lpcchValueName);
    if (result != Result(ERROR_SUCCESS)) return result;
    return DeliverValue(v, lpType, lpData, lpcbData);
}

LONG RegCloseKey(HKEY hKey) {
    if (platform::registry::RootIndex(hKey) >= 0) return Result(ERROR_SUCCESS);  // roots are never closed
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The handle table is used directly and not through KeyOfHandle, so a handle whose key was
    // deleted can still be closed. Closing the same handle twice gives ERROR_INVALID_HANDLE the
    // second time.
    return store.handles.erase(reinterpret_cast<uintptr_t>(hKey)) != 0 ? Result(ERROR_SUCCESS)
                                                                       : Result(ERROR_INVALID_HANDLE);
}

LONG RegFlushKey(HKEY hKey) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    LONG error = 0;
    // Only a flush through a usable handle is counted.
    if (platform::registry::KeyOfHandle(store, hKey, &error) == nullptr) return error;
    ++store.flushes;
    return Result(ERROR_SUCCESS);
}
