/*
 * Keeps the memory behind each enabled window in the order the CPU sees through it, and restores
 * the chip's order while a hardware view is held. A write to a window word runs Changed, which
 * decodes the registers, rebuilds the table of pixel places and lays the range out again. Views
 * nest by a counter: only the first entry and the last exit move bytes, so the two calls must come
 * in pairs.
 */
#include "sim/direct_access/direct_windows.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/2d/regs/engine2d_regs.h"

namespace sim::direct_access {
namespace {

using namespace r2d;

unsigned BytesOf(DWORD depthCode) {
    switch (depthCode) {
    case window::DEPTH_8: return 1;
    case window::DEPTH_16: return 2;
    case window::DEPTH_32: return 4;
    default: return 0;
    }
}

}  // namespace

DirectWindows::DirectWindows(Board& board) : board_(board), rk80_(std::string_view(board.Chip().name) == "RK80") {
    RegisterWindow& mmio = board.Mmio();
    for (unsigned i = 0; i < DIRECT_WINDOW_COUNT; ++i)
        for (DWORD w = 0; w < DIRECT_WINDOW_WORDS; ++w)
            mmio.AddRegister({.name = "direct window " + std::to_string(i) + " word " + std::to_string(w),
                              .offset = DirectWindow(i) + 4 * w,
                              .write = [this, i](DWORD, DWORD) { Changed(i); }});
}

DWORD DirectWindows::ExpectedReciprocal(DWORD pitchPixels) const {
    if (pitchPixels == 0) return 0;
    // The quotient is rounded to single precision before scaling, and the double only carries the
    // product exactly. A pitch of 32 gives 0x8000000 on RK80 and 0x20000 after the shift on the
    // others.
    const double reciprocal = 1.0f / static_cast<float>(pitchPixels);
    const auto scaled = static_cast<unsigned long long>(reciprocal * 4294967296.0);
    return static_cast<DWORD>(rk80_ ? scaled : scaled >> 10);
}

WindowState DirectWindows::Window(unsigned i) const {
    std::lock_guard guard(board_.Lock());
    return windows_.at(i).state;
}

WindowState DirectWindows::Decode(unsigned i) {
    const RegisterWindow& mmio = board_.Mmio();
    auto word = [&](DWORD w) { return mmio.Peek(DirectWindow(i) + w); };
    // All words are decoded even for a window that stays disabled, so Window() shows what is
    // programmed. Only the end of this method sets enabled.
    WindowState s;
    const DWORD control = word(window::CONTROL);
    s.start = word(window::START);
    s.end = word(window::END);
    s.rotation = window::ROTATION.Get(control);
    s.bytes = BytesOf(window::DEPTH.Get(control));
    s.pitch = window::PITCH.Get(word(window::SIZE));
    s.turnedPitch = window::TURNED_PITCH.Get(word(window::SIZE));
    s.width = window::EXTENT_WIDTH.Get(word(window::EXTENT));
    s.height = window::EXTENT_HEIGHT.Get(word(window::EXTENT));
    s.reciprocal = word(window::RECIPROCAL);
    s.reciprocalMatches = s.reciprocal == ExpectedReciprocal(s.pitch);
    // An empty range maps nothing, whatever the control word says.
    if (control == 0 || s.end <= s.start) return s;

    char text[160];
    // Every word written decodes the window again. A driver that sets the range and control word
    // before the pitch is therefore faulted halfway; writing the control word last avoids that.
    if (s.bytes == 0 || s.end > board_.Memory().VideoSize() || s.pitch == 0 ||
        (s.rotation != 0 && s.turnedPitch == 0)) {
        std::snprintf(text, sizeof text, "direct window %u: control 0x%X maps nothing usable (start 0x%X, end 0x%X)", i,
                      control, s.start, s.end);
        faults_.Fault(text);
        return s;
    }
    if (!s.reciprocalMatches) {
        std::snprintf(text, sizeof text, "direct window %u: reciprocal 0x%X does not match the pitch of %u pixels (0x%X)",
                      i, s.reciprocal, s.pitch, ExpectedReciprocal(s.pitch));
        faults_.Fault(text);
    }
    s.enabled = true;
    return s;
}

// The chip divides the pixel index by the pitch through the reciprocal and
// corrects the quotient once; a wrong reciprocal leaves pixels it cannot place.
void DirectWindows::BuildPlaces(Mapped& m) const {
    const WindowState& s = m.state;
    const long long pixels = (s.end - s.start) / s.bytes;
    const unsigned shift = rk80_ ? 32 : 22;
    const long long W = s.width, H = s.height;
    const long long P = s.rotation == 0 ? s.pitch : s.turnedPitch;
    const long long rangeBytes = s.end - s.start;
    m.place.assign(static_cast<size_t>(pixels), -1);
    for (long long k = 0; k < pixels; ++k) {
        // The truncated reciprocal can leave the quotient one short. With pitch 112 and reciprocal
        // 37449, pixel 112 gives 112 * 37449 = 4194288, just under 2^22, so y is 0 and x is 112;
        // the correction below makes that x 0, y 1.
        long long y = static_cast<long long>((static_cast<unsigned long long>(k) * s.reciprocal) >> shift);
        long long x = k - y * s.pitch;
        if (x >= s.pitch) x -= s.pitch, ++y;
        // With pitch 32 but 41943, the reciprocal for 100, pixel 64 gives x 64, corrected to 32.
        // That is still outside the row, so it gets no place.
        if (x < 0 || x >= s.pitch) continue;
        long long tx = x, ty = y;
        // In a 20 x 10 extent, rotation 1 takes pixel (3, 4) to tx 5, ty 3. With a turned pitch of
        // 16 at 2 bytes per pixel, that is byte 106.
        switch (s.rotation) {
        case 1: tx = H - 1 - y, ty = x; break;
        case 2: tx = W - 1 - x, ty = H - 1 - y; break;
        case 3: tx = y, ty = W - 1 - x; break;
        default: break;
        }
        // Without the test against P, a pixel past the end of a turned row would land in the next
        // row, on another pixel's place.
        if (tx < 0 || tx >= P || ty < 0) continue;
        const long long at = (ty * P + tx) * s.bytes;
        if (at + s.bytes <= rangeBytes) m.place[static_cast<size_t>(k)] = static_cast<int32_t>(at);
    }
}

void DirectWindows::ToCpu(Mapped& m) {
    const WindowState& s = m.state;
    BYTE* range = board_.VideoMemory() + s.start;
    // The loop overwrites the range while it still needs the chip's bytes, so it reads from this
    // copy.
    m.saved.assign(range, range + (s.end - s.start));
    for (size_t k = 0; k < m.place.size(); ++k) {
        BYTE* cpu = range + k * s.bytes;
        if (m.place[k] < 0)
            std::memset(cpu, 0, s.bytes);
        else
            std::memcpy(cpu, m.saved.data() + m.place[k], s.bytes);
    }
}

void DirectWindows::ToHardware(Mapped& m) {
    const WindowState& s = m.state;
    BYTE* range = board_.VideoMemory() + s.start;
    // Starting from the saved bytes preserves those no CPU pixel reaches. The zeros shown for
    // pixels without a place are never copied back.
    std::vector<BYTE> chip = m.saved;
    for (size_t k = 0; k < m.place.size(); ++k)
        if (m.place[k] >= 0) std::memcpy(chip.data() + m.place[k], range + k * s.bytes, s.bytes);
    std::memcpy(range, chip.data(), chip.size());
    m.saved.clear();
}

void DirectWindows::EnterHardwareView() {
    std::lock_guard guard(board_.Lock());
    if (holds_++ > 0) return;
    // The reverse of the order the CPU's views were put in, so that ranges
    // that overlap come back exactly.
    for (size_t i = windows_.size(); i-- > 0;)
        if (windows_[i].state.enabled) ToHardware(windows_[i]);
}

void DirectWindows::LeaveHardwareView() {
    std::lock_guard guard(board_.Lock());
    if (--holds_ > 0) return;
    for (Mapped& m : windows_)
        if (m.state.enabled) ToCpu(m);
}

void DirectWindows::Changed(unsigned i) {
    std::lock_guard guard(board_.Lock());
    // The old layout must be undone with the old state and table, before Decode replaces them. If
    // a view is already held, this only raises the count, and the last holder to leave lays memory
    // out with the new table.
    EnterHardwareView();
    Mapped& m = windows_[i];
    m.state = Decode(i);
    if (m.state.enabled)
        BuildPlaces(m);
    else
        m.place.clear();
    LeaveHardwareView();
}

}  // namespace sim::direct_access
