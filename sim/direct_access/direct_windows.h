// The sixteen direct-access windows of the chips that rotate the desktop in
// hardware (RK20, RK60, RK70, RK80). While a window is enabled, a CPU access
// to its range of video memory reaches pixel (x, y) of the unrotated surface
// (x + y * pitch pixels from the window's start) where the chip stores it,
// turned by the window's rotation within its extent.
//
// The CPU reaches video memory as plain memory, so the board keeps each
// enabled window's range in the CPU's view: the bytes there are what a CPU
// access through the window reads. Whatever sees memory as the chip stores
// it (an engine operation, the scan-out, a change of a window) first takes
// a HardwareView, which puts every range back in the chip's order for as
// long as it is held; the CPU's writes are then in their turned places.
//
// A window maps nothing while its control word is 0 or its range is empty.
// A window whose reciprocal word does not match its pitch (the chip divides
// by multiplying with it) is flagged: the chip would address it wrongly, and
// the board addresses it the same way, so its pixels land in wrong places or
// nowhere. Unrotated pixels whose turned place lies outside the window's
// rows (the padding of a row) read 0 and keep nothing written to them.
#pragma once

#include <array>
#include <vector>

#include "platform/types.h"
#include "sim/agp/fault_sink.h"
#include "sim/board.h"

namespace sim::direct_access {

struct WindowState {
    bool enabled = false;
    DWORD start = 0, end = 0;  // byte offsets in video memory
    unsigned bytes = 0;         // per pixel
    DWORD rotation = 0;
    DWORD pitch = 0, turnedPitch = 0;  // pixels
    DWORD width = 0, height = 0;       // the unrotated extent
    DWORD reciprocal = 0;
    bool reciprocalMatches = false;
};

class DirectWindows : public Model {
public:
    explicit DirectWindows(Board& board);

    WindowState Window(unsigned i) const;
    // The reciprocal word the chip needs for a pitch: the single-precision
    // 1 / pitch scaled to 2^32 and truncated, ten bits fewer except on RK80.
    DWORD ExpectedReciprocal(DWORD pitchPixels) const;

    void EnterHardwareView();
    void LeaveHardwareView();

    agp::FaultSink& Faults() { return faults_; }

private:
    struct Mapped {
        WindowState state;
        std::vector<int32_t> place;  // per CPU pixel: byte offset of its turned place in the range, or -1
        std::vector<BYTE> saved;     // the chip's bytes of the range while the CPU's view is in memory
    };

    void Changed(unsigned i);
    WindowState Decode(unsigned i);
    void BuildPlaces(Mapped& m) const;
    void ToCpu(Mapped& m);
    void ToHardware(Mapped& m);

    Board& board_;
    bool rk80_;
    agp::FaultSink faults_;
    std::array<Mapped, 16> windows_{};
    unsigned holds_ = 0;
};

// Memory in the chip's order for the holder's lifetime; nothing on boards
// without direct-access windows.
class HardwareView {
public:
    explicit HardwareView(Board& board) : windows_(board.Find<DirectWindows>()) {
        if (windows_) windows_->EnterHardwareView();
    }
    ~HardwareView() {
        if (windows_) windows_->LeaveHardwareView();
    }
    HardwareView(const HardwareView&) = delete;
    HardwareView& operator=(const HardwareView&) = delete;

private:
    DirectWindows* windows_;
};

}  // namespace sim::direct_access
