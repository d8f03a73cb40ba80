/*
 * Keeps each function's configuration space as 64 DWORDs, each with a writable mask and optional
 * hooks. Port accesses pass through the address latch to ConfigRead and ConfigWrite, which find
 * the function and end in PciFunction::Read and Write. Peek, Poke and AddCapability work on the
 * stored DWORDs directly, so neither masks nor hooks apply to them.
 */
#include "sim/pci_bus.h"

namespace sim {
namespace {

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives
// 0xFFFF.
DWORD WidthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1); }

}  // namespace

PciFunction::PciFunction(PciAddress address, WORD vendor, WORD device, DWORD classCode, BYTE revision)
    : address_(address) {
    config_[kPciId / 4] = vendor | DWORD{device} << 16;
    config_[kPciClass / 4] = revision | (classCode & 0xFFFFFF) << 8;
    // Command: memory and I/O decode, bus master are software's to set.
    writable_[kPciCommand / 4] = 0x0000FFFF;
    // Other DWORDs keep a zero mask, so bus writes leave them unchanged until SetWritable or
    // SetBar opens them.
    writable_[0x3C / 4] = 0x000000FF;  // interrupt line
}

DWORD PciFunction::Peek(DWORD offset) const { return config_[(offset & 0xFF) / 4]; }

void PciFunction::Poke(DWORD offset, DWORD value) { config_[(offset & 0xFF) / 4] = value; }

std::array<BYTE, 256> PciFunction::Snapshot() const {
    std::array<BYTE, 256> bytes{};
    // Goes through Read, so read hooks show in the result and run four times per DWORD, once for
    // each byte.
    for (unsigned i = 0; i < 256; ++i) bytes[i] = static_cast<BYTE>(Read(i & ~3u, 4) >> (8 * (i & 3)));
    return bytes;
}

DWORD PciFunction::Read(DWORD offset, unsigned width) const {
    const DWORD aligned = offset & 0xFC;
    DWORD value = config_[aligned / 4];
    // The hook receives the whole stored DWORD even for a byte read, and its result is not stored.
    if (auto hook = readHooks_.find(aligned); hook != readHooks_.end()) value = hook->second(value);
    return (value >> (8 * (offset & 3))) & WidthMask(width);
}

void PciFunction::Write(DWORD offset, unsigned width, DWORD value) {
    const DWORD aligned = offset & 0xFC;
    const DWORD shift = 8 * (offset & 3);
    // Only bits both writable and covered by the access change. A byte write at 0x3D covers
    // 0xFF00, which the interrupt line's mask 0xFF excludes, so nothing changes.
    const DWORD mask = writable_[aligned / 4] & (WidthMask(width) << shift);
    const DWORD old = config_[aligned / 4];
    const DWORD now = (old & ~mask) | ((value << shift) & mask);
    config_[aligned / 4] = now;
    // Runs after the store, even when no bit changed, so the hook can already read the new value
    // back.
    if (auto hook = writeHooks_.find(aligned); hook != writeHooks_.end()) hook->second(old, now);
}

void PciFunction::SetWritable(DWORD offset, DWORD mask) { writable_[(offset & 0xFF) / 4] = mask; }

// With value 0xD0000008 and size 0x1000000 the mask is 0xFF000000; after a write of all ones the
// BAR reads 0xFF000008, flag bits kept.
void PciFunction::SetBar(unsigned index, DWORD value, DWORD size) {
    const DWORD offset = kPciBar0 + 4 * index;
    Poke(offset, value);
    // The address bits below the size read back 0 when software sizes the BAR.
    SetWritable(offset, ~(size - 1));
}

// A DWORD holds one read hook: a second registration at any offset within it replaces the first.
void PciFunction::OnRead(DWORD offset, std::function<DWORD(DWORD)> hook) {
    readHooks_[offset & 0xFC] = std::move(hook);
}

void PciFunction::OnWrite(DWORD offset, std::function<void(DWORD, DWORD)> hook) {
    writeHooks_[offset & 0xFC] = std::move(hook);
}

BYTE PciFunction::AddCapability(BYTE id, const std::vector<BYTE>& body) {
    const BYTE at = nextCapability_;
    auto putByte = [this](DWORD offset, BYTE byte) {
        DWORD& word = config_[offset / 4];
        const DWORD shift = 8 * (offset & 3);
        word = (word & ~(0xFFu << shift)) | DWORD{byte} << shift;
    };
    putByte(at, id);
    // A next pointer of 0 ends the list; the new capability is always its tail.
    putByte(at + 1, 0);
    for (size_t i = 0; i < body.size() && at + 2 + i < 256; ++i) putByte(static_cast<DWORD>(at + 2 + i), body[i]);
    // Zero can mean an empty list because capabilities start at 0x40.
    if (lastCapability_ == 0) {
        putByte(kPciCapPointer, at);
        config_[kPciCommand / 4] |= 0x10u << 16;  // status: capability list
    } else {
        putByte(lastCapability_ + 1, at);
    }
    lastCapability_ = at;
    // Rounds up to the next DWORD: at 0x40 a 7-byte body ends at 0x49, and the next capability
    // starts at 0x4C.
    nextCapability_ = static_cast<BYTE>((at + 2 + body.size() + 3) & ~3u);
    return at;
}

// Replacing a function destroys the old one, so pointers and references to it become invalid.
PciFunction& PciBus::Add(PciAddress address, WORD vendor, WORD device, DWORD classCode, BYTE revision) {
    auto& slot = functions_[address];
    slot = std::make_unique<PciFunction>(address, vendor, device, classCode, revision);
    return *slot;
}

void PciBus::Remove(PciAddress address) { functions_.erase(address); }

PciFunction* PciBus::Find(PciAddress address) {
    auto it = functions_.find(address);
    return it == functions_.end() ? nullptr : it->second.get();
}

const PciFunction* PciBus::Find(PciAddress address) const {
    auto it = functions_.find(address);
    return it == functions_.end() ? nullptr : it->second.get();
}

// The map's key order makes this ascending by bus, then device, then function.
std::vector<PciAddress> PciBus::Functions() const {
    std::vector<PciAddress> out;
    for (const auto& [address, function] : functions_) out.push_back(address);
    return out;
}

bool PciBus::ConfigRead(PciAddress address, DWORD offset, unsigned width, DWORD* value) const {
    const PciFunction* function = Find(address);
    if (!function) {
        *value = WidthMask(width);
        return false;
    }
    DWORD read = function->Read(offset, width);
    // Header type bit 7 tells software to look at functions 1-7 of the device.
    if ((offset & 0xFC) == kPciHeader && address.function == 0) {
        for (BYTE fn = 1; fn < 8; ++fn) {
            if (Find({address.bus, address.device, fn})) {
                // The bit is moved to where the access sees it: a byte read at 0x0E gets 0x80, one
                // at 0x0C gets nothing.
                read |= (0x80u << 16) >> (8 * (offset & 3)) & WidthMask(width);
                break;
            }
        }
    }
    *value = read;
    return true;
}

bool PciBus::ConfigWrite(PciAddress address, DWORD offset, unsigned width, DWORD value) {
    PciFunction* function = Find(address);
    if (!function) return false;
    function->Write(offset, width, value);
    return true;
}

// Latch 0x8001100C with port 0xCFE gives bus 1, device 2, function 0, offset 0x0E. When the enable
// bit is clear the outputs stay unset, so callers must test the result first.
bool PciBus::Latched(PciAddress* address, DWORD* offset, WORD port) const {
    if (!(latch_ & 0x80000000u)) return false;
    address->bus = static_cast<BYTE>(latch_ >> 16);
    address->device = static_cast<BYTE>((latch_ >> 11) & 31);
    address->function = static_cast<BYTE>((latch_ >> 8) & 7);
    *offset = (latch_ & 0xFC) | (port & 3);
    return true;
}

DWORD PciBus::PortRead(WORD port, unsigned width) const {
    if (port == 0xCF8) return width == 4 ? latch_ : WidthMask(width);
    PciAddress address;
    DWORD offset;
    DWORD value = WidthMask(width);
    // The result can be ignored: value is already all ones, and ConfigRead fills in the same when
    // no function answers.
    if (Latched(&address, &offset, port)) ConfigRead(address, offset, width, &value);
    return value;
}

void PciBus::PortWrite(WORD port, unsigned width, DWORD value) {
    if (port == 0xCF8) {
        // A narrower write to 0xCF8 is dropped and the latch keeps its address.
        if (width == 4) latch_ = value;
        return;
    }
    PciAddress address;
    DWORD offset;
    if (Latched(&address, &offset, port)) ConfigWrite(address, offset, width, value);
}

}  // namespace sim
