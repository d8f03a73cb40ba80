// The board's physical memory: one memory file holding system RAM and video
// memory. The board maps it once for its models; the platform maps pieces of
// the same file for the driver, so both see the same bytes.
#pragma once

#include <map>
#include <vector>

#include "platform/hardware.h"
#include "platform/types.h"

namespace sim {

struct Allocation {
    DWORD physical;
    DWORD size;
};

class PhysicalArena {
public:
    // Throws std::runtime_error when the memory file cannot be made.
    PhysicalArena(DWORD ramBase, DWORD ramSize, DWORD videoBase, DWORD videoSize);
    ~PhysicalArena();
    PhysicalArena(const PhysicalArena&) = delete;
    PhysicalArena& operator=(const PhysicalArena&) = delete;

    int Fd() const { return fd_; }
    DWORD RamBase() const { return ramBase_; }
    DWORD RamSize() const { return ramSize_; }
    DWORD VideoBase() const { return videoBase_; }
    DWORD VideoSize() const { return videoSize_; }

    // The RAM or video-memory range holding [physical, physical + size).
    bool Find(DWORD physical, platform::PhysicalRange* range) const;
    // Host pointer to `size` bytes at `physical`; null unless the whole range
    // lies in RAM or in video memory.
    BYTE* At(DWORD physical, DWORD size) const;
    bool Read(DWORD physical, void* out, DWORD size) const;
    bool Write(DWORD physical, const void* data, DWORD size);

    // Contiguous system RAM, page-granular, first fit.
    bool Allocate(DWORD size, DWORD alignment, DWORD* physical);
    bool Free(DWORD physical);
    // True when [physical, physical + size) lies inside one live allocation
    // (what a DMA model checks before touching system RAM).
    bool IsAllocated(DWORD physical, DWORD size) const;
    std::vector<Allocation> Allocations() const;

private:
    DWORD ramBase_, ramSize_, videoBase_, videoSize_;
    int fd_ = -1;
    BYTE* host_ = nullptr;
    size_t hostSize_ = 0;
    std::map<DWORD, DWORD> allocations_;  // physical -> page-rounded size
};

}  // namespace sim
