/*
 * Routes port accesses to the handlers that claimed them and records the writes for later
 * inspection. Handlers run with the board's lock held; the lock is recursive, so a handler may
 * access ports itself.
 */
#include "sim/cpu_ports.h"

namespace sim {

void CpuPorts::Claim(std::string name, WORD first, WORD last, Read read, Write write) {
    std::lock_guard guard(lock_);
    claims_[first] = Claimed{std::move(name), last, std::move(read), std::move(write), true};
}

void CpuPorts::AddLatch(std::string name, WORD port) {
    Claim(
        std::move(name), port, port, [this](WORD at, unsigned) { return latches_[at]; },
        [this](WORD at, unsigned, DWORD value) { latches_[at] = value; });
}

void CpuPorts::AddCountingSink(std::string name, WORD port) {
    std::lock_guard guard(lock_);
    claims_[port] = Claimed{std::move(name), port, nullptr, nullptr, false};
}

const CpuPorts::Claimed* CpuPorts::Find(WORD port) const {
    // Only the nearest claim starting at or below the port is tried, so ranges must not overlap.
    // With 0x3C0-0x3DF and 0x3C8-0x3C9 both claimed, port 0x3D0 would count as unclaimed.
    auto it = claims_.upper_bound(port);
    if (it == claims_.begin()) return nullptr;
    --it;
    return port <= it->second.last ? &it->second : nullptr;
}

DWORD CpuPorts::In(WORD port, unsigned width) {
    std::lock_guard guard(lock_);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for width 4. Width 2
    // gives 0xFFFF.
    const DWORD ones = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    const Claimed* claim = Find(port);
    return claim && claim->read ? claim->read(port, width) & ones : ones;
}

void CpuPorts::Out(WORD port, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    const Claimed* claim = Find(port);
    ++counts_[port];
    // Logging before the handler runs puts a write ahead of those its handler makes in turn.
    if (!claim || claim->logged) writes_.push_back({port, width, value});
    if (claim && claim->write) claim->write(port, width, value);
}

std::vector<PortWrite> CpuPorts::Writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

std::vector<PortWrite> CpuPorts::WritesTo(WORD port) const {
    std::lock_guard guard(lock_);
    std::vector<PortWrite> out;
    for (const auto& write : writes_)
        if (write.port == port) out.push_back(write);
    return out;
}

unsigned long long CpuPorts::WriteCount(WORD port) const {
    std::lock_guard guard(lock_);
    auto it = counts_.find(port);
    return it == counts_.end() ? 0 : it->second;
}

void CpuPorts::ClearLog() {
    std::lock_guard guard(lock_);
    writes_.clear();
    counts_.clear();
}

}  // namespace sim
