// The device manager's services to a stream driver.
//
// When the device manager loads a driver it writes the device's active key
// under HKEY_LOCAL_MACHINE\Drivers\Active (see platform/devmgr/) and hands its
// path to the driver's Init. The active key's "Key" value names the device's
// own key (the one the driver was loaded from, with its settings).
#pragma once

#include "platform/types.h"

// Opens the device key named by the active key at `activeKeyPath` (a path
// below HKEY_LOCAL_MACHINE, e.g. u"Drivers\\Active\\02"); the caller closes it
// with RegCloseKey. Null when the path is not an active key, has no "Key"
// string or the key it names does not exist.
HKEY OpenDeviceKey(LPCWSTR activeKeyPath);

// The stream interface a driver with prefix XXX exports (extern "C") as
// XXX_Init, XXX_Deinit, XXX_Open, XXX_Close, XXX_IOControl, XXX_Read,
// XXX_Write, XXX_Seek, XXX_PowerUp and XXX_PowerDown. Contexts and open
// handles are pointer-sized on this host.
using PFN_STREAM_INIT = DWORD_PTR (*)(LPCWSTR activeKeyPath);
using PFN_STREAM_DEINIT = BOOL (*)(DWORD_PTR deviceContext);
using PFN_STREAM_OPEN = DWORD_PTR (*)(DWORD_PTR deviceContext, DWORD accessCode, DWORD shareMode);
using PFN_STREAM_CLOSE = BOOL (*)(DWORD_PTR openContext);
using PFN_STREAM_IOCONTROL = BOOL (*)(DWORD_PTR openContext, DWORD code, PBYTE in, DWORD inSize, PBYTE out,
                                      DWORD outSize, PDWORD bytesReturned);
using PFN_STREAM_READ = DWORD (*)(DWORD_PTR openContext, LPVOID buffer, DWORD count);
using PFN_STREAM_WRITE = DWORD (*)(DWORD_PTR openContext, LPCVOID buffer, DWORD count);
using PFN_STREAM_SEEK = DWORD (*)(DWORD_PTR openContext, LONG amount, DWORD type);
using PFN_STREAM_POWER = void (*)(DWORD_PTR deviceContext);
