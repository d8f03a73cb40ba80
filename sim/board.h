// The simulated board: PCI bus, physical memory, the register window with its
// VGA port image, the CPU ports, and the models that later work plugs in.
//
// Physical map (32-bit):
//   system RAM        0x01000000, BoardConfig::systemMemory bytes
//   video memory      frame-buffer BAR, below the register window, aligned to its size
//                     (BoardConfig::frameBufferBase moves it)
//   register window   0xE0000000, 8 MB (BAR1; BoardConfig::registerWindowBase moves it)
//   decode window     0xE1000000, 8 MB (RK80 BAR0)
// PCI: host bridge at 00:00.0, the function carrying the memory-size strap in
// DWORD 0xA0 (default 00:00.3), the display function (default 01:00.0).
// Empty locations answer nothing (all ones through the CPU ports).
//
// Usage in a test:
//   sim::Board board({.chipId = 0x3371, .videoMemory = 32 << 20});
//   board.Install();          // the platform's hardware calls now reach it
//   ... drive the driver ...
//   EXPECT_EQ(board.SR(0x2C), 0xFE);
//
// Extending the board without editing this file:
//  - a model is a class deriving from sim::Model, attached with
//    board.Attach<T>(args...) and found again with board.Find<T>();
//  - it plugs into the register window (Mmio().AddRegion/AddRegister), the
//    VGA register files (Vga().Sequencer().OnWrite/OnRead ...), the PCI bus
//    (Pci().Add, PciFunction::OnRead/OnWrite/AddCapability), the CPU ports
//    (Ports().Claim) and physical memory (Memory());
//  - a model every board has is installed by a function `void F(sim::Board&)`
//    that a folder under sim/ registers in its CMakeLists with
//    `sim_add_model(F)`; each Board constructor calls them all, in folder
//    order, after the core models exist. BoardConfig::options carries
//    switches for such models.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hardware.h"
#include "platform/types.h"
#include "sim/chips.h"
#include "sim/cpu_ports.h"
#include "sim/display_status.h"
#include "sim/engine_status.h"
#include "sim/memory_arena.h"
#include "sim/pci_bus.h"
#include "sim/register_window.h"
#include "sim/vga_ports.h"

namespace sim {

struct BoardConfig {
    WORD chipId = 0x7122;              // a ChipTable() device id
    // A row of the test's own in place of chipId's: the chip with a piece of
    // hardware taken away, or one the table does not have.
    std::optional<ChipRow> chipRow{};
    DWORD videoMemory = 32u << 20;     // bytes behind the frame-buffer BAR
    DWORD systemMemory = 64u << 20;    // bytes of system RAM
    bool displayPresent = true;        // false: no display function at all
    PciAddress displayAt{1, 0, 0};
    BYTE displaySubClass = 0;          // 0x80: "other display controller"
    BYTE revision = 0x01;              // display function revision (DWORD 8 low byte)
    DWORD barFlags = 0;                // ORed into every memory BAR value (e.g. 0x8 prefetchable)
    // Where the BARs decode: the register window (8 MB aligned) and video
    // memory (aligned to its BAR size; default: right below the register
    // window). Neither may overlap system RAM, the other or the decode window.
    DWORD registerWindowBase = 0xE0000000;
    std::optional<DWORD> frameBufferBase{};
    WORD hostBridgeId = 0x0314;        // device id at 00:00.0 (vendor 0x1106)
    // The function with the memory-size strap in DWORD 0xA0. Start-up takes
    // the first function with one of its listed ids, so a host bridge with
    // such an id would hide it: put the strap on 00:00.0 (strapAt) instead,
    // which then carries strapDeviceId as its id.
    bool strapPresent = true;
    PciAddress strapAt{0, 0, 3};
    WORD strapDeviceId = 0x3364;
    std::optional<DWORD> strapBits{};  // raw value & 0x7000, in place of the size's code
    std::map<std::string, DWORD> options{};  // switches of models installed by sim_add_model
};

class Model {
public:
    virtual ~Model() = default;
};

class Board : public platform::Hardware {
public:
    static constexpr DWORD kRamBase = 0x01000000;
    static constexpr DWORD kRegisterWindow = 0xE0000000;  // the default registerWindowBase
    static constexpr DWORD kDecodeWindow = 0xE1000000;
    static constexpr DWORD kWindowSize = 0x800000;
    static constexpr DWORD kPortImage = 0x8000;  // VGA port p at window offset 0x8000 + p

    // Throws std::invalid_argument for an unknown chip, a video-memory size
    // the strap cannot encode (unless strapBits is given) or BAR bases that
    // are misaligned or overlap.
    explicit Board(BoardConfig config = {});
    ~Board() override;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Makes this board the platform's hardware; the destructor uninstalls it.
    void Install();

    // Runs in every board's destructor, before any model is gone: test
    // builds install one check there for the whole suite (sim/testing),
    // the board program and the benchmarks none. A later call replaces it.
    using TeardownCheck = void (*)(Board& board);
    static void SetTeardownCheck(TeardownCheck check);

    const BoardConfig& Config() const { return config_; }
    const ChipRow& Chip() const { return *chip_; }
    DWORD Option(const std::string& name, DWORD fallback) const;

    // Physical addresses of what the BARs decode.
    DWORD FrameBufferPhysical() const { return arena_.VideoBase(); }
    DWORD RegisterWindowPhysical() const { return config_.registerWindowBase; }
    DWORD DecodeWindowPhysical() const { return kDecodeWindow; }

    // The core models.
    std::recursive_mutex& Lock() { return lock_; }
    PciBus& Pci() { return pci_; }
    PciFunction* DisplayFunction() { return pci_.Find(config_.displayAt); }
    PciFunction& HostBridge() { return *pci_.Find({0, 0, 0}); }
    RegisterWindow& Mmio() { return mmio_; }
    RegisterWindow* DecodeMmio() { return chip_->decodeWindow ? &decode_ : nullptr; }
    VgaPorts& Vga() { return vga_; }
    EngineStatus& Engine() { return engine_; }
    DisplayStatus& Display() { return display_; }
    CpuPorts& Ports() { return ports_; }
    // The reset control port (0xCF9) resets the machine when a write sets
    // bits 1 and 2 (hard reset, reset the processor). The board cannot
    // restart the program that runs on it, so it counts the reset and tells
    // the listener, which ends that program's work (the next boot is a new board).
    void SetResetListener(std::function<void()> listener);
    unsigned MachineResets() const;
    PhysicalArena& Memory() { return arena_; }

    // Inspection shortcuts (stored values, no side effects).
    BYTE CR(BYTE index) const;
    BYTE SR(BYTE index) const;
    BYTE GR(BYTE index) const;
    BYTE AR(BYTE index) const;
    BYTE Misc() const;
    PaletteEntry Palette(unsigned which, BYTE index) const;
    DWORD MmioLatch(DWORD offset) const;
    BYTE* VideoMemory() const { return arena_.At(arena_.VideoBase(), arena_.VideoSize()); }
    BYTE* PhysicalMemory(DWORD physical, DWORD size) const { return arena_.At(physical, size); }

    // A model's own register window: physical [base, base + size) decodes to
    // the handlers with the offset from base (width 1, 2 or 4). Accesses
    // reach it whether or not the board has a display function; the range
    // must not overlap memory or another window (std::invalid_argument).
    void DecodeWindow(std::string name, DWORD base, DWORD size, RegionRead read, RegionWrite write);
    // The same for a RegisterWindow (rows, latches and its log). The window
    // must live as long as the board.
    void DecodeWindow(DWORD base, RegisterWindow& window);
    // Every register window the board decodes: the register window, the
    // decode window of a chip that has one, and the models' own.
    std::vector<RegisterWindow*> RegisterWindows();

    // Drives a level interrupt line of the platform (platform/hardware.h).
    // Models call it when the status that feeds the line changes; the kernel
    // may run an interrupt handler at once, on this thread.
    void SetInterruptLine(DWORD irq, bool asserted);
    // Waits (real time, bounded) until the interrupt thread has answered
    // every SysIntr the line signalled with its InterruptDone. Call it without
    // holding Lock(): the interrupt thread reads the board while it serves.
    bool WaitInterruptsServiced(DWORD irq, DWORD timeoutMs = 5000);

    // Models (attached while the board is being set up, before threads run).
    template <class T, class... Args>
    T& Attach(Args&&... args) {
        auto model = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *model;
        models_.push_back(std::move(model));
        return ref;
    }
    template <class T>
    T* Find() {
        for (auto& model : models_)
            if (auto* found = dynamic_cast<T*>(model.get())) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll() {
        std::vector<T*> all;
        for (auto& model : models_)
            if (auto* found = dynamic_cast<T*>(model.get())) all.push_back(found);
        return all;
    }

    // platform::Hardware
    bool PciConfigRead(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width,
                       DWORD* value) override;
    bool PciConfigWrite(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width,
                        DWORD value) override;
    DWORD PortRead(WORD port, unsigned width) override;
    void PortWrite(WORD port, unsigned width, DWORD value) override;
    DWORD MmioRead(DWORD physical, unsigned width) override;
    void MmioWrite(DWORD physical, unsigned width, DWORD value) override;
    int ArenaFd() override { return arena_.Fd(); }
    bool FindPhysicalRange(DWORD physical, platform::PhysicalRange* range) override;
    bool AllocateContiguous(DWORD size, DWORD alignment, DWORD* physical) override;
    bool FreeContiguous(DWORD physical) override;

private:
    struct DecodedWindow {
        std::string name;
        DWORD base;
        DWORD size;
        RegionRead read;
        RegionWrite write;
    };
    RegisterWindow* WindowAt(DWORD physical, DWORD* offset);
    const DecodedWindow* ModelWindowAt(DWORD physical) const;
    void BuildPci();
    void BuildPorts();

    BoardConfig config_;
    const ChipRow* chip_;
    mutable std::recursive_mutex lock_;
    PhysicalArena arena_;
    PciBus pci_;
    RegisterWindow mmio_;
    RegisterWindow decode_;
    VgaPorts vga_;
    EngineStatus engine_;
    DisplayStatus display_;
    CpuPorts ports_;
    DWORD resetControl_ = 0;
    unsigned machineResets_ = 0;
    std::function<void()> resetListener_;
    std::vector<DecodedWindow> modelWindows_;
    std::vector<RegisterWindow*> modelRegisterWindows_;
    std::vector<std::unique_ptr<Model>> models_;
};

// The installers registered with sim_add_model (generated).
void InstallBoardModels(Board& board);

}  // namespace sim
