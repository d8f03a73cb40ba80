#include "tools/board/output_report.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sim/engine3d/engine3d.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/dvi_monitor.h"
#include "sim/outputs/display_ports.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/outputs/output_routing.h"
#include "sim/outputs/tv_set.h"
#include "sim/scanout/scanout.h"
#include "tools/board/driver_key.h"

namespace {

const char* PipeName(unsigned pipe) {
    return pipe == sim::outputs::IGA1 ? "IGA1" : "IGA2";
}

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The horizontal and vertical edges and the sync polarities, as a modeline
// ends.
std::string Edges(const sim::display::PipeTiming& t) {
    return Format("%u %u %u %u  %u %u %u %u  %cHSync %cVSync", t.hActive, t.hSyncStart, t.hSyncEnd, t.hTotal,
                  t.vActive, t.vSyncStart, t.vSyncEnd, t.vTotal, t.hSyncNegative ? '-' : '+',
                  t.vSyncNegative ? '-' : '+');
}

// The timing as `edid-decode -X` prints an Xorg modeline:
//   Modeline "1024x768_60.00" 65.000  1024 1048 1184 1344  768 771 777 806  -HSync -VSync
std::string Modeline(const sim::display::PipeTiming& t, double pixelClockHz) {
    const double frame = static_cast<double>(t.hTotal) * t.vTotal;
    const double refresh = frame > 0 ? pixelClockHz / frame : 0;
    return Format("Modeline \"%ux%u_%.2f\" %.3f  ", t.hActive, t.vActive, refresh, pixelClockHz / 1e6) + Edges(t);
}

std::string MonitorName(const char16_t* valueName) {
    const std::optional<std::u16string> name = platform::GetRegistryString(DriverKey, valueName);
    return name ? "monitor \"" + platform::Narrow(*name) + "\"" : "no monitor name";
}

std::vector<BYTE> RgbBytes(const sim::scanout::PipePicture& picture) {
    std::vector<BYTE> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const sim::scanout::Rgb& p : picture.pixels) rgb.insert(rgb.end(), {p.red, p.green, p.blue});
    return rgb;
}

bool WritePicture(std::FILE* out, const sim::scanout::PipePicture& picture, const std::string& outDir,
                  const std::string& output) {
    std::error_code failed;
    std::filesystem::create_directories(outDir, failed);
    const std::string path = (std::filesystem::path(outDir) / (output + ".png")).string();
    std::string error;
    if (failed || !gdi::WriteRgbPng(path, picture.width, picture.height, RgbBytes(picture), &error)) {
        std::fprintf(stderr, "board: %s\n", failed ? ("cannot make the folder " + outDir).c_str() : error.c_str());
        return false;
    }
    std::fprintf(out, "  picture %s: %ux%u", path.c_str(), picture.width, picture.height);
    if (picture.pixelsOutsideMemory) std::fprintf(out, ", %u pixels past video memory", picture.pixelsOutsideMemory);
    std::fprintf(out, "\n");
    return true;
}

// The video memory a pipe scans, as byte offsets.
struct ScannedRange {
    DWORD first = 0;
    DWORD end = 0;
};

ScannedRange RangeOf(const sim::scanout::PipePicture& pipe) {
    return {pipe.startAddress, pipe.startAddress + pipe.lineOffset * pipe.height};
}

bool Holds(const ScannedRange& range, DWORD offset) { return offset >= range.first && offset < range.end; }

// A desktop: its surface and where its top-left pixel lies in video memory.
struct Desktop {
    const SURFOBJ* surface;
    DWORD offset;
};

std::optional<Desktop> DesktopOf(sim::Board& board, DWORD desktop) {
    const SURFOBJ* surface = gdi::PrimarySurface(desktop);
    DWORD physical = 0;
    if (!surface || !platform::PhysicalAddressOf(surface->pvScan0, &physical)) return std::nullopt;
    return Desktop{surface, physical - board.FrameBufferPhysical()};
}

std::string DesktopName(DWORD desktop, const SURFOBJ* surface) {
    return Format("desktop %u (DISPLAY%u, %dx%d)", desktop + 1, desktop + 1, surface->sizlBitmap.cx,
                  surface->sizlBitmap.cy);
}

// Counts the memory a pipe scans as shown. When the pipe scans no desktop
// itself but memory the 3D engine copied a desktop into (a shrunk or
// software-turned desktop, which a refresh thread of the driver keeps
// copying), that desktop's memory counts as shown too, and the rest of the
// output's line names it; otherwise the rest is empty.
std::string CountShown(sim::Board& board, const OutputContext& context, unsigned pipe,
                       std::vector<ScannedRange>* shown) {
    const ScannedRange scanned = RangeOf(board.Find<sim::scanout::Scanout>()->Pipe(pipe));
    shown->push_back(scanned);
    const auto* engine = board.Find<sim::engine3d::Engine3D>();
    if (!engine) return "";
    std::vector<std::optional<Desktop>> desktops;
    for (DWORD desktop = 0; desktop < context.desktops; ++desktop) {
        desktops.push_back(DesktopOf(board, desktop));
        if (desktops.back() && Holds(scanned, desktops.back()->offset)) return "";
    }
    for (const sim::engine3d::Fill& fill : engine->Fills()) {
        if (fill.written.first >= scanned.end || fill.written.end <= scanned.first) continue;
        const ScannedRange read{fill.read.first, fill.read.end};
        for (DWORD desktop = 0; desktop < desktops.size(); ++desktop) {
            if (!desktops[desktop] || !Holds(read, desktops[desktop]->offset)) continue;
            shown->push_back(read);
            return ", the picture is " + DesktopName(desktop, desktops[desktop]->surface) +
                   " as the 3D engine copies it";
        }
    }
    return "";
}

// What an output's sink receives: the pipe feeding it and the timing, with
// the pipe's clock unless the sink's encoder clocks the pipe.
struct Reception {
    unsigned pipe;
    sim::display::PipeTiming timing;
    std::optional<double> pixelClockHz;
};

std::optional<Reception> ReceptionOf(const std::optional<sim::outputs::ReceivedPicture>& r) {
    if (!r) return std::nullopt;
    return Reception{r->pipe, r->timing, r->pixelClockHz};
}

std::optional<Reception> ReceptionOf(const std::optional<sim::outputs::DpReception>& r) {
    if (!r) return std::nullopt;
    return Reception{r->pipe, r->stream.timing, r->stream.pixelClockHz};
}

// The rest of the line that names an output: the mode set's failure, "not
// lit, dark", or the pipe and the timing the sink receives (`receive` is
// asked only once the mode set ran); then the picture that pipe scans.
bool ReportReception(std::FILE* out, sim::Board& board, const OutputContext& context, std::string line,
                     const std::string& output, std::vector<ScannedRange>* shown, auto receive) {
    if (!context.modeSet) {
        std::fprintf(out, "%sthe mode set failed, no picture\n", line.c_str());
        return false;
    }
    const std::optional<Reception> received = receive();
    if (!received) line += "not lit, dark";
    else
        line += Format("lit on %s, receives ", PipeName(received->pipe)) +
                (received->pixelClockHz
                     ? Modeline(received->timing, *received->pixelClockHz)
                     : Format("the timing %ux%u  ", received->timing.hActive, received->timing.vActive) +
                           Edges(received->timing) + ", clocked by its encoder") +
                CountShown(board, context, received->pipe, shown);
    std::fprintf(out, "%s\n", line.c_str());
    if (!received) return true;
    const sim::scanout::PipePicture picture = board.Find<sim::scanout::Scanout>()->Pipe(received->pipe);
    return WritePicture(out, picture, context.outDir, output);
}

// The chipset DAC: instance 1 of the CRT outputs, its monitor on the DDC port
// the board wires to the VGA connector.
bool ReportCrt(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    const sim::outputs::DacState dac = board.Find<sim::outputs::OutputRouting>()->State().dac;
    const sim::outputs::CrtMonitor* monitor = board.Find<sim::outputs::CrtMonitor>();
    const bool plugged = monitor && monitor->Plugged();
    const std::optional<sim::outputs::ReceivedPicture> received =
        monitor ? monitor->Received() : std::nullopt;

    // The driver names every analog monitor it finds, "UnKnown" when its
    // EDID has no name: a plugged monitor without a name was not taken for
    // one.
    const bool found = platform::GetRegistryString(DriverKey, u"MonitorNameCrt").has_value();
    std::string line = "crt1: CRT 1, ";
    if (plugged && !found)
        line += "the CRT found no analog monitor " +
                (context.crtEdidFile.empty() ? std::string("on its DDC lines") : "in " + context.crtEdidFile) + ", ";
    else line += MonitorName(u"MonitorNameCrt") + ", ";
    if (!context.modeSet) {
        std::fprintf(out, "%sthe mode set failed, no picture\n", line.c_str());
        return false;
    }
    line += dac.Lit() ? Format("lit on %s", PipeName(dac.pipe)) : std::string("not lit");
    if (!plugged) line += ", no monitor plugged in, dark";
    else if (!received) line += ", the monitor receives no picture, dark";
    else line += ", receives " + Modeline(received->timing, received->pixelClockHz) +
                 CountShown(board, context, received->pipe, shown);
    std::fprintf(out, "%s\n", line.c_str());
    if (!received) return !plugged || found;
    const sim::scanout::PipePicture picture = board.Find<sim::scanout::Scanout>()->Pipe(received->pipe);
    return WritePicture(out, picture, context.outDir, "crt1") && found;
}

// The board's DVI connector, when a monitor is plugged into it: instance 1 of
// the DVI outputs; lit while the monitor receives a picture.
bool ReportDvi(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    const sim::outputs::DviMonitor* monitor = board.Find<sim::outputs::DviMonitor>();
    if (!monitor) return true;
    // Behind an HDMI connector's DVI twin (chips with the integrated HDMI
    // encoder, or an HDMI monitor given) the connector's record is the second.
    const bool second = board.Find<sim::outputs::IntegratedHdmiEncoder>() || board.Find<sim::outputs::HdmiMonitor>();
    const std::string line = "dvi1: DVI 1, " + MonitorName(second ? u"MonitorNameDvi2" : u"MonitorNameDvi") + ", ";
    return ReportReception(out, board, context, line, "dvi1", shown,
                           [monitor] { return ReceptionOf(monitor->Received()); });
}

// The board's HDMI connector, when a monitor is plugged into it: HDMI 1 while
// the link carries HDMI, its DVI twin (DVI 1) while it carries DVI signalling.
bool ReportHdmi(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    const sim::outputs::HdmiMonitor* monitor = board.Find<sim::outputs::HdmiMonitor>();
    if (!monitor) return true;
    std::optional<sim::outputs::HdmiReception> received;
    if (context.modeSet) received = monitor->Received();
    const bool dvi = received && received->dviSignalling;
    const std::string line = dvi ? "dvi1: DVI 1, " + MonitorName(u"MonitorNameDvi") + ", "
                                 : "hdmi1: HDMI 1, " + MonitorName(u"MonitorNameHdmi") + ", ";
    return ReportReception(out, board, context, line, dvi ? "dvi1" : "hdmi1", shown, [&received] {
        return received ? ReceptionOf(received->picture) : std::nullopt;
    });
}

// The board's DisplayPort, DP 1, when a sink is plugged into it: the timing
// the stream registers tell the sink, while its link is trained and the
// stream on.
bool ReportDp(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    auto* ports = board.Find<sim::outputs::DisplayPorts>();
    if (!ports || !ports->Port(0).Sink()) return true;
    const std::string line = "dp1: DisplayPort 1, " + MonitorName(u"MonitorNameDp") + ", ";
    return ReportReception(out, board, context, line, "dp1", shown,
                           [ports] { return ReceptionOf(ports->Port(0).Received()); });
}

// The board's flat panel, LCD 1: its size, whether it is lit and from which
// pipe, and the timing its pipe sends.
bool ReportLcd(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    const sim::outputs::LcdPanel* panel = board.Find<sim::outputs::LcdPanel>();
    if (!panel) return true;
    std::string line = Format("lcd1: LCD 1, panel %ux%u, ", panel->Width(), panel->Height());
    if (!context.modeSet) {
        std::fprintf(out, "%sthe mode set failed, no picture\n", line.c_str());
        return false;
    }
    const std::optional<sim::outputs::PanelPicture> received = panel->Received();
    if (!received) {
        line += "not lit, dark";
    } else {
        line += Format("lit on %s, receives ", PipeName(received->pipe)) +
                Modeline(received->panelTiming, received->pixelClockHz);
        if (!received->nativeTiming) line += ", not its native timing";
        const sim::display::PipeTiming& sent = received->timing;
        if (received->hFactor || received->vFactor)
            line += Format(", the %ux%u picture scaled", sent.hActive, sent.vActive);
        else if (sent.hActive != panel->Width() || sent.vActive != panel->Height())
            line += Format(", the %ux%u picture centred", sent.hActive, sent.vActive);
        line += CountShown(board, context, received->pipe, shown);
    }
    std::fprintf(out, "%s\n", line.c_str());
    if (!received) return true;
    return WritePicture(out, received->picture, context.outDir, "lcd1");
}

// The board's TV, TV 1: whether it is lit and from which pipe, and the timing
// the pipe sends its encoder (the TV's own timing and clock are the
// encoder's). The encoder also clocks the pipe, so the line gives no clock:
// the pipe's PLL, which the TV mode set leaves alone, still holds whatever
// the output the pipe fed before put there.
bool ReportTv(std::FILE* out, sim::Board& board, const OutputContext& context, std::vector<ScannedRange>* shown) {
    const sim::outputs::TvSet* tv = board.Find<sim::outputs::TvSet>();
    if (!tv) return true;
    return ReportReception(out, board, context, "tv1: TV 1, ", "tv1", shown, [tv]() -> std::optional<Reception> {
        const std::optional<sim::outputs::ReceivedPicture> received = tv->Received();
        if (!received) return std::nullopt;
        return Reception{received->pipe, received->timing, std::nullopt};
    });
}

// A desktop is shown where a pipe feeding a monitor scans the memory of its
// top-left pixel, or memory the 3D engine copied from there.
void ReportUnshownDesktops(std::FILE* out, sim::Board& board, const OutputContext& context,
                           const std::vector<ScannedRange>& shown) {
    for (DWORD desktop = 0; desktop < context.desktops; ++desktop) {
        const std::optional<Desktop> found = DesktopOf(board, desktop);
        if (!found) continue;
        bool seen = false;
        for (const ScannedRange& range : shown) seen = seen || Holds(range, found->offset);
        if (!seen)
            std::fprintf(out, "%s has no output: no monitor shows it\n", DesktopName(desktop, found->surface).c_str());
    }
}

}  // namespace

bool ReportOutputs(std::FILE* out, sim::Board& board, const OutputContext& context) {
    std::fprintf(out, "outputs:\n");
    std::vector<ScannedRange> shown;
    const bool crt = ReportCrt(out, board, context, &shown);
    const bool lcd = ReportLcd(out, board, context, &shown);
    const bool dvi = ReportDvi(out, board, context, &shown);
    const bool tv = ReportTv(out, board, context, &shown);
    const bool hdmi = ReportHdmi(out, board, context, &shown);
    const bool dp = ReportDp(out, board, context, &shown);
    if (context.modeSet) ReportUnshownDesktops(out, board, context, shown);
    return crt && lcd && dvi && tv && hdmi && dp;
}
