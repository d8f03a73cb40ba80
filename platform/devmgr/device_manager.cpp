// Activation of stream drivers: the library, its entry points, its active key.
#include "platform/devmgr/devmgr.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/devices.h"
#include "platform/error.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Last error set by ActivateDeviceEx when the active key cannot be written or the driver's Init
// answers 0.
constexpr DWORD ERROR_NOT_READY = 21;

using InitFn = PFN_STREAM_INIT;
using DeinitFn = PFN_STREAM_DEINIT;
using OpenFn = PFN_STREAM_OPEN;
using CloseFn = PFN_STREAM_CLOSE;
using IoControlFn = PFN_STREAM_IOCONTROL;

// An activated driver. Entries in the manager's table have a nonzero context and all four function
// pointers set, as ActivateDeviceEx rejects anything less.
struct Device {
    HMODULE module = nullptr;
    std::u16string activeKey;
    DWORD_PTR context = 0;
    DeinitFn deinit = nullptr;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    IoControlFn ioControl = nullptr;
    // Counts open handles and opens in progress; DeactivateDevice refuses while it is above 0.
    unsigned openHandles = 0;
};

// Refers to its device by table key. While this entry exists it holds one count in openHandles, so
// the device is still in the table.
struct OpenHandle {
    uintptr_t device;
    DWORD_PTR driverHandle;
};

// The lock covers the tables and counters only. It is not held while driver entry points or
// registry calls run, so a driver may call the manager from inside them.
struct Manager {
    std::mutex lock;
    std::map<uintptr_t, Device> devices;
    std::map<uintptr_t, OpenHandle> opens;
    // Devices and opens have separate tables and number ranges, so passing one kind of handle for
    // the other is simply not found. The ranges would meet only after 65536 activations.
    uintptr_t nextDevice = 0xDE0001;
    uintptr_t nextOpen = 0xDF0001;
    unsigned nextActive = 1;
};

Manager& State() {
    static Manager& manager = *new Manager;
    return manager;
}

std::optional<std::u16string> StringValue(HKEY key, const WCHAR* name) {
    WCHAR text[260] = {};
    // Leaves room for one WCHAR in the zeroed buffer, so the text is terminated even if the stored
    // value is not. That allows 518 bytes, or 259 characters; a longer value fails the query and
    // counts as absent.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::u16string(text);
}

template <class Fn>
Fn Entry(HMODULE module, const std::u16string& prefix, const char16_t* name) {
    // Prefix WAV and name Init look up "WAV_Init". Null when the library has no such export.
    return reinterpret_cast<Fn>(GetProcAddress(module, (prefix + u"_" + name).c_str()));
}

// Writes Drivers\Active\NN for the device and returns its path.
std::u16string WriteActiveKey(const WCHAR* deviceKey, const std::u16string& name) {
    Manager& m = State();
    unsigned number;
    {
        std::lock_guard guard(m.lock);
        // Only the number needs the lock. A later failure does not give it back, so active key
        // numbers can have gaps.
        number = m.nextActive++;
    }
    const std::u16string path = platform::FormatWide(u"Drivers\\Active\\%02u", number);
    HKEY key;
    // An empty path tells ActivateDeviceEx that there is no key.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return {};
    const std::u16string keyText(deviceKey);
    // Registry string sizes are in bytes and include the terminator: 3 characters make 8 bytes.
    RegSetValueExW(key, u"Key", 0, REG_SZ, reinterpret_cast<const BYTE*>(keyText.c_str()),
                   static_cast<DWORD>((keyText.size() + 1) * sizeof(WCHAR)));
    RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return path;
}

}  // namespace

// Reads the settings, loads the library, resolves its entry points, writes the active key, calls
// Init and only then lists the device. Each failure undoes the steps before it and sets the last
// error. The three unnamed parameters are ignored.
HANDLE ActivateDeviceEx(LPCWSTR lpszDevKey, LPCVOID, DWORD, LPVOID) {
    HKEY deviceKey;
    if (!lpszDevKey || RegOpenKeyExW(HKEY_LOCAL_MACHINE, lpszDevKey, 0, 0, &deviceKey) != ERROR_SUCCESS) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const auto dll = StringValue(deviceKey, u"Dll");
    const auto prefix = StringValue(deviceKey, u"Prefix");
    DWORD index = 1, type = 0, size = sizeof index;
    // A missing value or one of another type falls back to 1, also overwriting whatever the query
    // may have put in index.
    if (RegQueryValueExW(deviceKey, u"Index", nullptr, &type, reinterpret_cast<BYTE*>(&index), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        index = 1;
    RegCloseKey(deviceKey);
    if (!dll || !prefix || prefix->empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    Device device;
    device.module = LoadLibraryW(dll->c_str());
    if (!device.module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto init = Entry<InitFn>(device.module, *prefix, u"Init");
    device.deinit = Entry<DeinitFn>(device.module, *prefix, u"Deinit");
    device.open = Entry<OpenFn>(device.module, *prefix, u"Open");
    device.close = Entry<CloseFn>(device.module, *prefix, u"Close");
    device.ioControl = Entry<IoControlFn>(device.module, *prefix, u"IOControl");
    // All five entry points are required; the other stream functions are not looked up.
    if (!init || !device.deinit || !device.open || !device.close || !device.ioControl) {
        FreeLibrary(device.module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The key must exist before Init runs, because its path is Init's only argument. Prefix WAV
    // with index 1 gives the name "WAV1:".
    device.activeKey = WriteActiveKey(lpszDevKey, *prefix + platform::FormatWide(u"%u:", index));
    device.context = device.activeKey.empty() ? 0 : init(device.activeKey.c_str());
    if (device.context == 0) {
        if (!device.activeKey.empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, device.activeKey.c_str());
        FreeLibrary(device.module);
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    Manager& m = State();
    std::lock_guard guard(m.lock);
    const uintptr_t handle = m.nextDevice++;
    // Listed only after Init succeeded, so OpenDevice cannot reach a driver that is still
    // initialising.
    m.devices[handle] = std::move(device);
    return reinterpret_cast<HANDLE>(handle);
}

BOOL DeactivateDevice(HANDLE hDevice) {
    Manager& m = State();
    Device device;
    {
        std::lock_guard guard(m.lock);
        auto it = m.devices.find(reinterpret_cast<uintptr_t>(hDevice));
        // An unknown device and one with handles still open give the same error.
        if (it == m.devices.end() || it->second.openHandles != 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Taken out of the table under the lock, so no other thread can open or deactivate the
        // device while it is shut down below.
        device = std::move(it->second);
        m.devices.erase(it);
    }
    // Deinit runs while the active key still exists, and the library goes last because Deinit is
    // code inside it.
    device.deinit(device.context);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, device.activeKey.c_str());
    FreeLibrary(device.module);
    return TRUE;
}

namespace platform::devmgr {

std::u16string ActiveKeyPath(HANDLE device) {
    Manager& m = State();
    std::lock_guard guard(m.lock);
    auto it = m.devices.find(reinterpret_cast<uintptr_t>(device));
    return it == m.devices.end() ? std::u16string() : it->second.activeKey;
}

DWORD_PTR DeviceContext(HANDLE device) {
    Manager& m = State();
    std::lock_guard guard(m.lock);
    auto it = m.devices.find(reinterpret_cast<uintptr_t>(device));
    // 0 can only mean an unknown device, since activation rejects a zero context.
    return it == m.devices.end() ? 0 : it->second.context;
}

HANDLE OpenDevice(HANDLE device, DWORD access, DWORD shareMode) {
    Manager& m = State();
    OpenFn open;
    DWORD_PTR context;
    {
        std::lock_guard guard(m.lock);
        auto it = m.devices.find(reinterpret_cast<uintptr_t>(device));
        if (it == m.devices.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        open = it->second.open;
        context = it->second.context;
        ++it->second.openHandles;  // held while the driver opens, so the device cannot go meanwhile
    }
    const DWORD_PTR driverHandle = open(context, access, shareMode);
    std::lock_guard guard(m.lock);
    // The driver refused, so the count taken above is given back.
    if (driverHandle == 0) {
        --m.devices[reinterpret_cast<uintptr_t>(device)].openHandles;
        return nullptr;
    }
    const uintptr_t handle = m.nextOpen++;
    m.opens[handle] = OpenHandle{reinterpret_cast<uintptr_t>(device), driverHandle};
    return reinterpret_cast<HANDLE>(handle);
}

BOOL DeviceIoControl(HANDLE open, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned) {
    Manager& m = State();
    IoControlFn ioControl;
    DWORD_PTR driverHandle;
    {
        std::lock_guard guard(m.lock);
        auto it = m.opens.find(reinterpret_cast<uintptr_t>(open));
        if (it == m.opens.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The entry exists, because an open handle keeps its device from being deactivated.
        ioControl = m.devices[it->second.device].ioControl;
        driverHandle = it->second.driverHandle;
    }
    return ioControl(driverHandle, code, static_cast<PBYTE>(in), inSize, static_cast<PBYTE>(out), outSize,
                     bytesReturned);
}

BOOL CloseDevice(HANDLE open) {
    Manager& m = State();
    CloseFn close;
    DWORD_PTR driverHandle;
    uintptr_t device;
    {
        std::lock_guard guard(m.lock);
        auto it = m.opens.find(reinterpret_cast<uintptr_t>(open));
        if (it == m.opens.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        device = it->second.device;
        driverHandle = it->second.driverHandle;
        close = m.devices[device].close;
        // Removed before the driver's Close runs, so a second close or a new request with this
        // handle fails. The handle is gone even if the driver answers FALSE.
        m.opens.erase(it);
    }
    const BOOL closed = close(driverHandle);
    std::lock_guard guard(m.lock);
    // Lowered only after the driver's Close has returned; earlier, DeactivateDevice could unload
    // the library while Close was still running in it.
    --m.devices[device].openHandles;
    return closed;
}

}  // namespace platform::devmgr
