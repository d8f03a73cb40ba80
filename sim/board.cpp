/*
 * Turns a configuration into a simulated machine and answers the platform's PCI, port and
 * physical-memory calls. Construction validates the configuration first, then fills the PCI bus
 * and claims the CPU ports, and lets the add-on models plug in last. A physical register access is
 * offered to the board's own windows, then to those added by models, and is reported as a fault if
 * neither decodes it. CPU ports and the port image in the register window lead to the same VGA
 * state. One recursive lock guards these paths, so a handler may call back into the board on its
 * own thread.
 */
#include "sim/board.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace sim {
namespace {

constexpr DWORD kStrapRegister = 0xA0;  // bits 12-14: video-memory size
constexpr DWORD kMaxVideoMemory = 512u << 20;

// A BAR decodes a power-of-two range aligned to its size.
DWORD BarSize(DWORD bytes) {
    // Starts at 1 MB and doubles until the size fits: 32 MB stays 32 MB, 48 MB becomes 64 MB.
    // Sizes above 2 GB would shift the bit out and loop forever, which is why CheckedChip limits
    // video memory before anything calls this.
    DWORD size = 1u << 20;
    while (size < bytes) size <<= 1;
    return size;
}

// The ranges are half-open, so ones that merely touch do not overlap. The 64-bit sums keep an end
// at 4 GB from wrapping to zero.
bool Overlap(uint64_t base1, uint64_t size1, uint64_t base2, uint64_t size2) {
    return base1 < base2 + size2 && base2 < base1 + size1;
}

// Video memory sits right below the register window unless placed, aligned
// to its BAR size.
DWORD VideoBase(const BoardConfig& config) {
    if (config.frameBufferBase) return *config.frameBufferBase;
    // At least 256 MB is set aside, so with the default window at 0xE0000000 both 32 MB and 256 MB
    // of video memory start at 0xD0000000, while 512 MB starts at 0xC0000000.
    const DWORD span = std::max<DWORD>(BarSize(config.videoMemory), 0x10000000);
    return config.registerWindowBase - span;
}

// Compares the whole BAR span of video memory, not just the bytes behind it: 48 MB of memory must
// keep 64 MB clear. The decode window's range is kept free even on chips that lack that window.
void CheckBases(const BoardConfig& config) {
    const DWORD registers = config.registerWindowBase;
    const DWORD video = VideoBase(config);
    const DWORD videoSpan = BarSize(config.videoMemory);
    const bool aligned = registers % Board::kWindowSize == 0 && video % videoSpan == 0 &&
                         uint64_t{registers} + Board::kWindowSize <= (uint64_t{1} << 32) &&
                         uint64_t{video} + videoSpan <= (uint64_t{1} << 32);
    const bool apart = !Overlap(registers, Board::kWindowSize, video, videoSpan) &&
                       !Overlap(registers, Board::kWindowSize, Board::kDecodeWindow, Board::kWindowSize) &&
                       !Overlap(video, videoSpan, Board::kDecodeWindow, Board::kWindowSize) &&
                       !Overlap(Board::kRamBase, config.systemMemory, registers, Board::kWindowSize) &&
                       !Overlap(Board::kRamBase, config.systemMemory, video, videoSpan);
    if (!aligned || !apart) throw std::invalid_argument("BAR bases misaligned or overlapping");
}

// Must be given the board's own config_, not a temporary: with a custom chipRow the returned
// pointer leads into that object and is kept in chip_ for the board's lifetime. The size checks
// come before CheckBases because its BAR arithmetic relies on them.
const ChipRow* CheckedChip(const BoardConfig& config) {
    const ChipRow* chip = config.chipRow ? &*config.chipRow : FindChip(config.chipId);
    if (!chip) throw std::invalid_argument("unknown display chip id");
    if (config.videoMemory == 0 || config.videoMemory > kMaxVideoMemory || (config.videoMemory & 0xFFFFF) != 0)
        throw std::invalid_argument("video memory must be whole megabytes, at most 512 MB");
    DWORD bits;
    // The size needs a strap code only if a strap is present and no raw bits replace it; otherwise
    // sizes outside the chip's encoding are accepted.
    if (config.strapPresent && !config.strapBits && !StrapBitsFor(*chip, config.videoMemory, &bits))
        throw std::invalid_argument("the memory-size strap of this chip cannot encode that size");
    CheckBases(config);
    return chip;
}

// Subtracting instead of computing base + size keeps this right for a window that ends at 4 GB,
// where the sum would wrap to zero. The first test keeps the subtraction from going below zero.
bool Decodes(DWORD physical, DWORD base, DWORD size) { return physical >= base && physical - base < size; }

}  // namespace

// Members are initialised in their declaration order, on which this list depends: config_ is
// filled before CheckedChip reads it, the checks throw before the arena is created, and lock_
// exists before the windows and ports that take it.
Board::Board(BoardConfig config)
    : config_(std::move(config)),
      chip_(CheckedChip(config_)),
      arena_(kRamBase, config_.systemMemory, VideoBase(config_), config_.videoMemory),
      mmio_("register window", kWindowSize, lock_),
      decode_("decode window", kWindowSize, lock_),
      engine_(mmio_),
      display_(mmio_),
      ports_(lock_) {
    vga_.SetInputStatus1([this] { return display_.InputStatus1(); });
    // The VGA port image: port p at window offset 0x8000 + p.
    mmio_.AddRegion(
        "VGA ports", kPortImage + VgaPorts::kFirstPort, VgaPorts::kLastPort - VgaPorts::kFirstPort + 1,
        [this](DWORD offset, unsigned width) { return vga_.Read(static_cast<WORD>(offset - kPortImage), width); },
        [this](DWORD offset, unsigned width, DWORD value) {
            // Subtracting the image base gives back the port number, so window offset 0x83D4 acts
            // on port 0x3D4.
            vga_.Write(static_cast<WORD>(offset - kPortImage), width, value);
        });
    BuildPci();
    BuildPorts();
    // Comes last because installers may reach for the PCI functions, ports and windows set up
    // above.
    InstallBoardModels(*this);
}

namespace {
// Shared by all boards; null means no check. Being atomic, it can be replaced without taking any
// board's lock.
std::atomic<Board::TeardownCheck> teardownCheck{nullptr};
}  // namespace

void Board::SetTeardownCheck(TeardownCheck check) { teardownCheck.store(check); }

// The check runs while the members are still intact. The hardware pointer is cleared only if it
// still names this board, so destroying an older board leaves a later installed one in place.
Board::~Board() {
    if (TeardownCheck check = teardownCheck.load()) check(*this);
    if (platform::InstalledHardware() == this) platform::InstallHardware(nullptr);
}

void Board::Install() { platform::InstallHardware(this); }

DWORD Board::Option(const std::string& name, DWORD fallback) const {
    auto it = config_.options.find(name);
    return it == config_.options.end() ? fallback : it->second;
}

void Board::BuildPci() {
    const PciAddress hostAt{0, 0, 0};
    const bool strapOnHost = config_.strapAt == hostAt;
    // A strap placed on 00:00.0 shares the host bridge's function, which then shows strapDeviceId
    // instead of hostBridgeId.
    const WORD hostId = strapOnHost && config_.strapPresent ? config_.strapDeviceId : config_.hostBridgeId;
    pci_.Add(hostAt, kVendorId, hostId, 0x060000, 0);
    if (config_.strapPresent) {
        // The host bridge has to be on the bus already, since HostBridge() dereferences the lookup
        // without a null test.
        PciFunction& strap =
            strapOnHost ? HostBridge() : pci_.Add(config_.strapAt, kVendorId, config_.strapDeviceId, 0x060000, 0);
        // The result of StrapBitsFor can be ignored here because CheckedChip has already refused a
        // size it cannot encode. Raw bits are cut to bits 12-14, so 0xFFFF is stored as 0x7000.
        DWORD bits = 0;
        if (config_.strapBits)
            bits = *config_.strapBits & 0x7000;
        else
            StrapBitsFor(*chip_, config_.videoMemory, &bits);
        strap.Poke(kStrapRegister, bits);
    }
    // Without a display the host bridge and strap function remain on the bus.
    if (!config_.displayPresent) return;

    // The subclass goes into the middle byte of the class code: 0x80 gives 0x038000.
    PciFunction& display = pci_.Add(config_.displayAt, kVendorId, chip_->deviceId,
                                    0x030000 | DWORD{config_.displaySubClass} << 8, config_.revision);
    display.Poke(kPciCommand, 0x0007);  // memory, I/O and bus master enabled by the firmware
    display.Poke(0x3C, 0x0100 | 0x0B);  // interrupt pin A, line 11
    // Only the low four bits, which hold a memory BAR's attributes, are taken. The bases are
    // aligned far beyond 16 bytes, so ORing the flags in leaves the address unchanged.
    const DWORD flags = config_.barFlags & 0xF;
    const DWORD frameBuffer = arena_.VideoBase() | flags;
    const DWORD frameBufferSize = BarSize(config_.videoMemory);
    // The decode window takes BAR0 and moves the frame buffer to BAR2; the register window is BAR1
    // in both layouts.
    if (chip_->decodeWindow) {
        display.SetBar(0, kDecodeWindow | flags, kWindowSize);
        display.SetBar(1, config_.registerWindowBase | flags, kWindowSize);
        display.SetBar(2, frameBuffer, frameBufferSize);
    } else {
        display.SetBar(0, frameBuffer, frameBufferSize);
        display.SetBar(1, config_.registerWindowBase | flags, kWindowSize);
    }
}

void Board::BuildPorts() {
    ports_.Claim(
        "PCI configuration address", 0xCF8, 0xCF8,
        [this](WORD port, unsigned width) { return pci_.PortRead(port, width); },
        [this](WORD port, unsigned width, DWORD value) { pci_.PortWrite(port, width, value); });
    ports_.Claim(
        "PCI configuration data", 0xCFC, 0xCFF,
        [this](WORD port, unsigned width) { return pci_.PortRead(port, width); },
        [this](WORD port, unsigned width, DWORD value) { pci_.PortWrite(port, width, value); });
    ports_.Claim(
        "reset control", 0xCF9, 0xCF9, [this](WORD, unsigned) { return resetControl_; },
        [this](WORD, unsigned, DWORD value) {
            // The byte is stored even when no reset follows, so it reads back. Writing 0x02 or
            // 0x04 alone only changes it; 0x06 sets both bits and counts a reset, and writing 0x06
            // again counts another.
            resetControl_ = value & 0xFF;
            constexpr DWORD kHardReset = 0x2, kResetCpu = 0x4;
            if ((value & (kHardReset | kResetCpu)) != (kHardReset | kResetCpu)) return;
            ++machineResets_;
            // When the write came through PortWrite, the listener runs with the board's lock held,
            // on the writing thread. It can call MachineResets() there, but must not wait for
            // another thread that needs the lock.
            if (resetListener_) resetListener_();
        });
    ports_.AddCountingSink("delay port", 0xED);
    ports_.Claim(
        "VGA", VgaPorts::kFirstPort, VgaPorts::kLastPort,
        [this](WORD port, unsigned width) { return vga_.Read(port, width); },
        [this](WORD port, unsigned width, DWORD value) { vga_.Write(port, width, value); });
}

// Replaces the previous listener; an empty function turns notification off while resets are still
// counted.
void Board::SetResetListener(std::function<void()> listener) {
    std::lock_guard guard(lock_);
    resetListener_ = std::move(listener);
}

unsigned Board::MachineResets() const {
    std::lock_guard guard(lock_);
    return machineResets_;
}

BYTE Board::CR(BYTE index) const {
    std::lock_guard guard(lock_);
    return vga_.Crtc().Get(index);
}

BYTE Board::SR(BYTE index) const {
    std::lock_guard guard(lock_);
    return vga_.Sequencer().Get(index);
}

BYTE Board::GR(BYTE index) const {
    std::lock_guard guard(lock_);
    return vga_.Graphics().Get(index);
}

BYTE Board::AR(BYTE index) const {
    std::lock_guard guard(lock_);
    return vga_.Attribute().Get(index);
}

BYTE Board::Misc() const {
    std::lock_guard guard(lock_);
    return vga_.Misc();
}

// Returns a copy made under the lock, so later palette writes do not alter it.
PaletteEntry Board::Palette(unsigned which, BYTE index) const {
    std::lock_guard guard(lock_);
    return vga_.DacUnit().Table(which)[index];
}

DWORD Board::MmioLatch(DWORD offset) const { return mmio_.Peek(offset); }

bool Board::PciConfigRead(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width, DWORD* value) {
    std::lock_guard guard(lock_);
    // The access must stay within one DWORD: two bytes at offset 0x0E pass (2 + 2 = 4), two at
    // 0x0F do not (3 + 2 = 5). Bus, device and function are checked before the casts to BYTE,
    // which would turn bus 256 into bus 0.
    if (bus > 255 || device > 31 || function > 7 || offset + width > 256 || (offset & 3) + width > 4) {
        *value = 0xFFFFFFFF;
        return false;
    }
    return pci_.ConfigRead({static_cast<BYTE>(bus), static_cast<BYTE>(device), static_cast<BYTE>(function)}, offset,
                           width, value);
}

bool Board::PciConfigWrite(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    if (bus > 255 || device > 31 || function > 7 || offset + width > 256 || (offset & 3) + width > 4) return false;
    return pci_.ConfigWrite({static_cast<BYTE>(bus), static_cast<BYTE>(device), static_cast<BYTE>(function)}, offset,
                            width, value);
}

DWORD Board::PortRead(WORD port, unsigned width) {
    std::lock_guard guard(lock_);
    return ports_.In(port, width);
}

void Board::PortWrite(WORD port, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    ports_.Out(port, width, value);
}

// Covers just the board's own windows, which vanish with the display function. On null, *offset is
// left unset.
RegisterWindow* Board::WindowAt(DWORD physical, DWORD* offset) {
    if (!config_.displayPresent) return nullptr;
    if (Decodes(physical, config_.registerWindowBase, kWindowSize)) {
        *offset = physical - config_.registerWindowBase;
        return &mmio_;
    }
    if (chip_->decodeWindow && Decodes(physical, kDecodeWindow, kWindowSize)) {
        *offset = physical - kDecodeWindow;
        return &decode_;
    }
    return nullptr;
}

void Board::DecodeWindow(std::string name, DWORD base, DWORD size, RegionRead read, RegionWrite write) {
    std::lock_guard guard(lock_);
    // In 64 bits, a window of 0x1000 bytes at 0xFFFFF000 ends exactly at 4 GB and is accepted.
    const uint64_t end = uint64_t{base} + size;
    if (size == 0 || end > (uint64_t{1} << 32)) throw std::invalid_argument(name + ": window outside the 32-bit space");
    platform::PhysicalRange range;
    DWORD offset;
    // Probes the range in 4 KB steps before anything is stored, so a refused window leaves the
    // board unchanged. The arena is asked directly, so video memory counts as taken even on a
    // board without a display.
    for (uint64_t at = base; at < end; at += 0x1000) {
        const DWORD physical = static_cast<DWORD>(at);
        if (arena_.Find(physical, &range) || WindowAt(physical, &offset) || ModelWindowAt(physical))
            throw std::invalid_argument(name + ": window overlaps another decoded range");
    }
    modelWindows_.push_back({std::move(name), base, size, std::move(read), std::move(write)});
}

// The first overload does the range checks and throws before the window is listed. The handlers
// hold a reference to the window, not a copy.
void Board::DecodeWindow(DWORD base, RegisterWindow& window) {
    DecodeWindow(
        window.Name(), base, window.Size(),
        [&window](DWORD offset, unsigned width) { return window.Read(offset, width); },
        [&window](DWORD offset, unsigned width, DWORD value) { window.Write(offset, width, value); });
    std::lock_guard guard(lock_);
    modelRegisterWindows_.push_back(&window);
}

// Windows added with bare handlers are not included, as they have no RegisterWindow object to
// return.
std::vector<RegisterWindow*> Board::RegisterWindows() {
    std::lock_guard guard(lock_);
    std::vector<RegisterWindow*> windows{&mmio_};
    if (chip_->decodeWindow) windows.push_back(&decode_);
    windows.insert(windows.end(), modelRegisterWindows_.begin(), modelRegisterWindows_.end());
    return windows;
}

// The pointer leads into modelWindows_, so it is good only until another window is added, which
// may move the elements. Call with the lock held.
const Board::DecodedWindow* Board::ModelWindowAt(DWORD physical) const {
    for (const DecodedWindow& window : modelWindows_)
        if (Decodes(physical, window.base, window.size)) return &window;
    return nullptr;
}

void Board::SetInterruptLine(DWORD irq, bool asserted) { platform::SetInterruptLine(irq, asserted); }

bool Board::WaitInterruptsServiced(DWORD irq, DWORD timeoutMs) {
    return platform::WaitInterruptsServiced(irq, timeoutMs);
}

DWORD Board::MmioRead(DWORD physical, unsigned width) {
    std::lock_guard guard(lock_);
    DWORD offset;
    // The board's windows are tried before the models'. Either way the handler receives an offset
    // from its window's base and runs under the lock.
    if (RegisterWindow* window = WindowAt(physical, &offset)) return window->Read(offset, width);
    if (const DecodedWindow* window = ModelWindowAt(physical)) return window->read(physical - window->base, width);
    char text[96];
    std::snprintf(text, sizeof text, "register read at physical 0x%08X: nothing decodes it", physical);
    platform::ReportFault(text);
    // A read that nothing decodes returns all ones after the fault is reported.
    return 0xFFFFFFFF;
}

void Board::MmioWrite(DWORD physical, unsigned width, DWORD value) {
    std::lock_guard guard(lock_);
    DWORD offset;
    if (RegisterWindow* window = WindowAt(physical, &offset)) return window->Write(offset, width, value);
    if (const DecodedWindow* window = ModelWindowAt(physical))
        return window->write(physical - window->base, width, value);
    char text[96];
    std::snprintf(text, sizeof text, "register write at physical 0x%08X: nothing decodes it", physical);
    platform::ReportFault(text);
}

bool Board::FindPhysicalRange(DWORD physical, platform::PhysicalRange* range) {
    std::lock_guard guard(lock_);
    // Without a display, an address in video memory is refused although the arena knows it. *range
    // has been filled by then, so callers must go by the return value.
    if (arena_.Find(physical, range)) return config_.displayPresent || range->base == arena_.RamBase();
    DWORD offset;
    // The whole window is reported, not just the address: 0xE0001234 has offset 0x1234, and
    // subtracting it gives the base 0xE0000000.
    if (WindowAt(physical, &offset)) {
        *range = {platform::PhysicalKind::Mmio, physical - offset, kWindowSize, 0};
        return true;
    }
    if (const DecodedWindow* window = ModelWindowAt(physical)) {
        *range = {platform::PhysicalKind::Mmio, window->base, window->size, 0};
        return true;
    }
    return false;
}

bool Board::AllocateContiguous(DWORD size, DWORD alignment, DWORD* physical) {
    std::lock_guard guard(lock_);
    return arena_.Allocate(size, alignment, physical);
}

bool Board::FreeContiguous(DWORD physical) {
    std::lock_guard guard(lock_);
    return arena_.Free(physical);
}

}  // namespace sim
