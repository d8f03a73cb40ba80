// The last-error value and the local heap.
#include "platform/error.h"

#include <atomic>
#include <cstdlib>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<unsigned> localAllocFailure{0};

// Counts the armed failure down; true for the call that is to fail.
bool LocalAllocFails() {
    unsigned left = localAllocFailure.load();
    while (left != 0 && !localAllocFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}
}  // namespace

void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

DWORD GetLastError() { return lastError; }

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if (LocalAllocFails()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte request still gets a block of its own, as on the board.
    SIZE_T size = uBytes == 0 ? 1 : uBytes;
    void* p = (uFlags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

void platform::FailNthLocalAlloc(unsigned n) { localAllocFailure.store(n); }
