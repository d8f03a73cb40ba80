// The 3D engine as the board has it: the register state of every parameter
// space, the blocks in the order they arrived, and the flush register 0x6C.
// The words reach it through the parameter port, whether the CPU writes them
// or the command regulator executes a run; it draws nothing.
//
// Decoding: in most spaces a data word sets sub-register bits 24-31 to its
// bits 0-23; space 0 and the spaces whose bits 16-23 are 3 take plain
// entries, the first word after each selection at entry 0.
//
// Drawing: the newer core draws once space 0 holds three vertices (the
// floats per vertex are the low byte of register 0 of space 0x00040000); the
// older core draws at the word that ends its triangle. See sampling.h.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/engine3d/engine3d_chip.h"
#include "sim/engine3d/fill.h"

namespace sim::engine3d {

struct ParameterSpace {
    std::map<DWORD, DWORD> registers;  // sub-register -> bits 0-23
    std::vector<DWORD> entries;        // plain spaces
    bool operator==(const ParameterSpace&) const = default;
};

// One selection of a space and the data words that followed it.
struct SpaceBlock {
    DWORD space;
    std::vector<DWORD> words;
    bool operator==(const SpaceBlock&) const = default;
};

class Engine3D : public Model {
public:
    Engine3D(Board& board, Engine3DHardware hardware);

    std::map<DWORD, ParameterSpace> Spaces() const;
    std::optional<ParameterSpace> Space(DWORD space) const;
    std::vector<SpaceBlock> Blocks() const;
    std::vector<DWORD> Flushes() const;  // values written to 0x6C, in order
    DWORD SelectedSpace() const;
    // Triangles drawn so far.
    unsigned Draws() const;
    // Every distinct fill the triangles drawn so far made, in no particular
    // order: a copy drawn again and again (a refresh) is one entry.
    std::vector<Fill> Fills() const;
    // Shows the engine busy for the next `reads` reads of the status register.
    void HoldBusy(unsigned reads);
    const Engine3DHardware& Hardware() const { return hardware_; }

private:
    void Select(DWORD space);
    void Data(DWORD word);
    void DrawIfComplete(DWORD word);

    Board& board_;
    Engine3DHardware hardware_;
    DWORD selected_ = 0;
    size_t cursor_ = 0;
    std::map<DWORD, ParameterSpace> spaces_;
    std::vector<SpaceBlock> blocks_;
    std::vector<DWORD> flushes_;
    unsigned draws_ = 0;
    std::set<Fill> fills_;
};

}  // namespace sim::engine3d
