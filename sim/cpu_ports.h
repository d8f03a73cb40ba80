// The CPU's I/O port space: models claim port ranges; a claimed range is
// dispatched by the port the access starts at. Unclaimed ports read all ones.
// Every write is logged in order, except to counting sinks (0xED, whose byte
// writes serve as a microsecond delay), which only count.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

struct PortWrite {
    WORD port;
    unsigned width;
    DWORD value;
    bool operator==(const PortWrite&) const = default;
};

class CpuPorts {
public:
    using Read = std::function<DWORD(WORD port, unsigned width)>;
    using Write = std::function<void(WORD port, unsigned width, DWORD value)>;

    // `lock` is the board's lock; every access and inspection takes it.
    explicit CpuPorts(std::recursive_mutex& lock) : lock_(lock) {}

    void Claim(std::string name, WORD first, WORD last, Read read, Write write);
    // A register that keeps the last value written (0xCF9 reset control).
    void AddLatch(std::string name, WORD port);
    // A port whose writes are only counted.
    void AddCountingSink(std::string name, WORD port);

    DWORD In(WORD port, unsigned width);
    void Out(WORD port, unsigned width, DWORD value);

    std::vector<PortWrite> Writes() const;
    std::vector<PortWrite> WritesTo(WORD port) const;
    unsigned long long WriteCount(WORD port) const;
    void ClearLog();

private:
    struct Claimed {
        std::string name;
        WORD last;
        Read read;
        Write write;
        bool logged;
    };
    const Claimed* Find(WORD port) const;

    std::recursive_mutex& lock_;
    std::map<WORD, Claimed> claims_;  // by first port
    std::map<WORD, DWORD> latches_;
    std::map<WORD, unsigned long long> counts_;
    std::vector<PortWrite> writes_;
};

}  // namespace sim
