/*
 * Renders a frame on demand from the board's current registers, palette and video memory.
 * Scanout::Pipe takes geometry from the DisplayDecode model, picks the pixel format and gamma
 * setting from registers, converts memory pixel by pixel with PixelDecoder, and lays the pointer
 * planes on top. LitOutputs asks the routing and the attached output models what is lit and pairs
 * each with a picture, in most cases by calling Pipe. InstallScanout attaches the model and
 * declares the pointer registers it reads.
 */
#include "sim/scanout/scanout.h"

#include <cstring>
#include <mutex>

#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/gamma_regs.h"
#include "driver/core/regs/output_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "sim/direct_access/direct_windows.h"
#include "sim/display/display_decode.h"
#include "sim/outputs/display_ports.h"
#include "sim/outputs/dvi_monitor.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/outputs/output_routing.h"
#include "sim/outputs/tv_set.h"
#include "sim/scanout/pointer_planes.h"

namespace sim::scanout {

namespace {

BYTE Cr(const Board& board, uint16_t reg) {
    return board.CR(vga::IndexOf(reg));
}

BYTE Sr(const Board& board, uint16_t reg) {
    return board.SR(vga::IndexOf(reg));
}

bool Running(const Board& board, unsigned pipe) {
    return pipe == 0 ? (Cr(board, crtc::CR17) & crtc::CR17_IGA1_ENABLE) != 0
                     : (Cr(board, crtc::CR6A) & crtc::CR6A_IGA2_ENABLE) != 0;
}

PixelFormat DepthOf(const Board& board, unsigned pipe) {
    if (pipe == 0) {
        const BYTE depth = Sr(board, ::outputs::SR15) & ::outputs::SR15_DEPTH_MASK;
        // The constants are masked as well, so that just the depth field is compared, whatever
        // other bits they carry.
        if (depth == (::outputs::SR15_DEPTH_8 & ::outputs::SR15_DEPTH_MASK)) return PixelFormat::Indexed8;
        if (depth == (::outputs::SR15_DEPTH_16 & ::outputs::SR15_DEPTH_MASK)) return PixelFormat::Rgb565;
        if (depth == (::outputs::SR15_DEPTH_32 & ::outputs::SR15_DEPTH_MASK)) return PixelFormat::Xrgb8888;
        return PixelFormat::Unknown;
    }
    switch (Cr(board, ::outputs::CR67) & ::outputs::CR67_DEPTH_MASK) {
    case ::outputs::CR67_DEPTH_8:
        return PixelFormat::Indexed8;
    case ::outputs::CR67_DEPTH_16:
        return PixelFormat::Rgb565;
    case ::outputs::CR67_DEPTH_32:
        return PixelFormat::Xrgb8888;
    default:
        return PixelFormat::Unknown;
    }
}

DWORD BytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Indexed8:
        return 1;
    case PixelFormat::Rgb565:
        return 2;
    case PixelFormat::Xrgb8888:
        return 4;
    default:
        // Zero tells Pipe that there is nothing to decode.
        return 0;
    }
}

// Repeats the top bits in the gap below, so that full scale stays full scale: five bits 31 give
// 0xF8 | 0x07 = 0xFF, and 16 gives 0x84. The value must fit in the given number of bits.
BYTE Widen(DWORD value, unsigned bits) {
    const DWORD top = value << (8 - bits);
    return static_cast<BYTE>(top | (top >> bits));
}

// The colour one pixel's bytes drive, through the DAC at the width its model
// gives each palette.
class PixelDecoder {
public:
    PixelDecoder(PixelFormat format, const Dac& dac, unsigned pipe, bool gamma)
        : format_(format), dac_(dac), pipe_(pipe), gamma_(gamma) {}

    Rgb operator()(const BYTE* p) const {
        const Rgb direct = Decode(p);
        if (!gamma_) return direct;
        // Three separate lookups, one per component: a pixel of 10, 20, 30 takes red from entry
        // 10, green from entry 20 and blue from entry 30.
        return {dac_.Levels(pipe_, direct.red).red, dac_.Levels(pipe_, direct.green).green,
                dac_.Levels(pipe_, direct.blue).blue};
    }

private:
    Rgb Decode(const BYTE* p) const {
        switch (format_) {
        case PixelFormat::Indexed8: {
            // The mask applies to the index, not the colour: pixel 0x1F under mask 0x0F shows
            // entry 0x0F.
            const PaletteEntry e = dac_.Levels(pipe_, p[0] & dac_.Mask());
            return {e.red, e.green, e.blue};
        }
        case PixelFormat::Rgb565: {
            // The low byte comes first: bytes 0x00, 0xF8 form 0xF800, which is pure red.
            const DWORD v = p[0] | static_cast<DWORD>(p[1]) << 8;
            return {Widen(v >> 11, 5), Widen((v >> 5) & 0x3F, 6), Widen(v & 0x1F, 5)};
        }
        case PixelFormat::Xrgb8888:
            return {p[2], p[1], p[0]};
        default:
            return {};
        }
    }

    PixelFormat format_;
    // Held by reference, so the decoder must not outlive the DAC; Pipe keeps it as a local.
    const Dac& dac_;
    unsigned pipe_;
    bool gamma_;
};

// IGA1 sends direct-colour pixels through its palette while CR33 bit 7 is set.
bool GammaApplies(const Board& board, unsigned pipe, PixelFormat format) {
    // Indexed pixels are left out because Decode already takes them through the palette; gamma
    // would look them up a second time.
    const bool direct = format == PixelFormat::Rgb565 || format == PixelFormat::Xrgb8888;
    return pipe == 0 && direct && (Cr(board, gamma_regs::CR33) & gamma_regs::CR33_GAMMA_ENABLE);
}

}  // namespace

PipePicture Scanout::Pipe(unsigned pipe) const {
    // Held for the whole frame, so that registers, palette and pixels belong to one state of the
    // board. The lock is recursive, so a caller may already hold it.
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    // The picture comes from memory as the chip stores it.
    const direct_access::HardwareView view(board_);
    PipePicture picture;
    // Other numbers fold onto the two pipes: 2 means pipe 0.
    picture.pipe = pipe & 1;
    picture.running = Running(board_, picture.pipe);

    const auto* decode = board_.Find<display::DisplayDecode>();
    // Without the decode model there is no geometry; the result carries just the pipe number and
    // running flag.
    if (!decode) return picture;
    picture.timing = decode->Timing(picture.pipe);
    picture.pixelClockHz = decode->PixelClockHz(picture.pipe);
    picture.startAddress = decode->StartAddress(picture.pipe);
    picture.lineOffset = decode->LineOffsetBytes(picture.pipe);
    picture.format = DepthOf(board_, picture.pipe);
    picture.doubleScan = picture.pipe == 0 && (Cr(board_, ::outputs::CR09) & ::outputs::CR09_DOUBLE_SCAN);
    picture.gamma = GammaApplies(board_, picture.pipe, picture.format);
    // A stopped pipe still reports its timing, addresses and format, but width and height stay 0.
    if (!picture.running) return picture;

    picture.width = picture.timing.hActive;
    picture.height = picture.timing.vActive;
    // New elements are black, which is what pixels skipped below keep.
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    const DWORD bytesPerPixel = BytesPerPixel(picture.format);
    // An unknown depth returns a black picture of full size, without pointer planes.
    if (bytesPerPixel == 0) return picture;

    const Dac& dac = board_.Vga().DacUnit();
    const PixelDecoder decodePixel(picture.format, dac, picture.pipe, picture.gamma);
    const BYTE* memory = board_.VideoMemory();
    const unsigned long long memorySize = board_.Memory().VideoSize();
    for (DWORD y = 0; y < picture.height; ++y) {
        const DWORD memoryLine = picture.doubleScan ? y / 2 : y;
        const unsigned long long lineStart =
            picture.startAddress + static_cast<unsigned long long>(memoryLine) * picture.lineOffset;
        for (DWORD x = 0; x < picture.width; ++x) {
            const unsigned long long at = lineStart + static_cast<unsigned long long>(x) * bytesPerPixel;
            // A pixel counts as outside if even its last byte is: a 4-byte pixel starting 2 bytes
            // before the end is skipped.
            if (at + bytesPerPixel > memorySize) {
                ++picture.pixelsOutsideMemory;
                continue;
            }
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = decodePixel(memory + at);
        }
    }
    // Comes after decoding, so pointer colours do not pass through the palette or gamma.
    CompositePointerPlanes(board_, picture);
    return picture;
}

// The list is empty without a routing model, even if monitors are attached. Each Pipe call takes
// the lock for itself, so a caller that needs all pictures from one moment must hold the board's
// lock around this call.
std::vector<OutputPicture> Scanout::LitOutputs() const {
    std::vector<OutputPicture> lit;
    const auto* routing = board_.Find<outputs::OutputRouting>();
    if (!routing) return lit;
    const outputs::RoutingState state = routing->State();
    if (state.dac.Lit()) lit.push_back({"CRT", Pipe(state.dac.pipe)});
    // The panel supplies its own picture, used as it is instead of a fresh one from Pipe.
    for (const outputs::LcdPanel* panel : board_.FindAll<outputs::LcdPanel>())
        if (const auto received = panel->Received()) lit.push_back({"LCD", received->picture});
    // Outputs fed by the same pipe each get their own entry and a separately rendered copy.
    for (const outputs::DviMonitor* monitor : board_.FindAll<outputs::DviMonitor>())
        if (const auto received = monitor->Received()) lit.push_back({"DVI", Pipe(received->pipe)});
    for (const outputs::TvSet* tv : board_.FindAll<outputs::TvSet>())
        if (const auto received = tv->Received()) lit.push_back({"TV", Pipe(received->pipe)});
    for (const outputs::HdmiMonitor* monitor : board_.FindAll<outputs::HdmiMonitor>())
        if (const auto received = monitor->Received()) lit.push_back({"HDMI", Pipe(received->picture.pipe)});
    if (auto* ports = board_.Find<outputs::DisplayPorts>())
        for (unsigned port = 0; port < 2; ++port)
            if (const auto received = ports->Port(port).Received()) lit.push_back({port ? "DP2" : "DP1", Pipe(received->pipe)});
    return lit;
}

void InstallScanout(Board& board) {
    board.Attach<Scanout>(board);
    // Declared with the model, so the rows are in place before the first frame is drawn through
    // it.
    DeclarePointerPlaneRegisters(board);
}

}  // namespace sim::scanout
