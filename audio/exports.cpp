// The entry points the device manager finds by name in Sonoria: the only
// symbols the shared library exports.
#include <new>

#include "audio/driver_context.h"
#include "audio/driver_version.h"
#include "platform/debug.h"
#include "platform/devices.h"
#include "platform/module.h"

#define SONORIA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An open handle is a cell holding the context, nothing else.
CDriverContext* ContextOf(DWORD_PTR openHandle) { return *reinterpret_cast<CDriverContext**>(openHandle); }

}  // namespace

SONORIA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    // Written at every unload, also after a good run: a control panel reads
    // the value as it stands.
    if (reason == DLL_PROCESS_DETACH) WriteFailLog();
    return TRUE;
}

SONORIA_EXPORT DWORD_PTR WAV_Init(LPCWSTR activeKeyPath) {
    auto* context = new (std::nothrow) CDriverContext();
    if (!context) return 0;
    LogDriverVersion();
    if (!context->Init(activeKeyPath)) {
        RETAILMSG(1, (u"[ZEV HD Audio driver] DriverContext Object Initialization Fail \r\n"));
        delete context;
        return 0;
    }
    return reinterpret_cast<DWORD_PTR>(context);
}

SONORIA_EXPORT BOOL WAV_Deinit(DWORD_PTR deviceContext) {
    delete reinterpret_cast<CDriverContext*>(deviceContext);
    return TRUE;
}

SONORIA_EXPORT DWORD_PTR WAV_Open(DWORD_PTR deviceContext, DWORD, DWORD) {
    auto* cell = new (std::nothrow) CDriverContext*(reinterpret_cast<CDriverContext*>(deviceContext));
    return reinterpret_cast<DWORD_PTR>(cell);
}

SONORIA_EXPORT BOOL WAV_Close(DWORD_PTR openHandle) {
    delete reinterpret_cast<CDriverContext**>(openHandle);
    return TRUE;
}

SONORIA_EXPORT BOOL WAV_IOControl(DWORD_PTR openHandle, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize,
                                  PDWORD bytesReturned) {
    return ContextOf(openHandle)->IoControl(code, in, inSize, out, outSize, bytesReturned);
}

SONORIA_EXPORT DWORD WAV_Read(DWORD_PTR, LPVOID, DWORD) { return 0; }
SONORIA_EXPORT DWORD WAV_Write(DWORD_PTR, LPCVOID, DWORD) { return 0; }
SONORIA_EXPORT DWORD WAV_Seek(DWORD_PTR, LONG, DWORD) { return static_cast<DWORD>(-1); }
SONORIA_EXPORT void WAV_PowerUp(DWORD_PTR) {}
SONORIA_EXPORT void WAV_PowerDown(DWORD_PTR) {}
