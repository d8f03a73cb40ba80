// DVI monitors on the simulated board for the DVI and transmitter tests: a
// monitor behind each kind of TMDS source, wired as a board with that source
// would wire it (the DDC lines on the transmitter's port, the link leaving the
// chip by the pad group the chip gives it).
#pragma once

#include <ostream>
#include <vector>

#include "driver/core/hw_globals.h"
#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/dvi_monitor.h"

namespace dvi_test {

struct SourceCase {
    const char* name;
    BYTE kind;      // the DVI record kind the driver must make of it
    WORD chip;
    BYTE port;      // the transmitter's port, or the integrated encoder's DDC port
    BYTE address;   // 0 for the integrated encoder
    DWORD padGroup;
};
inline void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// One of each external transmitter on an RK80 (whose transmitters leave by
// pad group 0x2), and the integrated encoder of an RK20 with its DDC on 0x31.
constexpr SourceCase KIND_1{"Kind1", 1, CHIP_RK80, 0x31, 0x10, 0x2};
constexpr SourceCase KIND_8{"Kind8", 8, CHIP_RK80, 0x25, 0x70, 0x2};
constexpr SourceCase KIND_4{"Kind4", 4, CHIP_RK80, 0x2C, 0xEA, 0x2};
constexpr SourceCase KIND_2{"Kind2", 2, CHIP_RK20, 0x31, 0, 0x8};
constexpr SourceCase SOURCES[] = {KIND_1, KIND_8, KIND_4, KIND_2};

struct DviRig {
    sim::i2c::TmdsSource* source = nullptr;
    sim::i2c::TransmitterRegisters* transmitter = nullptr;  // null for the integrated encoder
    sim::i2c::DacTransmitter* dac = nullptr;                // kind 4
    sim::outputs::DviMonitor* monitor = nullptr;
};

inline sim::i2c::I2CBus& Bus(sim::Board& board, BYTE port) {
    return *board.Find<sim::i2c::I2CBuses>()->Port(port);
}

// The source of the case on the board, and a monitor with the EDID behind it
// (an EDID 2.0 EEPROM too when edid2 is given).
inline DviRig AttachDvi(sim::Board& board, const SourceCase& c, std::vector<BYTE> edid,
                        std::vector<BYTE> edid2 = {}) {
    DviRig rig;
    sim::i2c::I2CBus& bus = Bus(board, c.port);
    switch (c.kind) {
        case 1:
        case 8: {
            auto& t = bus.Attach<sim::i2c::SenseTransmitter>(c.address, BYTE{c.kind == 1 ? BYTE{0x92} : BYTE{0x06}});
            rig.source = &t;
            rig.transmitter = &t;
            break;
        }
        case 4: {
            auto& t = bus.Attach<sim::i2c::DacTransmitter>(c.address);
            rig.source = &t;
            rig.transmitter = &t;
            rig.dac = &t;
            break;
        }
        default: rig.source = &board.Attach<sim::outputs::IntegratedTmds>(board); break;
    }
    rig.monitor = &board.Attach<sim::outputs::DviMonitor>(board, *rig.source, c.port, c.padGroup, std::move(edid),
                                                          std::move(edid2));
    return rig;
}

}  // namespace dvi_test
