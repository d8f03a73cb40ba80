// The VGA ports of the chip, reached both as CPU I/O ports and through the
// register window's port image (port p at window offset 0x8000 + p).
//
//  0x3C0/0x3C1  attribute controller: index/data through one flip-flop that a
//               read of 0x3DA resets; 0x3C1 reads the selected register
//  0x3C2        misc output (write); reads input status 0 (0)
//  0x3C3        video subsystem enable; cheap to read (delay loops spin on it)
//  0x3C4/0x3C5  sequencer index/data
//  0x3C6..0x3C9 DAC mask, read index/state, write index, data
//  0x3CA        feature control (read)
//  0x3CC        misc output (read)
//  0x3CE/0x3CF  graphics controller index/data
//  0x3D4/0x3D5  CRTC index/data
//  0x3DA        input status 1 (from the display status model)
// Wider accesses split into byte accesses at consecutive ports, low byte
// first, as the bus does: a 16-bit write to an index port is index | data << 8
// and a 16-bit read of it returns index | data << 8.
//
// The chip's own behaviour here: SR1A bit 0 chooses the DAC palette; SR3C
// bits 3 (IGA1) and 2 (IGA2) report the pixel PLLs locked, a strobe of SR40
// bit 1 (IGA1) or bit 2 (IGA2) relocks them.
#pragma once

#include <functional>

#include "platform/types.h"
#include "sim/dac.h"
#include "sim/indexed_file.h"

namespace sim {

class VgaPorts {
public:
    static constexpr WORD kFirstPort = 0x3B0;
    static constexpr WORD kLastPort = 0x3DF;
    static constexpr unsigned kNever = ~0u;

    VgaPorts();

    BYTE Read(WORD port);
    void Write(WORD port, BYTE value);
    DWORD Read(WORD port, unsigned width);
    void Write(WORD port, unsigned width, DWORD value);

    IndexedRegisterFile& Sequencer() { return sequencer_; }
    IndexedRegisterFile& Crtc() { return crtc_; }
    IndexedRegisterFile& Graphics() { return graphics_; }
    IndexedRegisterFile& Attribute() { return attribute_; }
    Dac& DacUnit() { return dac_; }
    const IndexedRegisterFile& Sequencer() const { return sequencer_; }
    const IndexedRegisterFile& Crtc() const { return crtc_; }
    const IndexedRegisterFile& Graphics() const { return graphics_; }
    const IndexedRegisterFile& Attribute() const { return attribute_; }
    const Dac& DacUnit() const { return dac_; }
    BYTE Misc() const { return misc_; }
    void SetMisc(BYTE value) { misc_ = value; }
    BYTE VideoSubsystemEnable() const { return enable_; }
    bool AttributeFlipFlopAtData() const { return attributeAtData_; }

    // Input status 1 (0x3DA) comes from the display status model.
    void SetInputStatus1(std::function<BYTE()> source) { inputStatus1_ = std::move(source); }

    // PLL lock switches: after a strobe the lock bit reads 0 for `reads` reads
    // of SR3C (0 by default: locked at once); never-lock keeps both bits 0.
    void SetPllLockDelay(unsigned reads) { lockDelay_ = reads; }
    void SetPllNeverLocks(bool never) { neverLock_ = never; }
    // Number of strobes seen per pipe (0 = IGA1, 1 = IGA2).
    unsigned PllStrobes(unsigned pipe) const { return strobes_[pipe & 1]; }

private:
    BYTE ReadSequencerLock(BYTE stored);

    IndexedRegisterFile sequencer_{"SR"};
    IndexedRegisterFile crtc_{"CR"};
    IndexedRegisterFile graphics_{"GR"};
    IndexedRegisterFile attribute_{"AR"};
    Dac dac_;
    BYTE misc_ = 0;
    BYTE enable_ = 0;
    BYTE feature_ = 0;
    bool attributeAtData_ = false;
    std::function<BYTE()> inputStatus1_;
    unsigned lockDelay_ = 0;
    bool neverLock_ = false;
    unsigned relock_[2] = {0, 0};
    unsigned strobes_[2] = {0, 0};
    BYTE otherPorts_[kLastPort - kFirstPort + 1] = {};
};

}  // namespace sim
