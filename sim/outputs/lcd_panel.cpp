/*
 * Models a flat panel on one of three signal paths, and the chip's two panel power sequencers. Lit
 * combines the pad's power, the running pipe and the on and off bits of the wired path. Received
 * builds on it: it places the pipe's active area on the panel and samples the scanout through the
 * scaler, computing the picture anew at each query. The sequencers share one range of CRTC
 * indices, and a CRTC bit chooses which of them an access reaches.
 */
#include "sim/outputs/lcd_panel.h"

#include <stdexcept>

#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/panel_regs.h"
#include "sim/display/display_decode.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/outputs/output_routing.h"

namespace sim::outputs {

namespace {

constexpr BYTE CR8B = 0x8B;
constexpr BYTE CR90 = 0x90;

BYTE Reg(const Board& board, uint16_t reg) {
    return vga::IsSequencer(reg) ? board.SR(vga::IndexOf(reg)) : board.CR(vga::IndexOf(reg));
}

// All of the bits have to be set; a mask of several bits that is only partly set counts as not
// set.
bool Set(const Board& board, uint16_t reg, BYTE bits) {
    return (Reg(board, reg) & bits) == bits;
}

// Joins pieces spread over registers, the first in the list lowest. A 3-bit piece of 0x5 followed
// by a piece of 0x10 gives 0x10 << 3 | 0x5 = 0x85.
DWORD Field(const Board& board, const RegisterFieldList& list) {
    DWORD value = 0;
    unsigned shift = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const RegisterField& f = list.fields[i];
        value |= static_cast<DWORD>((Reg(board, f.reg) & f.Mask()) >> f.firstBit) << shift;
        shift += f.Width();
    }
    return value;
}

// The panel's position of a pipe's active area: the visible window starts
// where blanking ends and wraps through the active area to blank start.
void PlaceOnPanel(PanelPicture& p, DWORD width, DWORD height) {
    const display::PipeTiming& t = p.timing;
    // For a centred 800-column picture with total 1344, blank start 912 and blank end 1232, the
    // 112 columns after blanking join the 912 before it: 1024 visible, first column 112. The
    // comparison keeps the unsigned subtraction from wrapping when blanking ends past the total.
    const DWORD visibleW = t.hBlankStart + (t.hTotal > t.hBlankEnd ? t.hTotal - t.hBlankEnd : 0);
    const DWORD visibleH = t.vBlankStart + (t.vTotal > t.vBlankEnd ? t.vTotal - t.vBlankEnd : 0);
    p.nativeTiming = visibleW == width && visibleH == height;
    p.firstColumn = t.hTotal > t.hBlankEnd ? t.hTotal - t.hBlankEnd : 0;
    p.firstRow = t.vTotal > t.vBlankEnd ? t.vTotal - t.vBlankEnd : 0;
    display::PipeTiming& v = p.panelTiming;
    v = t;
    // panelTiming counts from the first visible column and row, so the syncs move by that offset
    // and blanking runs to the unchanged total.
    v.hActive = v.hBlankStart = visibleW;
    v.hBlankEnd = v.hTotal;
    v.hSyncStart = t.hSyncStart + p.firstColumn;
    v.hSyncEnd = t.hSyncEnd + p.firstColumn;
    v.vActive = v.vBlankStart = visibleH;
    v.vBlankEnd = v.vTotal;
    v.vSyncStart = t.vSyncStart + p.firstRow;
    v.vSyncEnd = t.vSyncEnd + p.firstRow;
}

}  // namespace

LcdPanel::LcdPanel(Board& board, DWORD width, DWORD height, PanelWiring wiring)
    : board_(board), width_(width), height_(height), wiring_(wiring) {
    if (wiring_.path == PanelPath::Lt10) {
        auto* buses = board.Find<i2c::I2CBuses>();
        i2c::I2CBus* bus = buses ? buses->Port(wiring_.lt10Port) : nullptr;
        if (!bus) throw std::invalid_argument("no I2C bus behind that port");
        lt10_ = &bus->Attach<i2c::RegisterDevice>(panel::lt10::ADDRESS);
        lt10_->Set(panel::lt10::ID, panel::lt10::ID_VALUE);
        // Starts powered off, so the panel stays dark until the power register is set to POWER_ON.
        lt10_->Set(panel::lt10::POWER, panel::lt10::POWER_OFF);
    }
    if (wiring_.path == PanelPath::ChipsetLvds) {
        const BYTE sr12 = board.SR(vga::IndexOf(panel::SR12));
        board.Vga().Sequencer().Set(vga::IndexOf(panel::SR12),
                                    wiring_.lvdsOnBothPads ? sr12 | panel::SR12_LVDS_ON_BOTH_PADS
                                                           : sr12 & ~panel::SR12_LVDS_ON_BOTH_PADS);
    }
}

DWORD LcdPanel::PadGroup() const {
    switch (wiring_.path) {
        case PanelPath::ChipsetLvds: return 0x8;
        case PanelPath::Lt10: return wiring_.lt10PadGroup;
        case PanelPath::IntegratedPort: return wiring_.integratedPort == 0 ? 0x8 : 0x4;
    }
    return 0;
}

unsigned LcdPanel::Pipe() const {
    const auto* routing = board_.Find<OutputRouting>();
    return routing ? routing->State().Pad(PadGroup()).pipe : IGA1;
}

bool LcdPanel::Lit() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const auto* routing = board_.Find<OutputRouting>();
    if (!routing) return false;
    const RoutingState s = routing->State();
    const PadState& pad = s.Pad(PadGroup());
    if (!pad.powered || !routing->PipeRunning(pad.pipe)) return false;
    using namespace panel;
    switch (wiring_.path) {
        case PanelPath::ChipsetLvds:
            // With LVDS on both pads the second group has to be powered too, and CR91 decides
            // instead of CR6A.
            if (wiring_.lvdsOnBothPads) return s.Pad(0x4).powered && !Set(board_, CR91, CR91_LVDS_OFF);
            return Set(board_, CR6A, CR6A_LVDS_ON);
        case PanelPath::Lt10:
            if (wiring_.lt10PadGroup == 0x2 && Set(board_, CRD3, CRD3_DVP1_OFF)) return false;
            return lt10_->Get(lt10::POWER) == lt10::POWER_ON;
        case PanelPath::IntegratedPort:
            if (wiring_.integratedPort == 0)
                return !Set(board_, CR91, CR91_LVDS_OFF) && Set(board_, CR6A, CR6A_LVDS_ON);
            return !Set(board_, CRD3, CRD3_PORT_A_OFF) && Set(board_, CRD4, CRD4_PORT_A_ON);
    }
    return false;
}

std::optional<PanelPicture> LcdPanel::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    if (!Lit()) return std::nullopt;
    const auto* decode = board_.Find<display::DisplayDecode>();
    const auto* scanout = board_.Find<scanout::Scanout>();
    if (!decode || !scanout) return std::nullopt;
    PanelPicture p;
    p.pipe = Pipe();
    p.timing = decode->Timing(p.pipe);
    p.pixelClockHz = decode->PixelClockHz(p.pipe);
    PlaceOnPanel(p, width_, height_);

    // The scaler serves one pipe, chosen by CRFD, so the panel is scaled only when that is its own
    // pipe.
    const bool scalerHere = Set(board_, ::outputs::CR79, ::outputs::CR79_SCALER_ON) &&
                            (Set(board_, ::outputs::CRFD, ::outputs::CRFD_SCALER_IGA1) == (p.pipe == IGA1));
    if (scalerHere && Set(board_, ::outputs::CRA2, ::outputs::CRA2_HORIZONTAL))
        p.hFactor = Field(board_, ::outputs::SCALER_HORIZONTAL);
    if (scalerHere && Set(board_, ::outputs::CRA2, ::outputs::CRA2_VERTICAL))
        p.vFactor = Field(board_, ::outputs::SCALER_VERTICAL);

    const scanout::PipePicture source = scanout->Pipe(p.pipe);
    p.picture = source;
    p.picture.width = width_;
    p.picture.height = height_;
    p.picture.pixels.assign(static_cast<size_t>(width_) * height_, scanout::Rgb{});
    // A lit link without source pixels yields a panel-sized picture of default pixels, not a null
    // result.
    if (source.pixels.empty()) return p;
    for (DWORD y = 0; y < height_; ++y) {
        if (y < p.firstRow || y - p.firstRow >= source.height) continue;
        const DWORD py = y - p.firstRow;
        // The factors are fixed point, with 11 fraction bits for rows and 12 for columns; 0 copies
        // one to one. A vFactor of 1600 maps row 100 to 78.
        const DWORD sy = p.vFactor ? (py * p.vFactor) >> 11 : py;
        if (sy >= source.height) continue;
        for (DWORD x = 0; x < width_; ++x) {
            if (x < p.firstColumn || x - p.firstColumn >= source.width) continue;
            const DWORD px = x - p.firstColumn;
            // An hFactor of 2560 is 0.625, so column 1000 reads source column 625.
            const DWORD sx = p.hFactor ? (px * p.hFactor) >> 12 : px;
            if (sx < source.width) p.picture.pixels[static_cast<size_t>(y) * width_ + x] = source.At(sx, sy);
        }
    }
    return p;
}

PanelSequencers::PanelSequencers(Board& board) : board_(board) {
    IndexedRegisterFile& cr = board.Vga().Crtc();
    auto banked = [&board] { return (board.CR(vga::IndexOf(panel::CRD4)) & panel::CRD4_SECOND_SEQUENCER) != 0; };
    // The value returned is what the CRTC keeps. While the second sequencer is selected the write
    // goes to second_ and the old value is returned, so the first sequencer's setting survives;
    // CR8D lands in second_[2]. The bit is tested at each access, so CRD4 has to be written first.
    cr.OnWrite(CR8B, CR90, [this, banked](BYTE index, BYTE old, BYTE written) {
        if (!banked()) return written;
        second_[index - CR8B] = written;
        return old;
    });
    cr.OnRead(CR8B, CR90, [this, banked](BYTE index, BYTE stored) {
        return banked() ? second_[index - CR8B] : stored;
    });
}

namespace {

// Each of the four counts has 12 bits: the low byte in regs[0] to regs[3], the top nibble in
// regs[4] for counts 0 and 1 and in regs[5] for 2 and 3, the even count in the lower half. With
// 0x2C in regs[1] and 0x10 in regs[4], count 1 is 0x12C = 300, or 171.63 ms at 0.5721 ms a unit.
PowerSequence Decode(const BYTE regs[6], double unitMs) {
    PowerSequence s{};
    for (DWORD k = 0; k < 4; ++k) {
        const DWORD low = regs[k];
        const BYTE high = regs[k < 2 ? 4 : 5];
        const DWORD top = (k % 2 == 0) ? (high & 0x0F) : (high >> 4);
        s.units[k] = low | top << 8;
        s.milliseconds[k] = s.units[k] * unitMs;
    }
    return s;
}

}  // namespace

PowerSequence PanelSequencers::First() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    BYTE regs[6];
    for (BYTE i = 0; i < 6; ++i) regs[i] = board_.CR(static_cast<BYTE>(CR8B + i));
    return Decode(regs, 0.5721);
}

PowerSequence PanelSequencers::Second() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return Decode(second_, 1.0);
}

// Attached without a chip check, unlike the TV and HDMI encoders.
void InstallPanelSequencers(Board& board) {
    board.Attach<PanelSequencers>(board);
}

}  // namespace sim::outputs
