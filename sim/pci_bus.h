// The PCI bus: configuration spaces of 256 bytes per function, reached by
// bus/device/function and through configuration mechanism 1 (address latch at
// CPU port 0xCF8, data at 0xCFC-0xCFF). One store serves both.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace sim {

struct PciAddress {
    BYTE bus = 0;
    BYTE device = 0;
    BYTE function = 0;
    auto operator<=>(const PciAddress&) const = default;
};

// Standard header offsets.
enum : DWORD {
    kPciId = 0x00,          // vendor | device << 16
    kPciCommand = 0x04,     // command | status << 16
    kPciClass = 0x08,       // revision | class code << 8
    kPciHeader = 0x0C,      // header type in byte 0x0E, bit 7: multi-function
    kPciBar0 = 0x10,
    kPciCapPointer = 0x34,
};

class PciFunction {
public:
    // classCode is the 24-bit base class | sub-class | interface (0x030000).
    PciFunction(PciAddress address, WORD vendor, WORD device, DWORD classCode, BYTE revision);

    PciAddress Address() const { return address_; }
    WORD VendorId() const { return static_cast<WORD>(Peek(kPciId)); }
    WORD DeviceId() const { return static_cast<WORD>(Peek(kPciId) >> 16); }

    // Bus access: width 1, 2 or 4 within one DWORD. Writes keep the bits
    // outside the DWORD's writable mask, then call its hooks.
    DWORD Read(DWORD offset, unsigned width) const;
    void Write(DWORD offset, unsigned width, DWORD value);

    // Raw DWORD at a 4-aligned offset, no masks or hooks.
    DWORD Peek(DWORD offset) const;
    void Poke(DWORD offset, DWORD value);
    std::array<BYTE, 256> Snapshot() const;

    void SetWritable(DWORD offset, DWORD mask);
    // A memory BAR: value (with any flag bits it carries) and a power-of-two
    // size; software can size it by writing all ones.
    void SetBar(unsigned index, DWORD value, DWORD size);
    void OnRead(DWORD offset, std::function<DWORD(DWORD stored)> hook);
    void OnWrite(DWORD offset, std::function<void(DWORD old, DWORD now)> hook);
    // Appends a capability (id, next pointer, then `body`) to the capability
    // list, sets status bit 4, and returns the capability's offset.
    BYTE AddCapability(BYTE id, const std::vector<BYTE>& body);

private:
    PciAddress address_;
    std::array<DWORD, 64> config_{};
    std::array<DWORD, 64> writable_{};
    std::map<DWORD, std::function<DWORD(DWORD)>> readHooks_;
    std::map<DWORD, std::function<void(DWORD, DWORD)>> writeHooks_;
    BYTE nextCapability_ = 0x40;
    BYTE lastCapability_ = 0;
};

class PciBus {
public:
    // Adds (or replaces) the function at `address`.
    PciFunction& Add(PciAddress address, WORD vendor, WORD device, DWORD classCode, BYTE revision);
    void Remove(PciAddress address);
    PciFunction* Find(PciAddress address);
    const PciFunction* Find(PciAddress address) const;
    std::vector<PciAddress> Functions() const;

    // False when nothing answers (the caller sees all ones).
    bool ConfigRead(PciAddress address, DWORD offset, unsigned width, DWORD* value) const;
    bool ConfigWrite(PciAddress address, DWORD offset, unsigned width, DWORD value);

    // Mechanism 1: a 32-bit access at 0xCF8 is the address latch
    // (bit 31 enable, bus 23-16, device 15-11, function 10-8, register 7-2);
    // 0xCFC-0xCFF carry the data of the latched DWORD.
    DWORD PortRead(WORD port, unsigned width) const;
    void PortWrite(WORD port, unsigned width, DWORD value);
    DWORD AddressLatch() const { return latch_; }

private:
    bool Latched(PciAddress* address, DWORD* offset, WORD port) const;

    std::map<PciAddress, std::unique_ptr<PciFunction>> functions_;
    DWORD latch_ = 0;
};

}  // namespace sim
