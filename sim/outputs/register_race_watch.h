// A watch over the CRTC and sequencer register files for lost updates: a
// thread reads a register and writes it straight back (a read-modify-write),
// but another thread wrote the register in between, so the bits that other
// write changed are lost. The bus does not tell threads apart; the watch
// records which host thread made each access, as a logic analyser on a
// two-CPU board would tell the CPUs apart.
//
// Attach it before driver threads run:
//   auto& watch = board.Attach<sim::outputs::RegisterRaceWatch>(board);
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/indexed_file.h"

namespace sim::outputs {

struct LostUpdate {
    std::string file;  // "CR" or "SR"
    BYTE index;
    BYTE readValue;    // what the writer had read
    BYTE foreignValue; // what the other thread wrote meanwhile
    BYTE written;      // what the writer then wrote
};

class RegisterRaceWatch : public Model {
public:
    explicit RegisterRaceWatch(Board& board);
    std::vector<LostUpdate> LostUpdates() const;
    // Accesses seen, per thread; a race needs at least two threads.
    size_t ThreadsSeen() const;

private:
    struct Access {
        int file = -1;
        BYTE index = 0;
        unsigned long long sequence = 0;
        bool read = false;
        BYTE value = 0;
    };
    struct LastWrite {
        unsigned long long sequence = 0;
        std::thread::id thread{};
        BYTE value = 0;
    };
    void Watch(int file, IndexedRegisterFile& registers);
    void OnRead(int file, BYTE index, BYTE value);
    void OnWrite(int file, BYTE index, BYTE written);

    mutable std::mutex lock_;
    unsigned long long sequence_ = 0;
    std::map<std::thread::id, Access> last_;
    LastWrite writes_[2][256];
    std::vector<LostUpdate> lost_;
};

}  // namespace sim::outputs
