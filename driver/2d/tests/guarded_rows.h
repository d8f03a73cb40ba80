// Source rows for tests that must show nothing is read outside a row.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/types.h"

namespace blt_test {

// Rows of `rowBytes` bytes, each alone on a page between two inaccessible
// pages, at the end of its page (a read past the row faults) or at its start
// (a read before it faults).
class GuardedRows {
public:
    GuardedRows(size_t rowBytes, int rows, bool atPageEnd) : rows_(rows) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (2 * static_cast<size_t>(rows) + 1) * page_;
        base_ = static_cast<BYTE*>(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        for (int i = 0; i < rows; ++i) mprotect(base_ + (2 * i + 1) * page_, page_, PROT_READ | PROT_WRITE);
        first_ = base_ + page_ + (atPageEnd ? page_ - rowBytes : 0);
        for (int i = 0; i < rows; ++i) std::memset(Row(i), 0x40 + i, rowBytes);
    }
    ~GuardedRows() { munmap(base_, size_); }
    GuardedRows(const GuardedRows&) = delete;
    GuardedRows& operator=(const GuardedRows&) = delete;
    BYTE* Row(int i) { return first_ + 2 * page_ * static_cast<size_t>(i); }
    int Stride() const { return static_cast<int>(2 * page_); }
    int Rows() const { return rows_; }

private:
    int rows_;
    size_t page_ = 0, size_ = 0;
    BYTE* base_ = nullptr;
    BYTE* first_ = nullptr;
};

}  // namespace blt_test
