// A simulated board with the driver loaded on it as the class library loads
// it: device object 0 built, its mode set, and the surfaces the 2D tests draw
// on allocated from the driver's own video heap.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/core/device_objects.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/registry.h"
#include "sim/agp/agp_bridge.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"
#include "sim/engine2d/older_engine2d.h"

namespace blt_test {

struct ChipCase {
    const char* name;
    WORD id;
};
inline void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

inline constexpr ChipCase RK10{"RK10", 0x3344}, RK20{"RK20", 0x3157}, RK30{"RK30", 0x3225}, RK40{"RK40", 0x3343}, RK50{"RK50", 0x3371},
    RK60{"RK60", 0x1122}, RK70{"RK70", 0x5122}, RK80{"RK80", 0x7122};
inline constexpr ChipCase NewerEngineChips[] = {RK60, RK70, RK80};
inline constexpr ChipCase OlderEngineChips[] = {RK10, RK20, RK50};
inline constexpr ChipCase EngineChips[] = {RK60, RK70, RK80, RK10, RK20, RK50};
inline constexpr bool IsOlderEngine(const ChipCase& c) { return c.id == RK10.id || c.id == RK20.id || c.id == RK50.id; }
// RK10 never enables the command buffer.
inline constexpr bool HasCommandBuffer(const ChipCase& c) { return c.id != RK10.id; }

// Mode rows of the driver's table (640 x 480, 800 x 600, 1024 x 768, 480 x 234)
// by depth.
struct ModeRow {
    DWORD row;
    DWORD width, height, bpp;
};
inline constexpr ModeRow Mode640x480x8{1, 640, 480, 8}, Mode800x600x16{3, 800, 600, 16},
    Mode1024x768x32{8, 1024, 768, 32}, Mode640x480x16{0, 640, 480, 16}, Mode640x480x32{2, 640, 480, 32},
    Mode480x234x16{70, 480, 234, 16}, Mode1024x768x16{6, 1024, 768, 16};

struct BoardOptions {
    ChipCase chip = RK70;
    ModeRow mode = Mode640x480x16;
    bool commandBuffer = false;
    DWORD rotation = 0;  // RotationDegree
    DWORD videoMemory = 16u << 20;
    DWORD monitors = 1;
    // Where the BARs decode (the board's default when unset).
    std::optional<DWORD> registerWindowBase{};
    std::optional<DWORD> frameBufferBase{};
};

inline const WCHAR kDriverKey[] = u"Drivers\\Display\\Tamber";
inline constexpr WORD kAgpBridgeId = 0x0324;

class BltBoard {
public:
    explicit BltBoard(const BoardOptions& options) : options_(options) {
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", options.mode.row);
        platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", options.commandBuffer ? 0 : 1);
        platform::SetRegistryDword(kDriverKey, u"RotationDegree", options.rotation);
        sim::BoardConfig config;
        config.chipId = options.chip.id;
        config.videoMemory = options.videoMemory;
        if (options.registerWindowBase) config.registerWindowBase = *options.registerWindowBase;
        config.frameBufferBase = options.frameBufferBase;
        // RK20 and RK50 reach their command buffer through an AGP host bridge.
        if (options.chip.id == RK20.id || options.chip.id == RK50.id) {
            config.hostBridgeId = kAgpBridgeId;
            board_ = std::make_unique<sim::agp::AgpBoard>(config);
        } else {
            board_ = std::make_unique<sim::Board>(config);
        }
        board_->Install();
        MonitorCount = options.monitors;
        device_ = static_cast<Tamber*>(GetDeviceByIndex(0));
        EXPECT_NE(device_, nullptr) << "the driver did not start";
        if (device_) {
            EXPECT_EQ(device_->SetMode(0, nullptr), S_OK);
        }
    }
    // A software-turned desktop's refresh thread reads the board's registers
    // and video memory: it ends before the surfaces and the board go.
    ~BltBoard() {
        StopRotationRefresh();
        for (GPESurf* s : surfaces_) delete s;
    }
    BltBoard(const BltBoard&) = delete;
    BltBoard& operator=(const BltBoard&) = delete;

    bool Ready() const { return device_ && device_->PrimarySurface(); }
    const BoardOptions& Options() const { return options_; }
    Tamber& Device() { return *device_; }
    sim::Board& Board() { return *board_; }
    // The 2D engine of either generation; null on chips without one.
    sim::engine2d::EngineOps* Engine() {
        if (auto* newer = board_->Find<sim::engine2d::Engine2D>()) return newer;
        return board_->Find<sim::engine2d::OlderEngine2D>();
    }
    GPESurf* Primary() { return device_->PrimarySurface(); }

    // A surface from the driver's video heap; freed with the board.
    GPESurf* VideoSurface(int width, int height, EGPEFormat format) {
        GPESurf* s = nullptr;
        EXPECT_GE(device_->AllocSurface(&s, width, height, format, GPE_REQUIRE_VIDEO_MEMORY), 0);
        if (s) surfaces_.push_back(s);
        return s;
    }
    // A system-memory surface of the class library.
    GPESurf* SystemSurface(int width, int height, EGPEFormat format) {
        auto* s = new GPESurf(width, height, format);
        surfaces_.push_back(s);
        return s;
    }

    std::vector<DWORD> Writes(DWORD offset) const { return board_->Mmio().Log().ValuesAt(offset); }
    DWORD Latch(DWORD offset) const { return board_->Mmio().Peek(offset); }

private:
    BoardOptions options_;
    std::unique_ptr<sim::Board> board_;
    Tamber* device_ = nullptr;
    std::vector<GPESurf*> surfaces_;
};

// The writes the log holds to the 2D engine's registers, its colour pattern
// and its direct-access windows, in order.
inline std::vector<sim::RegisterWrite> EngineRegisterWrites(sim::Board& board) {
    std::vector<sim::RegisterWrite> out;
    for (const sim::RegisterWrite& w : board.Mmio().Log().Entries()) {
        const bool registers = w.offset <= 0x058;
        const bool pattern = w.offset >= 0x100 && w.offset <= 0x1FC;
        const bool windows = w.offset >= 0x1E00 && w.offset < 0x1E00 + 16 * 32;
        if (registers || pattern || windows) out.push_back(w);
    }
    return out;
}

inline EGPEFormat FormatOf(DWORD bpp) { return bpp == 8 ? gpe8Bpp : bpp == 16 ? gpe16Bpp : gpe32Bpp; }

}  // namespace blt_test

namespace sim {
inline void PrintTo(const RegisterWrite& w, std::ostream* os) {
    *os << std::hex << "{0x" << w.offset << " := 0x" << w.value << "}" << std::dec;
}
}  // namespace sim
