/*
 * Keeps register writes in arrival order behind one mutex; queries return copies, so a caller can
 * walk a result while other threads append.
 */
#include "sim/write_log.h"

namespace sim {

void WriteLog::Append(DWORD offset, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    entries_.push_back({offset, width, value});
}

void WriteLog::Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

size_t WriteLog::Size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

std::vector<RegisterWrite> WriteLog::Entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

std::vector<RegisterWrite> WriteLog::Between(DWORD first, DWORD last) const {
    std::lock_guard guard(lock_);
    std::vector<RegisterWrite> out;
    for (const auto& entry : entries_)
        if (entry.offset >= first && entry.offset <= last) out.push_back(entry);
    return out;
}

// Takes no lock here because At locks through Between, and std::mutex must not be locked twice by
// one thread.
std::vector<DWORD> WriteLog::ValuesAt(DWORD offset) const {
    std::vector<DWORD> out;
    for (const auto& entry : At(offset)) out.push_back(entry.value);
    return out;
}

}  // namespace sim
