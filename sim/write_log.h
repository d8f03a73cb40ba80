// An ordered log of the writes a register block saw, as the bus carried them.
#pragma once

#include <mutex>
#include <vector>

#include "platform/types.h"

namespace sim {

struct RegisterWrite {
    DWORD offset;
    unsigned width;  // 1, 2 or 4 bytes
    DWORD value;
    bool operator==(const RegisterWrite&) const = default;
};

class WriteLog {
public:
    void Append(DWORD offset, unsigned width, DWORD value);
    void Clear();
    size_t Size() const;
    std::vector<RegisterWrite> Entries() const;
    // Writes whose offset lies in [first, last], in order.
    std::vector<RegisterWrite> Between(DWORD first, DWORD last) const;
    std::vector<RegisterWrite> At(DWORD offset) const { return Between(offset, offset); }
    // The values written at one offset, in order (a register's history).
    std::vector<DWORD> ValuesAt(DWORD offset) const;

private:
    mutable std::mutex lock_;
    std::vector<RegisterWrite> entries_;
};

}  // namespace sim
