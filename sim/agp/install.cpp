// Puts the command-submission hardware on every board whose chip has it.
#include "sim/agp/agp_bridge.h"
#include "sim/agp/command_regulator.h"
#include "sim/agp/dma_engine.h"
#include "sim/agp/pcie_gart.h"
#include "sim/board.h"

namespace sim::agp {

// Attaches models according to the chip's command description; a board without a display gets
// none. The regulator sees address translation only as a function, so it does not depend on which
// GART model serves it.
void InstallCommandSubmission(Board& board) {
    if (!board.Config().displayPresent) return;
    const CommandHardware hardware = board.Chip().command;
    if (hardware.ring) {
        CommandRegulator::Translate translate;
        if (hardware.pcieGart) {
            // The lambda keeps a reference to the attached model, so that model must outlive the
            // regulator's use of translate.
            PcieGart& gart = board.Attach<PcieGart>(board);
            translate = [&gart](DWORD address, DWORD* physical) { return gart.Translate(address, physical); };
        } else {
            AgpBridge& bridge = board.Attach<AgpBridge>(board);
            translate = [&bridge](DWORD address, DWORD* physical) { return bridge.Translate(address, physical); };
        }
        board.Attach<CommandRegulator>(board, hardware, std::move(translate));
    }
    if (hardware.dma) board.Attach<DmaEngine>(board, hardware.legacyDma);
}

}  // namespace sim::agp
