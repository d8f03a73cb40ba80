// The chip's video capture ports as their status words show them: while the
// external decoder on a port delivers video, bit 5 of the port's status word
// (0x300 for port 0, 0x1310 for port 1) toggles with every field; without
// video it keeps its value. Board time runs in status reads here, as for
// the display status: a field lasts a few reads of the word. The other bits
// of the word are plain latches.
//
// A chip has the ports its row names (port 0 only, both, or none); a port
// starts without signal.
#pragma once

#include "platform/types.h"
#include "sim/board.h"

namespace sim::capture {

class CapturePorts : public Model {
public:
    // Reads of a status word that make one field.
    static constexpr unsigned kReadsPerField = 4;

    explicit CapturePorts(Board& board);

    DWORD Ports() const { return ports_; }
    // Video comes in on the port (true) or stops.
    void SetSignal(unsigned port, bool present);
    // Reads of the port's status word so far.
    unsigned StatusReads(unsigned port) const;

private:
    DWORD ReadStatus(unsigned port, DWORD stored);

    Board& board_;
    DWORD ports_;
    bool signal_[2] = {false, false};
    unsigned reads_[2] = {0, 0};
    DWORD field_[2] = {0, 0};
};

void InstallCapturePorts(Board& board);

}  // namespace sim::capture
