// The CPU feature query and MXCSR load behind their test seam.
#include "platform/cpu.h"

#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <xmmintrin.h>
#define PLATFORM_HOST_X86 1
#endif

namespace {

// Answers the CPU feature query from a test override when one is set and from the host's CPUID
// otherwise. A requested MXCSR value is recorded first and then loaded into the real register
// where the host can take it. The override and the record share one state object that is never
// freed, and its lock guards both.
struct CpuState {
    std::mutex lock;
    std::optional<DWORD> fakeEdx;
    std::optional<DWORD> lastMxcsr;
};

CpuState& Cpu() {
    static CpuState& state = *new CpuState;
    return state;
}

DWORD HostCpuidEdx() {
#ifdef PLATFORM_HOST_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the host lacks leaf 1, and the query then falls through to 0,
    // meaning no features.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) return edx;
#endif
    return 0;
}

constexpr DWORD kSseBit = 1u << 25;

}  // namespace

namespace platform {

DWORD CpuidEdx() {
    CpuState& c = Cpu();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.fakeEdx.has_value() ? *c.fakeEdx : HostCpuidEdx();
}

void SetFakeCpuidEdx(DWORD edx) {
    CpuState& c = Cpu();
    std::lock_guard<std::mutex> guard(c.lock);
    c.fakeEdx = edx;
}

void ClearFakeCpuidEdx() {
    CpuState& c = Cpu();
    std::lock_guard<std::mutex> guard(c.lock);
    c.fakeEdx.reset();
}

void LoadMxcsr(DWORD value) {
    {
        // Recorded before the host check, so LastLoadedMxcsr also reports values the host refuses.
        // That check reads the host's own bit, so a faked EDX neither causes nor prevents a real
        // load.
        CpuState& c = Cpu();
        std::lock_guard<std::mutex> guard(c.lock);
        c.lastMxcsr = value;
    }
#ifdef PLATFORM_HOST_X86
    // Bits above 16 are reserved: loading them would fault, so such a value is only recorded.
    if ((HostCpuidEdx() & kSseBit) != 0 && value <= 0xFFFF) _mm_setcsr(value);
#endif
}

std::optional<DWORD> LastLoadedMxcsr() {
    CpuState& c = Cpu();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.lastMxcsr;
}

void ResetCpuSeam() {
    CpuState& c = Cpu();
    std::lock_guard<std::mutex> guard(c.lock);
    c.fakeEdx.reset();
    c.lastMxcsr.reset();
}

}  // namespace platform
