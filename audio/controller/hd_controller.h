// The PCI High Definition Audio controller: found on PCI, its register window
// mapped, taken through reset, the codec addresses that answered, the command
// ring (CORB) and response ring (RIRB), the one codec verb exchange, and the
// non-cached DMA buffers the rings and streams live in.
#pragma once

#include "audio/controller/controller_io.h"
#include "platform/ddk.h"
#include "platform/interrupts.h"
#include "platform/mmsystem.h"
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

// Called on the interrupt thread, under the stream-table lock, when a
// stream's buffer half completes.
using StreamCallback = void (*)(PVOID argument);

// One stream descriptor of the controller and what the driver keeps of it.
struct StreamSlot {
    enum Type : BYTE {
        kInput = 0,
        kOutput = 1,
        kBidirectional = 2,  // not claimed
        kBidirectionalInput = 3,
        kBidirectionalOutput = 4,
    };
    BYTE type = kInput;
    BYTE claimed = 0;
    BYTE programmed = 0;
    BYTE bufferAllocated = 0;
    BYTE tag = 0;  // 1-15 while claimed
    PHYSICAL_ADDRESS bufferPhysical = {};
    PBYTE buffer = nullptr;
    DWORD bufferSize = 0;  // whole frames
    PBYTE bdl = nullptr;
    PHYSICAL_ADDRESS bdlPhysical = {};
    WAVEFORMATEX format = {};
    WORD formatWord = 0;
    StreamCallback callback = nullptr;
    PVOID callbackArgument = nullptr;
};

// The greatest common divisor (0 and n give n).
DWORD Gcd(DWORD a, DWORD b);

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

    // Streams. Results: 0 success, 11 bad argument or format, 1 no free
    // descriptor, a reset or run bit that did not follow, or a slot in the
    // wrong state, 7 no memory.
    static constexpr DWORD kMaxStreams = hda::StreamDescriptors::kMaxDescriptors;
    static constexpr DWORD kBdlBytes = 4096;
    // The HD Audio format word of `format`; with `widen` a stereo format is
    // changed to 8 channels first. 11 when the descriptor cannot carry it.
    static DWORD ComputeStreamFormat(WAVEFORMATEX* format, BOOL widen, WORD* formatWord);
    DWORD OpenOutputStream(WAVEFORMATEX* format, BOOL widen, DWORD* index, WORD* formatWord);
    DWORD OpenInputStream(WAVEFORMATEX* format, DWORD* index, WORD* formatWord);
    DWORD AllocateStreamBuffer(DWORD index, DWORD size, BYTE* tag, DWORD* fifoSize);
    DWORD GetStreamBuffer(DWORD index, PVOID* buffer, DWORD* size);
    DWORD ProgramStream(DWORD index);
    DWORD SetStreamRun(DWORD index, DWORD run);
    DWORD GetLinkPosition(DWORD index, DWORD* position);
    DWORD SetStreamCallback(DWORD index, StreamCallback callback, PVOID argument);
    DWORD CloseStream(DWORD index);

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
    DWORD InstallIsrHandler(CDeviceRegKey* regKey, const DDKISRINFO& info);
    DWORD StartIst();
    static DWORD IstThreadProc(LPVOID controller);
    void IstLoop();
    void ServiceInterrupt();  // under the stream-table lock
    // Streams.
    void BuildStreamSlots();
    DWORD ClaimSlot(bool output, WAVEFORMATEX* format, BOOL widen, DWORD* index, WORD* formatWord);
    DWORD ResetStream(DWORD index);
    static BYTE AllocStreamTag(volatile LONG* mask);
    static void FreeStreamTag(volatile LONG* mask, BYTE tag);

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
    StreamSlot slots[kMaxStreams] = {};
    volatile LONG outputTagMask = 0;  // bit t-1 set while tag t is in use
    volatile LONG inputTagMask = 0;
    // Interrupt path.
    DWORD sysIntr = 0;
    HANDLE isrHandler = nullptr;
    HANDLE interruptEvent = nullptr;
    HANDLE istThread = nullptr;
    volatile LONG exitFlag = 0;
    CRITICAL_SECTION streamTableLock;
    CRITICAL_SECTION positionLock;
};
