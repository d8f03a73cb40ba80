// The controller's interrupt path and its service thread. Until streams
// exist nothing needs an interrupt: these let Init go on without reading the
// device key's interrupt values, installing a handler, binding a SysIntr to
// an event, enabling GIE or starting the service thread, so sysIntr,
// isrHandler, interruptEvent and istThread stay null.
#include "audio/controller/hd_controller.h"

DWORD CHDController::InitInterrupt(CDeviceRegKey* /*regKey*/, PBYTE /*windowBase*/) { return 0; }

DWORD CHDController::StartIst() { return 0; }
