// The device manager, the caller side of a stream driver: loading and
// unloading, the active key and the driver's entry points. Tests and the
// board program link it; a driver never does.
//
// A device key (below HKEY_LOCAL_MACHINE) names the driver's library in its
// "Dll" string and the three-letter prefix of its entry points in "Prefix"
// (u"WAV": WAV_Init, WAV_Deinit, WAV_Open, WAV_Close, WAV_IOControl, and
// WAV_Read, WAV_Write, WAV_Seek, WAV_PowerUp, WAV_PowerDown when exported).
// Activation loads the library (its DllMain sees the process attach), writes
// the active key Drivers\Active\NN with "Key" = the device key path and
// "Name" = prefix + index + ':' (index from the optional "Index" value, 1
// by default), and calls Init with the active key's path. Init answering 0
// undoes all of it: the library is unloaded (detach) and the active key is
// deleted.
#pragma once

#include <string>

#include "platform/types.h"

// The device handle, or null (last error: ERROR_FILE_NOT_FOUND for a device
// key without "Dll" or "Prefix", ERROR_MOD_NOT_FOUND for a library that does
// not load, ERROR_PROC_NOT_FOUND for a missing Init, Deinit, Open, Close or
// IOControl, ERROR_NOT_READY (21) when Init answered 0). lpRegEnts, cRegEnts
// and lpvParam are not used.
HANDLE ActivateDeviceEx(LPCWSTR lpszDevKey, LPCVOID lpRegEnts, DWORD cRegEnts, LPVOID lpvParam);
// Calls Deinit with the context Init gave, deletes the active key and
// unloads the library. Open handles of the device must be closed first;
// FALSE for an unknown device or one still open.
BOOL DeactivateDevice(HANDLE hDevice);

namespace platform::devmgr {

// The active key path of an activated device (e.g. u"Drivers\\Active\\01");
// empty for an unknown handle.
std::u16string ActiveKeyPath(HANDLE device);
// The context the driver's Init returned; 0 for an unknown handle.
DWORD_PTR DeviceContext(HANDLE device);

// The driver's Open: the open handle, or null when it answered 0.
HANDLE OpenDevice(HANDLE device, DWORD access, DWORD shareMode);
// The driver's IOControl on an open handle; FALSE with ERROR_INVALID_HANDLE
// for an unknown one.
BOOL DeviceIoControl(HANDLE open, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned);
// The driver's Close; FALSE for an unknown handle.
BOOL CloseDevice(HANDLE open);

}  // namespace platform::devmgr
