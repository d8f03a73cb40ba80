// What each display pipe sends to its monitor: the active area of the pipe's
// decoded timing, filled from video memory at the pipe's start address and
// line offset in the pixel format its depth register selects, through the
// pipe's DAC palette at 8 bits per pixel. Everything is read from the
// registers, the DAC and video memory, as the chip's scan-out reads them.
//
//   IGA1: runs while CR17 bit 7 is set; depth from SR15; CR09 bit 7 shows
//         every memory line twice (double scan); DAC palette 0.
//   IGA2: runs while CR6A bit 6 is set; depth from CR67 bits 6-7; DAC palette 1.
// The DAC is 6 bits per colour and applies its pixel mask (0x3C6) to the
// index; 16-bit pixels are 5-6-5 and 32-bit pixels x-8-8-8.
// The pointer planes lie over the pipe's picture (pointer_planes.h).
// Gamma: while CR33 bit 7 is set, IGA1's 16 and 32-bit pixels go through
// palette 0, each 8-bit component looked up in its own column (red in red,
// and so on), whose entries are 8-bit levels.
//
// Usage:
//   const sim::scanout::PipePicture picture = board.Find<sim::scanout::Scanout>()->Pipe(0);
//   if (picture.running) ... picture.At(x, y) ...
//   for (const sim::scanout::OutputPicture& lit : scanout->LitOutputs()) ...
#pragma once

#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"

namespace sim::scanout {

struct Rgb {
    BYTE red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class PixelFormat {
    Unknown,   // a depth value the chip does not scan out: the monitor gets black
    Indexed8,  // through the DAC palette
    Rgb565,
    Xrgb8888,
};

struct PipePicture {
    unsigned pipe = 0;    // 0 IGA1, 1 IGA2
    bool running = false;  // the timing generator is on; a stopped pipe sends no picture
    display::PipeTiming timing{};
    double pixelClockHz = 0;  // from the PLL word latched at the last load strobe
    PixelFormat format = PixelFormat::Unknown;
    bool doubleScan = false;
    bool gamma = false;  // direct-colour pixels went through the gamma palette
    DWORD startAddress = 0;  // frame-buffer byte offset of the first pixel
    DWORD lineOffset = 0;    // bytes from one memory line to the next
    DWORD width = 0;         // the timing's active area
    DWORD height = 0;
    // Pixels that would come from beyond the end of video memory (shown black).
    DWORD pixelsOutsideMemory = 0;
    std::vector<Rgb> pixels;  // width x height, row by row; empty while stopped

    Rgb At(DWORD x, DWORD y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A lit output and the picture its pipe feeds it.
struct OutputPicture {
    // "CRT": the chipset DAC; "LCD": a flat panel; "DVI", "HDMI": such a
    // monitor; "TV"; "DP1", "DP2": the sink on that DisplayPort.
    const char* output;
    PipePicture picture;
};

class Scanout : public Model {
public:
    explicit Scanout(Board& board) : board_(board) {}

    // One frame of the pipe as it stands now.
    PipePicture Pipe(unsigned pipe) const;
    // One frame of every lit output, as the routing registers connect them
    // (sim/outputs/output_routing.h). The chipset DAC is lit while it is on
    // and its pipe runs; a flat panel (sim/outputs/lcd_panel.h) while its
    // path is on, with the picture the panel shows; a DVI monitor while it
    // receives a picture (sim/outputs/dvi_monitor.h), and so does an HDMI
    // monitor (sim/outputs/hdmi_monitor.h); a television ("TV") while its
    // encoder drives it from a running pipe (sim/outputs/tv_set.h); a
    // DisplayPort sink while its trained link carries the stream
    // (sim/outputs/display_ports.h).
    // A powered pad group
    // alone only shows that a digital port could carry a picture: the other
    // transmitters and encoders are not listed until their models tell when
    // they are on.
    std::vector<OutputPicture> LitOutputs() const;

private:
    Board& board_;
};

// Attaches a Scanout to every board.
void InstallScanout(Board& board);

}  // namespace sim::scanout
