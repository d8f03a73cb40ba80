/*
 * Hooks the CR and SR files over all their indices, and the register window when offsets are
 * given, and sends what they see to OnRead and OnWrite. Both stamp accesses from one shared
 * counter under lock_. A write compares its thread's latest access in last_ with the register's
 * latest write in writes_, and a foreign write between the two is added to lost_.
 */
#include "sim/outputs/register_race_watch.h"

#include <algorithm>

namespace sim::outputs {

namespace {
const char* const FILE_NAMES[3] = {"CR", "SR", "MMIO"};
constexpr int MMIO_FILE = 2;
}

RegisterRaceWatch::RegisterRaceWatch(Board& board, std::vector<DWORD> mmioOffsets) {
    Watch(0, board.Vga().Crtc());
    Watch(1, board.Vga().Sequencer());
    if (mmioOffsets.empty()) return;
    board.Mmio().SetAccessWatch([this, offsets = std::move(mmioOffsets)](DWORD offset, bool write, DWORD value) {
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) return;
        if (write) OnWrite(MMIO_FILE, offset, value);
        else OnRead(MMIO_FILE, offset, value);
    });
}

void RegisterRaceWatch::Watch(int file, IndexedRegisterFile& registers) {
    // The hook hands the value back unchanged, so watching does not alter what the driver reads.
    registers.OnRead(0x00, 0xFF, [this, file](BYTE index, BYTE stored) {
        OnRead(file, index, stored);
        return stored;
    });
    registers.OnWrite(0x00, 0xFF, [this, file](BYTE index, BYTE, BYTE written) {
        OnWrite(file, index, written);
        return written;
    });
}

void RegisterRaceWatch::OnRead(int file, DWORD index, DWORD value) {
    std::lock_guard<std::mutex> hold(lock_);
    // One entry per thread: an access to another watched register between read and write ends the
    // read-modify-write pairing.
    last_[std::this_thread::get_id()] = {file, index, ++sequence_, true, value};
}

void RegisterRaceWatch::OnWrite(int file, DWORD index, DWORD written) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::thread::id self = std::this_thread::get_id();
    Access& previous = last_[self];
    LastWrite& last = writes_[{file, index}];
    // A write right after this thread read the same register is a
    // read-modify-write; a foreign write after that read made it stale.
    if (previous.read && previous.file == file && previous.index == index && last.sequence > previous.sequence &&
        last.thread != self)
        lost_.push_back({FILE_NAMES[file], index, previous.value, last.value, written});
    // Stored only after the check, which needs the older entries. Thread A reads at 1, B writes at
    // 2, A writes back: 2 > 1 with a different thread, so the loss is recorded.
    last = {++sequence_, self, written};
    previous = {file, index, sequence_, false, written};
}

std::vector<LostUpdate> RegisterRaceWatch::LostUpdates() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lost_;
}

size_t RegisterRaceWatch::ThreadsSeen() const {
    std::lock_guard<std::mutex> hold(lock_);
    return last_.size();
}

}  // namespace sim::outputs
