/*
 * Brings the controller up from its PCI configuration to working command rings, and tears it down
 * again. Init runs in a fixed order: the PCI scan fills pciConfig, MapRegisters turns its BAR0
 * into registerBase, and the later register accesses go through that pointer. The first failing
 * step ends Init with 1 and undoes nothing; the destructor then releases whatever the handles,
 * pointers and the mapped flag show was set up.
 */
#include "audio/controller/hd_controller.h"

#include <cstring>

#include "audio/controller/accepted_controllers.h"
#include "audio/device_reg_key.h"
#include "platform/interrupts.h"

using namespace hda;

CHDController::CHDController() {
    InitializeCriticalSection(&verbLock);
    InitializeCriticalSection(&streamTableLock);
    InitializeCriticalSection(&positionLock);
}

CHDController::~CHDController() {
    // The interrupt thread goes first: it still reads the registers.
    InterlockedExchange(&exitFlag, 1);
    // The service thread waits on this event without a timeout, so it must be signalled to notice
    // exitFlag; it then disables the interrupt itself. The event is closed only after that wait,
    // which lasts at most 10 seconds.
    if (interruptEvent) SetEvent(interruptEvent);
    if (istThread) WaitForSingleObject(istThread, 10000);
    if (interruptEvent) CloseHandle(interruptEvent);
    if (istThread) CloseHandle(istThread);
    DeleteCriticalSection(&verbLock);
    DeleteCriticalSection(&streamTableLock);
    DeleteCriticalSection(&positionLock);

    if (ringBuffer) FreeCommonBuffer(ringPhysical, ringBuffer);
    ringBuffer = nullptr;
    if (mapped) {
        MmUnmapIoSpace(registerBase, kWindowLength);
        mapped = false;
    }
    if (isrHandler) FreeIntChainHandler(isrHandler);
}

DWORD CHDController::Init(CDeviceRegKey* regKey) {
    if (FindPciDevice(kAudioClass, kHdAudioSubclass) != 0) return 1;
    if (MapRegisters(regKey) != 0) return 1;
    // The stream counts are read before anything walks the descriptors.
    ReadStreamCounts();
    // CRST reading 1 means the controller is already out of reset, so it is stopped before being
    // reset.
    if (GCTL::CRST::Get(Io().Read<GCTL>()) && StopRunningController() != 0) return 1;
    if (ResetController() != 0) return 1;
    if (WaitForCodecs() != 0) return 1;
    if (InitInterrupt(regKey, registerBase) != 0) return 1;
    if (StartIst() != 0) return 1;
    if (InitCorbRirb() != 0) return 1;
    BuildStreamSlots();
    return 0;
}

DWORD CHDController::MapRegisters(CDeviceRegKey* regKey) {
    HANDLE bus = CreateBusAccessHandle(regKey->ActiveKeyPath());
    if (!bus) return 1;
    PHYSICAL_ADDRESS bar = {};
    std::memcpy(&bar.u.LowPart, pciConfig + 0x10, sizeof bar.u.LowPart);  // BAR0, flag bits already cleared
    ULONG addressSpace = 0;  // memory
    PVOID mappedBase = nullptr;
    const BOOL ok = BusTransBusAddrToVirtual(bus, static_cast<INTERFACE_TYPE>(interfaceType), busNumber, bar,
                                             windowLength, &addressSpace, &mappedBase);
    CloseBusAccessHandle(bus);
    if (!ok || !mappedBase) return 1;
    registerBase = static_cast<PBYTE>(mappedBase);
    mapped = true;
    return 0;
}

void CHDController::ReadStreamCounts() {
    const WORD gcap = Io().Read<GCAP>();
    iss = GCAP::ISS::Get(gcap);
    oss = GCAP::OSS::Get(gcap);
    bss = GCAP::BSS::Get(gcap);
}

DWORD CHDController::WaitForCodecs() {
    WORD present = STATESTS::SDIWAKE::Get(Io().Read<STATESTS>());
    // Up to 1000 more reads, 1 microsecond apart. The first non-zero value ends the wait: codecs
    // at addresses 0 and 2 give 0x5.
    for (unsigned polls = 0; present == 0 && polls < 1000; ++polls) {
        StallExecution(1);
        present = STATESTS::SDIWAKE::Get(Io().Read<STATESTS>());
    }
    if (present == 0) return 1;
    codecMask = present;
    // These bits clear when written as 1, so the mask is saved in codecMask first.
    Io().Write<STATESTS>(STATESTS::SDIWAKE::kMask);
    return 0;
}

PVOID CHDController::AllocCommonBuffer(DWORD length, PHYSICAL_ADDRESS* physical) {
    DMA_ADAPTER_OBJECT adapter = {};
    adapter.ObjectSize = sizeof adapter;
    adapter.InterfaceType = PCIBus;
    adapter.BusNumber = busNumber;
    // FALSE asks for non-cached memory, so the CPU and the controller see each other's writes
    // without cache flushes.
    return HalAllocateCommonBuffer(&adapter, length, physical, FALSE);
}

void CHDController::FreeCommonBuffer(PHYSICAL_ADDRESS physical, PVOID virtualAddress) {
    DMA_ADAPTER_OBJECT adapter = {};
    adapter.ObjectSize = sizeof adapter;
    adapter.InterfaceType = PCIBus;
    adapter.BusNumber = busNumber;
    HalFreeCommonBuffer(&adapter, 0, physical, virtualAddress, FALSE);
}
