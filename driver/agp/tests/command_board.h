// A simulated board with the driver's globals set as the start-up leaves
// them before it creates the command-buffer manager: register window and
// frame buffer mapped, chip id, video memory, engine busy mask. RK20 and RK50
// boards carry an AGP host bridge whose aperture the CPU can reach.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/agp/cm.h"
#include "driver/agp/hwm_event.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/testing/expect_break.h"
#include "platform/registry.h"
#include "sim/agp/agp_bridge.h"
#include "sim/agp/command_regulator.h"
#include "sim/agp/dma_engine.h"
#include "sim/agp/pcie_gart.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace agp_test {

struct ChipCase {
    const char* name;
    WORD id;
};
inline void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }
inline std::string ChipName(const ::testing::TestParamInfo<ChipCase>& info) { return info.param.name; }

inline constexpr ChipCase RK10{"RK10", CHIP_RK10}, RK20{"RK20", CHIP_RK20}, RK30{"RK30", CHIP_RK30},
    RK40{"RK40", CHIP_RK40}, RK50{"RK50", CHIP_RK50}, RK60{"RK60", CHIP_RK60}, RK70{"RK70", CHIP_RK70},
    RK80{"RK80", CHIP_RK80};
inline const ChipCase RingChips[] = {RK20, RK50, RK60, RK70, RK80};

inline bool IsAgpChip(WORD id) { return id == CHIP_RK20 || id == CHIP_RK50; }

constexpr WORD AGP_BRIDGE_ID = 0x0324;
constexpr DWORD SCRATCH_FIRST = 0x1000, SCRATCH_LAST = 0x11FC;

struct BoardSetup {
    DWORD videoMemory = 32u << 20;
    DWORD usableVideoMemory = 0;        // 0: all of it
    WORD hostBridgeId = AGP_BRIDGE_ID;  // RK20/RK50 boards
    std::map<std::string, DWORD> options = {};
};

class CommandBoard {
public:
    explicit CommandBoard(WORD chipId, BoardSetup setup = {}) {
        sim::BoardConfig config;
        config.chipId = chipId;
        config.videoMemory = setup.videoMemory;
        config.options = setup.options;
        if (IsAgpChip(chipId)) {
            config.hostBridgeId = setup.hostBridgeId;
            board_ = std::make_unique<sim::agp::AgpBoard>(config);
        } else {
            board_ = std::make_unique<sim::Board>(config);
        }
        board_->Install();
        // The register runs of these tests program plain words at 0x1000-0x11FC,
        // where the chip decodes nothing and no model reacts: rows of the
        // tests' own, so that the board's teardown check still sees a write
        // anywhere else that nothing declares.
        for (DWORD offset = SCRATCH_FIRST; offset <= SCRATCH_LAST; offset += 4)
            board_->Mmio().DeclareStorage("test scratch", offset);
        // These tests send words as host data with no 2D operation waiting
        // for them: the engine keeps them as surplus without failing the test.
        if (auto* engine = board_->Find<sim::engine2d::Engine2D>()) engine->Faults().SetReportFaults(false);
        ChipId = chipId;
        EngineBusyMask = chipId == CHIP_RK10 || chipId == CHIP_RK20 ? 0x80 : 0x10;
        mmio_ = Map(board_->RegisterWindowPhysical(), sim::Board::kWindowSize);
        SetMmioBase(static_cast<PUCHAR>(mmio_));
        MmioPhysical = board_->RegisterWindowPhysical();
        FrameBufferPhys = board_->FrameBufferPhysical();
        VideoMemorySize = setup.videoMemory;
        UsableVideoMemory = setup.usableVideoMemory ? setup.usableVideoMemory : setup.videoMemory;
        frameBuffer_ = Map(FrameBufferPhys, VideoMemorySize);
        FrameBufferBase = static_cast<PUCHAR>(frameBuffer_);
    }

    ~CommandBoard() {
        if (created_) {
            cmDestroyManager(CmdManagerInstance);
            CmdManagerInstance = nullptr;
        }
        SetMmioBase(nullptr);
        FrameBufferBase = nullptr;
        MmUnmapIoSpace(mmio_, sim::Board::kWindowSize);
        MmUnmapIoSpace(frameBuffer_, VideoMemorySize);
    }

    // The registry the start-up reads: PCI_AGPMode in the driver key.
    static void SetAgpMode(DWORD value) {
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", value);
    }

    // Creates the manager as the first device object does, with the command
    // buffer asked for.
    CmdManager* Create(bool askForCommandBuffer = true) {
        if (askForCommandBuffer) SetAgpMode(0);
        CmdManagerInstance = cmCreateManager();
        created_ = true;
        return CmdManagerInstance;
    }

    sim::Board& Board() { return *board_; }
    sim::agp::CommandRegulator& Regulator() { return *board_->Find<sim::agp::CommandRegulator>(); }
    sim::agp::DmaEngine& Dma() { return *board_->Find<sim::agp::DmaEngine>(); }
    sim::agp::PcieGart& PcieGart() { return *board_->Find<sim::agp::PcieGart>(); }
    sim::agp::AgpBridge& Bridge() { return *board_->Find<sim::agp::AgpBridge>(); }
    DWORD Peek(DWORD offset) { return board_->Mmio().Peek(offset); }
    std::vector<DWORD> Writes(DWORD offset) { return board_->Mmio().Log().ValuesAt(offset); }

private:
    static PVOID Map(DWORD physical, DWORD size) {
        PHYSICAL_ADDRESS at{};
        at.QuadPart = physical;
        PVOID mapping = MmMapIoSpace(at, size, FALSE);
        EXPECT_NE(mapping, nullptr);
        return mapping;
    }

    std::unique_ptr<sim::Board> board_;
    PVOID mmio_ = nullptr;
    PVOID frameBuffer_ = nullptr;
    bool created_ = false;
};

// Writes `pairs` register pairs as one locked run with flush, in the form the
// chip's register runs take.
inline void WriteRegisterRun(CmdManager* m, const std::vector<std::pair<DWORD, DWORD>>& pairs) {
    DWORD* p = cmRequestBuffer(m, 0xFE000000, static_cast<DWORD>(8 * pairs.size()), 1);
    ASSERT_NE(p, nullptr);
    for (const auto& [offset, value] : pairs) {
        *p++ = ChipId == CHIP_RK20 ? (0xF0000000 | offset >> 2) : offset;
        *p++ = value;
    }
    cmReleaseBuffer(m, static_cast<DWORD>(8 * pairs.size()), 1);
}

inline std::vector<DWORD> RingWords(const BYTE* at, size_t count) {
    std::vector<DWORD> words(count);
    std::memcpy(words.data(), at, count * 4);
    return words;
}

}  // namespace agp_test
