// A watch over the CRTC and sequencer register files, and over chosen 32-bit
// registers of the register window, for lost updates: a
// thread reads a register and writes it straight back (a read-modify-write),
// but another thread wrote the register in between, so the bits that other
// write changed are lost. The bus does not tell threads apart; the watch
// records which host thread made each access, as a logic analyser on a
// two-CPU board would tell the CPUs apart.
//
// Attach it before driver threads run:
//   auto& watch = board.Attach<sim::outputs::RegisterRaceWatch>(board);
// or, with registers of the window as well:
//   board.Attach<sim::outputs::RegisterRaceWatch>(board, std::vector<DWORD>{0xC294});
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
    std::string file;    // "CR", "SR" or "MMIO"
    DWORD index;         // the register index, or the window offset
    DWORD readValue;     // what the writer had read
    DWORD foreignValue;  // what the other thread wrote meanwhile
    DWORD written;       // what the writer then wrote
};

class RegisterRaceWatch : public Model {
public:
    explicit RegisterRaceWatch(Board& board, std::vector<DWORD> mmioOffsets = {});
    std::vector<LostUpdate> LostUpdates() const;
    // Accesses seen, per thread; a race needs at least two threads.
    size_t ThreadsSeen() const;

private:
    struct Access {
        int file = -1;
        DWORD index = 0;
        unsigned long long sequence = 0;
        bool read = false;
        DWORD value = 0;
    };
    struct LastWrite {
        unsigned long long sequence = 0;
        std::thread::id thread{};
        DWORD value = 0;
    };
    void Watch(int file, IndexedRegisterFile& registers);
    void OnRead(int file, DWORD index, DWORD value);
    void OnWrite(int file, DWORD index, DWORD written);

    mutable std::mutex lock_;
    unsigned long long sequence_ = 0;
    std::map<std::thread::id, Access> last_;
    std::map<std::pair<int, DWORD>, LastWrite> writes_;
    std::vector<LostUpdate> lost_;
};

}  // namespace sim::outputs
