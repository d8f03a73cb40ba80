/*
 * Makes polling the capture status words look like video arriving, with no clock involved. Each
 * read goes through ReadStatus, which flips the field bit on every fourth read while SetSignal has
 * the port switched on. Boards without a display get no such model.
 */
#include "sim/capture/capture_ports.h"

#include <mutex>
#include <string>

#include "driver/core/regs/capture_status_regs.h"

namespace sim::capture {

CapturePorts::CapturePorts(Board& board) : board_(board), ports_(board.Chip().capturePorts) {
    for (unsigned port = 0; port < ports_ && port < ::capture::PORTS; ++port) {
        board.Mmio().AddRegister({.name = "CAPTURE" + std::to_string(port) + "_STATUS",
                                  .offset = ::capture::STATUS[port],
                                  .read = [this, port](DWORD stored) { return ReadStatus(port, stored); }});
    }
}

void CapturePorts::SetSignal(unsigned port, bool present) {
    std::lock_guard guard(board_.Lock());
    signal_[port & 1] = present;
}

unsigned CapturePorts::StatusReads(unsigned port) const {
    std::lock_guard guard(board_.Lock());
    return reads_[port & 1];
}

// Runs under the board's lock, as every register access does.
DWORD CapturePorts::ReadStatus(unsigned port, DWORD stored) {
    ++reads_[port];
    // The count also runs without signal. If video starts after 6 reads, the second read from then
    // on flips the bit and already returns the new value.
    if (signal_[port] && reads_[port] % kReadsPerField == 0) field_[port] ^= ::capture::STATUS_FIELD;
    return (stored & ~::capture::STATUS_FIELD) | field_[port];
}

void InstallCapturePorts(Board& board) {
    if (board.Config().displayPresent) board.Attach<CapturePorts>(board);
}

}  // namespace sim::capture
