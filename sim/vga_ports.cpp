/*
 * Dispatches byte reads and writes by port number to four indexed register files, a DAC and a few
 * plain latches; wider accesses are built from those byte accesses. The constructor ties the units
 * together: a sequencer bit picks the DAC palette, a CRTC bit its width, and a strobe in SR40
 * starts a countdown that reads of SR3C run down. Some reads therefore change state, so an extra
 * read can alter what the next one returns.
 */
#include "sim/vga_ports.h"

#include "driver/core/regs/gamma_regs.h"

namespace sim {
namespace {

constexpr BYTE kSR1A = 0x1A;  // bit 0: the DAC data port reaches the second palette
constexpr BYTE kSR3C = 0x3C;  // bit 3: IGA1 PLL locked, bit 2: IGA2 PLL locked
constexpr BYTE kSR40 = 0x40;  // bit 1: IGA1 PLL strobe, bit 2: IGA2 PLL strobe

constexpr BYTE kLockBit[2] = {0x08, 0x04};
constexpr BYTE kStrobeBit[2] = {0x02, 0x04};

}  // namespace

// The handlers capture this, so the object has to stay at one address while they are in use.
VgaPorts::VgaPorts() {
    dac_.SetSelector([this] { return static_cast<unsigned>(sequencer_.Get(kSR1A) & 1); });
    dac_.SetWidthSource([this](unsigned which) {
        // Only the first palette can be 8 bits wide; the second stays at 6 whatever CR33 holds.
        const bool gammaTable = which == 0 && (crtc_.Get(vga::IndexOf(gamma_regs::CR33)) & gamma_regs::CR33_GAMMA_ENABLE);
        return gammaTable ? DacWidth::Eight : DacWidth::Six;
    });
    sequencer_.OnWrite(kSR40, [this](BYTE, BYTE old, BYTE value) {
        for (unsigned pipe = 0; pipe < 2; ++pipe) {
            // Only a change from 0 to 1 counts: writing 0x02 over a stored 0x02 leaves relock_ and
            // strobes_ alone.
            if ((value & kStrobeBit[pipe]) && !(old & kStrobeBit[pipe])) {
                relock_[pipe] = lockDelay_;
                ++strobes_[pipe];
            }
        }
        return value;
    });
    sequencer_.OnRead(kSR3C, [this](BYTE, BYTE stored) { return ReadSequencerLock(stored); });
}

// Replaces the stored lock bits with computed ones. Each read takes one count from a relocking
// pipe: with a delay of 2 after an IGA1 strobe and IGA2 locked, two reads give 0x04 in these bits
// and the third 0x0C. A count of kNever is not run down, so it lasts until the next strobe.
BYTE VgaPorts::ReadSequencerLock(BYTE stored) {
    BYTE value = stored & ~(kLockBit[0] | kLockBit[1]);
    for (unsigned pipe = 0; pipe < 2; ++pipe) {
        if (neverLock_) continue;
        if (relock_[pipe] == 0) {
            value |= kLockBit[pipe];
        } else if (relock_[pipe] != kNever) {
            --relock_[pipe];
        }
    }
    return value;
}

BYTE VgaPorts::Read(WORD port) {
    switch (port) {
    case 0x3C0: return attribute_.Index();
    case 0x3C1: return attribute_.ReadData();
    case 0x3C2: return 0;  // input status 0
    case 0x3C3: return enable_;
    case 0x3C4: return sequencer_.Index();
    case 0x3C5: return sequencer_.ReadData();
    case 0x3C6: return dac_.Mask();
    case 0x3C7: return dac_.State();
    case 0x3C8: return dac_.WriteIndex();
    case 0x3C9: return dac_.ReadData();
    case 0x3CA: return feature_;
    case 0x3CC: return misc_;
    case 0x3CE: return graphics_.Index();
    case 0x3CF: return graphics_.ReadData();
    case 0x3D4: return crtc_.Index();
    case 0x3D5: return crtc_.ReadData();
    case 0x3DA:
        attributeAtData_ = false;
        return inputStatus1_ ? inputStatus1_() : 0;
    default:
        if (port >= kFirstPort && port <= kLastPort) return otherPorts_[port - kFirstPort];
        return 0xFF;
    }
}

void VgaPorts::Write(WORD port, BYTE value) {
    switch (port) {
    case 0x3C0:
        if (attributeAtData_)
            attribute_.WriteData(value);
        else
            attribute_.SetIndex(value);
        attributeAtData_ = !attributeAtData_;
        return;
    case 0x3C2: misc_ = value; return;
    case 0x3C3: enable_ = value; return;
    case 0x3C4: sequencer_.SetIndex(value); return;
    case 0x3C5: sequencer_.WriteData(value); return;
    case 0x3C6: dac_.SetMask(value); return;
    case 0x3C7: dac_.SetReadIndex(value); return;
    case 0x3C8: dac_.SetWriteIndex(value); return;
    case 0x3C9: dac_.WriteData(value); return;
    case 0x3CE: graphics_.SetIndex(value); return;
    case 0x3CF: graphics_.WriteData(value); return;
    case 0x3D4: crtc_.SetIndex(value); return;
    case 0x3D5: crtc_.WriteData(value); return;
    case 0x3DA: feature_ = value; return;
    default:
        if (port >= kFirstPort && port <= kLastPort) otherPorts_[port - kFirstPort] = value;
        return;
    }
}

DWORD VgaPorts::Read(WORD port, unsigned width) {
    DWORD value = 0;
    for (unsigned i = 0; i < width; ++i) value |= DWORD{Read(static_cast<WORD>(port + i))} << (8 * i);
    if (width >= 2) {
        IndexedRegisterFile* file = port == 0x3C4 ? &sequencer_ : port == 0x3D4 ? &crtc_ : nullptr;
        // Flips just the low byte, the index, and leaves the data byte intact. Byte reads do not
        // use up a broken echo.
        if (file && file->ConsumeEchoBreak()) value ^= 0xFF;  // the index moved before the read
    }
    return value;
}

void VgaPorts::Write(WORD port, unsigned width, DWORD value) {
    // The low byte goes first so that 0x5A12 sent to 0x3C4 selects index 0x12 before 0x5A reaches
    // the data port.
    for (unsigned i = 0; i < width; ++i) Write(static_cast<WORD>(port + i), static_cast<BYTE>(value >> (8 * i)));
}

}  // namespace sim
