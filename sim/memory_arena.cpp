/*
 * Backs the board's RAM and video memory with one anonymous memory file, mapped once, with RAM
 * first and video right after it. Accesses by physical address go through At, which turns an
 * address range into a host pointer or null. Allocations cover RAM alone and are bookkeeping in an
 * address-ordered map, so reserving or freeing a block does not touch its bytes.
 */
#include "sim/memory_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace sim {
namespace {

constexpr DWORD kPage = 4096;

bool Inside(DWORD base, DWORD size, DWORD physical, DWORD length) {
    // The sums are 64-bit so that a range ending at the top of the address space does not wrap:
    // base 0xF0000000 with size 0x10000000 ends at 0x100000000.
    return physical >= base && uint64_t{physical} + length <= uint64_t{base} + size;
}

}  // namespace

PhysicalArena::PhysicalArena(DWORD ramBase, DWORD ramSize, DWORD videoBase, DWORD videoSize)
    : ramBase_(ramBase), ramSize_(ramSize), videoBase_(videoBase), videoSize_(videoSize) {
    hostSize_ = size_t{ramSize} + videoSize;
    fd_ = memfd_create("board-physical-memory", MFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
    if (ftruncate(fd_, static_cast<off_t>(hostSize_)) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        close(fd_);
        throw std::runtime_error("cannot size the physical memory file");
    }
    void* host = mmap(nullptr, hostSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (host == MAP_FAILED) {
        close(fd_);
        throw std::runtime_error("cannot map the physical memory file");
    }
    host_ = static_cast<BYTE*>(host);
}

PhysicalArena::~PhysicalArena() {
    munmap(host_, hostSize_);
    close(fd_);
}

// The last field is the range's offset in the memory file, which for video is ramSize_.
bool PhysicalArena::Find(DWORD physical, platform::PhysicalRange* range) const {
    if (Inside(ramBase_, ramSize_, physical, 1)) {
        *range = {platform::PhysicalKind::Memory, ramBase_, ramSize_, 0};
        return true;
    }
    if (Inside(videoBase_, videoSize_, physical, 1)) {
        *range = {platform::PhysicalKind::Memory, videoBase_, videoSize_, ramSize_};
        return true;
    }
    return false;
}

// The whole range must lie in one region; a range that runs past the end of RAM yields null even
// if video memory follows. With 0x04000000 bytes of RAM, video offset 0x100 is at host_ +
// 0x04000100.
BYTE* PhysicalArena::At(DWORD physical, DWORD size) const {
    if (Inside(ramBase_, ramSize_, physical, size)) return host_ + (physical - ramBase_);
    if (Inside(videoBase_, videoSize_, physical, size)) return host_ + ramSize_ + (physical - videoBase_);
    return nullptr;
}

bool PhysicalArena::Read(DWORD physical, void* out, DWORD size) const {
    const BYTE* from = At(physical, size);
    if (!from) return false;
    std::memcpy(out, from, size);
    return true;
}

bool PhysicalArena::Write(DWORD physical, const void* data, DWORD size) {
    BYTE* to = At(physical, size);
    if (!to) return false;
    std::memcpy(to, data, size);
    return true;
}

// First fit: walks the gaps between allocations in address order and takes the lowest that holds
// the rounded size. A size of 5000 takes 8192 bytes.
bool PhysicalArena::Allocate(DWORD size, DWORD alignment, DWORD* physical) {
    // The mask arithmetic below works only for powers of two.
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return false;
    if (alignment < kPage) alignment = kPage;
    const uint64_t rounded = (uint64_t{size} + kPage - 1) & ~uint64_t{kPage - 1};
    const uint64_t end = uint64_t{ramBase_} + ramSize_;
    uint64_t candidate = ramBase_;
    for (auto it = allocations_.begin();; ++it) {
        // Aligning can skip space: after a block ending at 0x1000, an alignment of 0x2000 moves
        // the candidate to 0x2000.
        candidate = (candidate + alignment - 1) & ~uint64_t{alignment - 1};
        const uint64_t gapEnd = it == allocations_.end() ? end : it->first;
        if (candidate + rounded <= gapEnd) {
            *physical = static_cast<DWORD>(candidate);
            allocations_[*physical] = static_cast<DWORD>(rounded);
            return true;
        }
        // The gap after the last block ends at the end of RAM and is the last one tried.
        if (it == allocations_.end()) return false;
        candidate = uint64_t{it->first} + it->second;
    }
}

// Takes the start address Allocate returned; an address inside a block frees nothing and returns
// false.
bool PhysicalArena::Free(DWORD physical) { return allocations_.erase(physical) == 1; }

bool PhysicalArena::IsAllocated(DWORD physical, DWORD size) const {
    // upper_bound finds the first block starting after the address, so the one before it is the
    // sole candidate. A range spanning two adjacent blocks counts as not allocated.
    auto it = allocations_.upper_bound(physical);
    if (it == allocations_.begin()) return false;
    --it;
    return Inside(it->first, it->second, physical, size);
}

std::vector<Allocation> PhysicalArena::Allocations() const {
    std::vector<Allocation> out;
    for (const auto& [physical, size] : allocations_) out.push_back({physical, size});
    return out;
}

}  // namespace sim
