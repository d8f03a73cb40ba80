// Kernel information and cache maintenance.
#include <map>
#include <mutex>

#include "platform/memory.h"

namespace {

std::mutex lock;
std::map<DWORD, DWORD> information = {{KERNEL_INFO_PROCESSOR_COUNT, 1}};
std::vector<DWORD> cacheSyncs;

}  // namespace

DWORD QueryKernelInformation(DWORD index) {
    std::lock_guard guard(lock);
    auto it = information.find(index);
    // An index that was never set reads as 0, and looking it up with find adds no entry.
    return it == information.end() ? 0 : it->second;
}

void CacheSync(DWORD flags) {
    std::lock_guard guard(lock);
    cacheSyncs.push_back(flags);
}

namespace platform {

void SetKernelInformation(DWORD index, DWORD value) {
    std::lock_guard guard(lock);
    information[index] = value;
}

// The copy is made under the lock, so the caller can read it while CacheSync goes on appending.
std::vector<DWORD> CacheSyncLog() {
    std::lock_guard guard(lock);
    return cacheSyncs;
}

}  // namespace platform
