// The controller's interrupt: the device key's SysIntr, an optional
// installable handler that claims the line only while the controller's GIS
// is set, the interrupt event, and the service thread that acknowledges
// stream status and completes buffers through each stream's callback.
#include "audio/controller/hd_controller.h"
#include "audio/device_reg_key.h"

using namespace hda;

namespace {

constexpr int kIstPriority = 210;
constexpr BYTE kStreamStatusClear = SDnSTS::BCIS::kMask | SDnSTS::FIFOE::kMask | SDnSTS::DESE::kMask;

}  // namespace

DWORD CHDController::InitInterrupt(CDeviceRegKey* regKey, PBYTE /*windowBase*/) {
    DDKISRINFO info = {};
    info.cbSize = sizeof info;
    if (DDKReg_GetIsrInfo(regKey->Key(), &info) != ERROR_SUCCESS) return 1;
    if (info.dwSysintr == SYSINTR_NOP) return 1;
    const bool namesHandler = info.szIsrDll[0] != 0;
    if (namesHandler && (info.szIsrHandler[0] == 0 || info.dwIrq == IRQ_UNSPECIFIED)) return 1;
    sysIntr = info.dwSysintr;
    if (namesHandler && InstallIsrHandler(regKey, info) != 0) return 1;

    interruptEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!interruptEvent) return 1;
    if (!InterruptInitialize(sysIntr, interruptEvent, nullptr, 0)) return 1;
    Io().Write<INTCTL>(INTCTL::GIE::Put(Io().Read<INTCTL>(), 1));
    return 0;
}

// The handler reads INTSTS through the kernel's own mapping of the window
// and claims the interrupt only when GIS is set, so a device sharing the line
// does not wake the thread. A handler library that does not load leaves the
// SysIntr signalled for every raise of the line.
DWORD CHDController::InstallIsrHandler(CDeviceRegKey* regKey, const DDKISRINFO& info) {
    isrHandler = LoadIntChainHandler(info.szIsrDll, info.szIsrHandler, static_cast<BYTE>(info.dwIrq));
    if (!isrHandler) return 0;

    HANDLE bus = CreateBusAccessHandle(regKey->ActiveKeyPath());
    if (!bus) return 1;
    PHYSICAL_ADDRESS bar = {};
    bar.QuadPart = pciConfig[0x10] | pciConfig[0x11] << 8 | pciConfig[0x12] << 16 | DWORD{pciConfig[0x13]} << 24;
    ULONG addressSpace = 0;
    PVOID staticBase = nullptr;
    const BOOL translated = BusTransBusAddrToStatic(bus, static_cast<INTERFACE_TYPE>(interfaceType), busNumber, bar,
                                                    windowLength, &addressSpace, &staticBase);
    CloseBusAccessHandle(bus);
    if (!translated || !staticBase) return 1;

    GIISR_INFO rule = {};
    rule.SysIntr = sysIntr;
    rule.CheckPort = TRUE;
    rule.PortIsIO = addressSpace == 1 ? TRUE : FALSE;
    rule.UseMaskReg = FALSE;
    rule.PortAddr = reinterpret_cast<DWORD_PTR>(staticBase) + INTSTS::kOffset;
    rule.PortSize = sizeof(INTSTS::Value);
    rule.Mask = INTSTS::GIS::kMask;
    return KernelLibIoControl(isrHandler, IOCTL_GIISR_INFO, &rule, sizeof rule, nullptr, 0, nullptr) ? 0 : 1;
}

DWORD CHDController::StartIst() {
    EnterCriticalSection(&streamTableLock);
    istThread = CreateThread(nullptr, 0, IstThreadProc, this, 0, nullptr);
    if (istThread) CeSetThreadPriority(istThread, kIstPriority);
    LeaveCriticalSection(&streamTableLock);
    return istThread ? 0 : 1;
}

DWORD CHDController::IstThreadProc(LPVOID controller) {
    static_cast<CHDController*>(controller)->IstLoop();
    return 0;
}

void CHDController::IstLoop() {
    for (;;) {
        const DWORD waited = WaitForSingleObject(interruptEvent, INFINITE);
        if (exitFlag == 1) {
            InterruptDone(sysIntr);
            InterruptDisable(sysIntr);
            return;
        }
        if (waited != WAIT_OBJECT_0) {
            InterruptDone(sysIntr);
            continue;
        }
        EnterCriticalSection(&streamTableLock);
        ServiceInterrupt();
        LeaveCriticalSection(&streamTableLock);
        InterruptDone(sysIntr);
    }
}

// Every stream with its status bit set is acknowledged, lowest first, and a
// completed buffer goes to the stream's callback. Controller status (a CORB
// memory error, a RIRB overrun) is cleared too: left set it would keep the
// level line up and wake the thread again at once, without end.
void CHDController::ServiceInterrupt() {
    const ControllerIo io = Io();
    const DWORD intsts = io.Read<INTSTS>();
    if (!INTSTS::GIS::Get(intsts)) return;
    const DWORD streams = INTSTS::SIS::Get(intsts);
    for (DWORD n = 0; n < kMaxStreams; ++n) {
        if (!(streams & 1u << n)) continue;
        const BYTE status = io.ReadStream<SDnSTS>(n);
        io.WriteStream<SDnSTS>(n, kStreamStatusClear);
        if (SDnSTS::BCIS::Get(status) && slots[n].callback) slots[n].callback(slots[n].callbackArgument);
    }
    if (INTSTS::CIS::Get(intsts)) {
        io.Write<RIRBSTS>(RIRBSTS::RINTFL::kMask | RIRBSTS::RIRBOIS::kMask);
        io.Write<CORBSTS>(CORBSTS::CMEI::kMask);
    }
}
