/*
 * Turns register writes at the parameter port into calls to the listening models. Readers are kept
 * in lists and called in the order they were added, while a read of the select register has a
 * single source, the last one set.
 */
#include "sim/engine3d/parameter_port.h"

#include "driver/3dutils/regs/engine3d_regs.h"
#include "sim/engine3d/engine3d_chip.h"

namespace sim::engine3d {

ParameterPort& ParameterPort::On(Board& board) {
    // Looking for an attached port first keeps all models on the same reader lists and registers
    // the offsets once.
    if (ParameterPort* port = board.Find<ParameterPort>()) return *port;
    return board.Attach<ParameterPort>(board);
}

ParameterPort::ParameterPort(Board& board) {
    RegisterWindow& mmio = board.Mmio();
    mmio.AddRegister({.name = "parameter space", .offset = ::engine3d::SPACE_SELECT,
                      .read = [this](DWORD stored) { return readSpace_ ? readSpace_() : stored; },
                      .write = [this](DWORD, DWORD now) {
                          for (const auto& reader : spaceReaders_) reader(now);
                      }});
    // The last offset is inclusive: the newer core's loop runs once, the older core's once per
    // 4-byte step.
    const DWORD last = Engine3DHardwareOf(board.Chip()).olderCore ? ::engine3d::DATA_PORT_LAST : ::engine3d::DATA_PORT;
    for (DWORD offset = ::engine3d::DATA_PORT; offset <= last; offset += 4)
        mmio.AddRegister({.name = "parameter data", .offset = offset, .write = [this, offset](DWORD, DWORD now) {
                              for (const auto& reader : dataReaders_) reader(offset, now);
                          }});
}

void ParameterPort::OnSpace(std::function<void(DWORD)> reader) { spaceReaders_.push_back(std::move(reader)); }

void ParameterPort::OnData(std::function<void(DWORD, DWORD)> reader) { dataReaders_.push_back(std::move(reader)); }

void ParameterPort::ReadSpaceAs(std::function<DWORD()> read) { readSpace_ = std::move(read); }

}  // namespace sim::engine3d
