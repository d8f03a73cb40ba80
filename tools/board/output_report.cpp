#include "tools/board/output_report.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/dvi_monitor.h"
#include "sim/outputs/output_routing.h"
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

// The timing as `edid-decode -X` prints an Xorg modeline:
//   Modeline "1024x768_60.00" 65.000  1024 1048 1184 1344  768 771 777 806  -HSync -VSync
std::string Modeline(const sim::display::PipeTiming& t, double pixelClockHz) {
    const double frame = static_cast<double>(t.hTotal) * t.vTotal;
    const double refresh = frame > 0 ? pixelClockHz / frame : 0;
    return Format("Modeline \"%ux%u_%.2f\" %.3f  %u %u %u %u  %u %u %u %u  %cHSync %cVSync", t.hActive, t.vActive,
                  refresh, pixelClockHz / 1e6, t.hActive, t.hSyncStart, t.hSyncEnd, t.hTotal, t.vActive,
                  t.vSyncStart, t.vSyncEnd, t.vTotal, t.hSyncNegative ? '-' : '+', t.vSyncNegative ? '-' : '+');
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

// The chipset DAC: instance 1 of the CRT outputs, its monitor on the DDC port
// the board wires to the VGA connector.
bool ReportCrt(std::FILE* out, sim::Board& board, const std::string& outDir) {
    const sim::outputs::DacState dac = board.Find<sim::outputs::OutputRouting>()->State().dac;
    const sim::outputs::CrtMonitor* monitor = board.Find<sim::outputs::CrtMonitor>();
    const std::optional<sim::outputs::ReceivedPicture> received =
        monitor ? monitor->Received() : std::nullopt;

    // Lit is the DAC's side; what a person sees needs a monitor on it as well.
    std::string line = "crt1: CRT 1, " + MonitorName(u"MonitorNameCrt") + ", ";
    line += dac.Lit() ? Format("lit on %s", PipeName(dac.pipe)) : std::string("not lit");
    if (!monitor || !monitor->Plugged()) line += ", no monitor plugged in, dark";
    else if (!received) line += ", the monitor receives no picture, dark";
    else line += ", receives " + Modeline(received->timing, received->pixelClockHz);
    std::fprintf(out, "%s\n", line.c_str());
    if (!received) return true;
    return WritePicture(out, board.Find<sim::scanout::Scanout>()->Pipe(received->pipe), outDir, "crt1");
}

// The board's DVI connector, when a monitor is plugged into it: instance 1 of
// the DVI outputs; lit while the monitor receives a picture.
bool ReportDvi(std::FILE* out, sim::Board& board, const std::string& outDir) {
    const sim::outputs::DviMonitor* monitor = board.Find<sim::outputs::DviMonitor>();
    if (!monitor) return true;
    const std::optional<sim::outputs::ReceivedPicture> received = monitor->Received();
    std::string line = "dvi1: DVI 1, " + MonitorName(u"MonitorNameDvi") + ", ";
    if (!received) line += "not lit, dark";
    else line += Format("lit on %s, receives ", PipeName(received->pipe)) + Modeline(received->timing, received->pixelClockHz);
    std::fprintf(out, "%s\n", line.c_str());
    if (!received) return true;
    return WritePicture(out, board.Find<sim::scanout::Scanout>()->Pipe(received->pipe), outDir, "dvi1");
}

}  // namespace

bool ReportOutputs(std::FILE* out, sim::Board& board, const std::string& outDir) {
    std::fprintf(out, "outputs:\n");
    const bool crt = ReportCrt(out, board, outDir);
    const bool dvi = ReportDvi(out, board, outDir);
    return crt && dvi;
}
