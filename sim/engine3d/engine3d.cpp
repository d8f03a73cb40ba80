/*
 * Keeps the state built up by words from the parameter port and draws triangles out of space 0. A
 * selection rewinds the cursor; each data word is then logged, stored in the selected space and,
 * for space 0, tested for completing a triangle, so a draw uses the other spaces as they stand at
 * that word. Queries lock the board and return copies.
 */
#include "sim/engine3d/engine3d.h"

#include "driver/3dutils/regs/engine3d_regs.h"
#include "sim/engine3d/draw.h"
#include "sim/engine3d/parameter_port.h"

namespace sim::engine3d {

// The callbacks capture this object's address, so it must stay in place while the port or the
// flush register can call them.
Engine3D::Engine3D(Board& board, Engine3DHardware hardware) : board_(board), hardware_(hardware) {
    ParameterPort& port = ParameterPort::On(board);
    port.OnSpace([this](DWORD space) { Select(space); });
    port.OnData([this](DWORD, DWORD word) { Data(word); });
    board.Mmio().AddRegister({.name = "3D flush", .offset = ::engine3d::FLUSH,
                              .write = [this](DWORD, DWORD now) { flushes_.push_back(now); }});
}

void Engine3D::Select(DWORD space) {
    selected_ = space;
    cursor_ = 0;
    blocks_.push_back({space, {}});
}

void Engine3D::Data(DWORD word) {
    if (blocks_.empty()) blocks_.push_back({selected_, {}});
    blocks_.back().words.push_back(word);
    ParameterSpace& space = spaces_[selected_];
    if (::engine3d::IsPlainSpace(selected_)) {
        // Entries survive a new selection: the rewound cursor overwrites them from entry 0, so
        // those past the cursor may belong to an earlier run.
        if (space.entries.size() <= cursor_) space.entries.resize(cursor_ + 1);
        space.entries[cursor_++] = word;
    } else {
        space.registers[::engine3d::SubRegisterOf(word)] = ::engine3d::ValueOf(word);
    }
    if (selected_ == 0) DrawIfComplete(word);
}

void Engine3D::DrawIfComplete(DWORD word) {
    const std::vector<DWORD>& entries = spaces_[0].entries;
    const VideoMemorySpan memory{board_.VideoMemory(), board_.Memory().VideoSize()};
    constexpr size_t OLDER_TRIANGLE_WORDS = 15;
    Fill fill;
    if (hardware_.olderCore) {
        // The cursor already counts the end word, so the least is 15 + 1 = 16, where the vertices
        // start at entry 16 - 1 - 15 = 0.
        if (word != ::engine3d::OLDER_TRIANGLE_END || cursor_ < OLDER_TRIANGLE_WORDS + 1) return;
        fill = DrawOlder(spaces_, entries.data() + cursor_ - 1 - OLDER_TRIANGLE_WORDS, memory);
    } else {
        auto format = spaces_.find(0x00040000);
        if (format == spaces_.end()) return;
        auto perVertexWord = format->second.registers.find(0);
        if (perVertexWord == format->second.registers.end()) return;
        const size_t perVertex = perVertexWord->second & 0xFF;
        // Testing for equality gives at most one draw per selection: with 6 words per vertex only
        // the 18th word fires. Four words are the least that hold x, y, u and v.
        if (perVertex < 4 || cursor_ != 3 * perVertex) return;
        fill = DrawNewer(spaces_, entries.data(), perVertex, hardware_.positionBias, memory);
    }
    // A triangle that wrote no pixel still counts here but leaves no fill.
    ++draws_;
    if (!fill.written.Empty()) fills_.insert(fill);
}

unsigned Engine3D::Draws() const {
    std::lock_guard guard(board_.Lock());
    return draws_;
}

std::vector<Fill> Engine3D::Fills() const {
    std::lock_guard guard(board_.Lock());
    return {fills_.begin(), fills_.end()};
}

std::map<DWORD, ParameterSpace> Engine3D::Spaces() const {
    std::lock_guard guard(board_.Lock());
    return spaces_;
}

std::optional<ParameterSpace> Engine3D::Space(DWORD space) const {
    std::lock_guard guard(board_.Lock());
    auto it = spaces_.find(space);
    if (it == spaces_.end()) return std::nullopt;
    return it->second;
}

std::vector<SpaceBlock> Engine3D::Blocks() const {
    std::lock_guard guard(board_.Lock());
    return blocks_;
}

std::vector<DWORD> Engine3D::Flushes() const {
    std::lock_guard guard(board_.Lock());
    return flushes_;
}

DWORD Engine3D::SelectedSpace() const {
    std::lock_guard guard(board_.Lock());
    return selected_;
}

void Engine3D::HoldBusy(unsigned reads) {
    std::lock_guard guard(board_.Lock());
    board_.Engine().HoldBusy(hardware_.busyBit, reads);
}

}  // namespace sim::engine3d
