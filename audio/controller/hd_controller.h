// The PCI High Definition Audio controller: found on PCI, its register window
// mapped, taken through reset, the codec addresses that answered, the command
// ring (CORB) and response ring (RIRB), the one codec verb exchange, and the
// non-cached DMA buffers the rings and streams live in.
#pragma once

#include "audio/controller/controller_io.h"
#include "platform/ddk.h"
#include "platform/threads.h"
#include "platform/types.h"

class CDeviceRegKey;

// One codec verb exchange: the command word the codec layer built (codec
// address in bits 31:28, node id in 27:20, verb and payload in 19:0) and the
// response the exchange filled in.
struct VerbRecord {
    DWORD command;
    DWORD response;
};

class CHDController {
public:
    static constexpr ULONG kWindowLength = 0x4000;
    static constexpr DWORD kRingBufferBytes = 4096;
    static constexpr DWORD kRirbOffset = 1024;  // the CORB takes the first 1024 bytes

    CHDController();
    ~CHDController();
    CHDController(const CHDController&) = delete;
    CHDController& operator=(const CHDController&) = delete;

    // 0 on success, non-zero on failure; what was set up before a failure is
    // left for the destructor.
    DWORD Init(CDeviceRegKey* regKey);

    // 0 when the codec answered and the response is in the record, 1 on any
    // failure. One exchange at a time, under the verb lock.
    DWORD SendVerb(VerbRecord* record);

    // A non-cached, physically contiguous DMA buffer on the controller's bus:
    // its virtual address (null on failure) and its physical address.
    PVOID AllocCommonBuffer(DWORD length, PHYSICAL_ADDRESS* physical);
    void FreeCommonBuffer(PHYSICAL_ADDRESS physical, PVOID virtualAddress);

    // Bit i set when a codec answered at address i after reset.
    WORD CodecMask() const { return codecMask; }

    // Sets or clears RUN of stream descriptor `index` and waits until the
    // descriptor follows: 0, or 1 when it did not in time.
    DWORD SetStreamRunBit(DWORD index, DWORD run);

private:
    DWORD FindPciDevice(BYTE classCode, BYTE subclass);
    DWORD MapRegisters(CDeviceRegKey* regKey);
    DWORD StopRunningController();
    DWORD ResetController();
    DWORD WaitForCodecs();
    DWORD InitCorbRirb();
    DWORD ExchangeVerb(VerbRecord* record);  // under the verb lock
    DWORD SetCorbRun(DWORD run);
    DWORD SetRirbRun(DWORD run);
    void ReadStreamCounts();
    // The interrupt path and its service thread.
    DWORD InitInterrupt(CDeviceRegKey* regKey, PBYTE windowBase);
    DWORD StartIst();

    ControllerIo Io() const { return ControllerIo(registerBase); }

    PBYTE registerBase = nullptr;
    WORD codecMask = 0;
    // PCI location of the controller and a copy of its configuration header.
    DWORD busNumber = 0;
    DWORD windowLength = 0;
    DWORD interfaceType = 0;
    DWORD slotNumber = 0;
    BYTE pciConfig[256] = {};
    bool mapped = false;
    // The one common buffer holding both rings.
    PBYTE ringBuffer = nullptr;
    PHYSICAL_ADDRESS ringPhysical = {};
    volatile DWORD* corb = nullptr;
    volatile DWORD* rirb = nullptr;  // 8-byte entries: response, then codec address
    BYTE corbWritePointer = 0;
    BYTE rirbReadPointer = 0;
    CRITICAL_SECTION verbLock;
    WORD corbEntries = 0;
    WORD rirbEntries = 0;
    // Stream descriptors the controller has: input, output, bidirectional.
    WORD iss = 0;
    WORD oss = 0;
    WORD bss = 0;
    // Interrupt path.
    DWORD sysIntr = 0;
    HANDLE isrHandler = nullptr;
    HANDLE interruptEvent = nullptr;
    HANDLE istThread = nullptr;
    volatile LONG exitFlag = 0;
};
