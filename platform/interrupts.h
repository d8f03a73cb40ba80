// Interrupts: the kernel's logical interrupts (SysIntr), the device key's
// interrupt information and installable interrupt handlers.
//
// The board drives level lines by IRQ (platform::SetInterruptLine in
// platform/hardware.h). When a line rises, or is still up when a SysIntr on
// it is re-enabled, the kernel runs the line's handler:
//  - with installable handlers loaded on the IRQ, each in load order applies
//    its rule; the first that claims the interrupt names the SysIntr to
//    signal, and when none claims it the interrupt is dropped;
//  - without one, every initialised SysIntr mapped to the IRQ is signalled.
// A signalled SysIntr sets its event and stays masked until InterruptDone;
// InterruptDone unmasks it and, while the line is still up, runs the handler
// again. InterruptDisable detaches the event: nothing fires after it.
//
// SysIntr numbers map to IRQs as the board's firmware maps them: SysIntr
// SYSINTR_FIRMWARE + n is IRQ n unless a test maps it otherwise
// (platform::MapSysIntr).
#pragma once

#include "platform/types.h"

constexpr DWORD SYSINTR_NOP = 0;
constexpr DWORD SYSINTR_CHAIN = 2;  // an installable handler's "not mine"
constexpr DWORD SYSINTR_FIRMWARE = 16;
constexpr DWORD SYSINTR_UNDEFINED = 0xFFFFFFFF;
constexpr DWORD IRQ_UNSPECIFIED = 0xFFFFFFFF;

constexpr int DEVDLL_LEN = 64;
constexpr int DEVENTRY_LEN = 64;

// What the device key says of the device's interrupt. cbSize must be
// sizeof(DDKISRINFO) (268) on entry.
struct DDKISRINFO {
    DWORD cbSize;
    DWORD dwIrq;
    DWORD dwSysintr;
    WCHAR szIsrDll[DEVDLL_LEN];
    WCHAR szIsrHandler[DEVENTRY_LEN];
};
using PDDKISRINFO = DDKISRINFO*;
static_assert(sizeof(DDKISRINFO) == 268);

// Reads the interrupt values of an open device key: "Irq" (DWORD, missing
// gives IRQ_UNSPECIFIED), "SysIntr" (DWORD, missing gives SYSINTR_NOP),
// "IsrDll" and "IsrHandler" (strings, missing gives ""). Returns ERROR_SUCCESS;
// ERROR_INVALID_PARAMETER for a null record or a wrong cbSize,
// ERROR_INVALID_HANDLE for a key that does not open, ERROR_INVALID_DATA for a
// value of the wrong type or a name that does not fit its field. The record
// is filled only on success.
DWORD DDKReg_GetIsrInfo(HKEY hk, PDDKISRINFO pii);

// Links SysIntr to the event and enables it. Fails for SYSINTR_NOP, an
// unknown SysIntr, a null event or a SysIntr that is already initialised.
BOOL InterruptInitialize(DWORD idInt, HANDLE hEvent, LPVOID pvData, DWORD cbData);
// Ends the handling of a signalled SysIntr: unmasks it (see the top).
void InterruptDone(DWORD idInt);
// Masks the SysIntr and unlinks its event.
void InterruptDisable(DWORD idInt);

// Installable handlers. The kernel knows one generic handler, named
// platform::kGenericIsrDll with entry platform::kGenericIsrHandler (case
// blind, any folder); any other library or entry fails to load (null).
HANDLE LoadIntChainHandler(LPCWSTR lpFilename, LPCWSTR lpszFunctionName, BYTE bIRQ);
BOOL FreeIntChainHandler(HANDLE hInstance);

// The generic handler's rule, set with KernelLibIoControl(handle,
// IOCTL_GIISR_INFO, &info, sizeof info, ...). Until it is set the handler
// claims nothing. With CheckPort it reads PortSize bytes at PortAddr (a
// kernel static address through the register accessors, or a port number when
// PortIsIO) and claims the interrupt for SysIntr when (value & Mask) != 0;
// without CheckPort it always claims it. UseMaskReg is not offered (the
// rule is refused).
struct GIISR_INFO {
    DWORD SysIntr;
    BOOL CheckPort;
    BOOL PortIsIO;
    BOOL UseMaskReg;
    DWORD_PTR PortAddr;
    DWORD PortSize;
    DWORD Mask;
    DWORD_PTR MaskAddr;
};
using PGIISR_INFO = GIISR_INFO*;

constexpr DWORD IOCTL_GIISR_INFO = 0x100;

// Passes a request to a loaded installable handler. Fails (FALSE, last
// error ERROR_INVALID_PARAMETER) for an unknown handle, an unknown code, an
// input of the wrong size or a rule the handler does not offer.
BOOL KernelLibIoControl(HANDLE hLib, DWORD dwIoControlCode, LPVOID lpInBuf, DWORD nInBufSize, LPVOID lpOutBuf,
                        DWORD nOutBufSize, LPDWORD lpBytesReturned);

namespace platform {

inline constexpr const WCHAR* kGenericIsrDll = u"giisr.dll";
inline constexpr const WCHAR* kGenericIsrHandler = u"ISRHandler";

// Maps a SysIntr to an IRQ in place of the firmware's SYSINTR_FIRMWARE + n.
void MapSysIntr(DWORD sysIntr, DWORD irq);
// The n-th LoadIntChainHandler from now (1 = the next) fails; 0 cancels.
void FailNthIntChainLoad(unsigned n);

// What a test sees of the kernel's interrupt state.
size_t LoadedIntChainHandlers();
bool SysIntrMasked(DWORD sysIntr);       // signalled and waiting for InterruptDone
unsigned SysIntrSignals(DWORD sysIntr);  // times its event was set since InterruptInitialize

}  // namespace platform
