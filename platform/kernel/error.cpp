// The last-error value and the local heap.
#include "platform/error.h"

#include <cstdlib>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

DWORD GetLastError() { return lastError; }

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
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
