// A simulated board with the driver loaded on it, monitors attached, and the
// pointer set and moved through the class library's DDI entries as the
// graphics subsystem does it; and the pointer as a user should see it: the
// scene with the platform's monochrome-pointer rule applied (screen AND mask
// XOR mask) at the position minus the hot spot, clipped at the edges.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/core/device_objects.h"
#include "driver/core/escape.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/output_manager.h"
#include "platform/gpe/ddi.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/scanout/scanout.h"

namespace pointer_test {

using sim::scanout::PipePicture;
using sim::scanout::Rgb;

inline const WCHAR kDriverKey[] = u"Drivers\\Display\\Tamber";

// A pointer as the graphics subsystem hands it over: cX x 2cY 1-bit rows,
// AND rows first; one byte a pixel here, 1 or 0.
struct Shape {
    std::string name;
    int cX = 0, cY = 0;
    int hotX = 0, hotY = 0;
    std::vector<BYTE> andBits, xorBits;  // cX * cY each

    bool And(int x, int y) const { return andBits[static_cast<size_t>(y * cX + x)] != 0; }
    bool Xor(int x, int y) const { return xorBits[static_cast<size_t>(y * cX + x)] != 0; }
};

inline std::string Named(const char* kind, int size) {
    std::string name = kind;
    name += std::to_string(size);
    return name;
}

// Black-edged white arrow with its tip at the hot spot (0, 0).
inline Shape Arrow(int size) {
    Shape s{Named("Arrow", size), size, size, 0, 0, {}, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool inside = x <= y / 2 && y < size * 3 / 4;
            const bool edge = inside && (x == 0 || x == y / 2 || y == size * 3 / 4 - 1);
            s.andBits.push_back(inside ? 0 : 1);
            s.xorBits.push_back(inside && !edge ? 1 : 0);
        }
    return s;
}

// An I-beam that inverts the screen, hot spot in its middle.
inline Shape IBeam(int size) {
    Shape s{Named("IBeam", size), size, size, size / 2, size / 2, {}, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool stem = x == size / 2 && y >= 2 && y < size - 2;
            const bool serif = (y == 2 || y == size - 3) && x >= size / 2 - 3 && x <= size / 2 + 3;
            s.andBits.push_back(1);
            s.xorBits.push_back(stem || serif ? 1 : 0);
        }
    return s;
}

// The four AND/XOR combinations in bands of columns, hot spot off centre.
inline Shape FourCombinations(int size) {
    Shape s{Named("FourCombinations", size), size, size, size / 3, size / 5, {}, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int band = (x / 3 + y / 7) % 4;
            s.andBits.push_back(band & 1 ? 1 : 0);
            s.xorBits.push_back(band & 2 ? 1 : 0);
        }
    return s;
}

// Every pixel transparent.
inline Shape Transparent(int size) {
    return {Named("Transparent", size), size, size, 1, 1,
            std::vector<BYTE>(static_cast<size_t>(size * size), 1),
            std::vector<BYTE>(static_cast<size_t>(size * size), 0)};
}

// The colour a pointer pixel gives over a screen pixel. `invertColour`: what
// the plane shows where the pointer inverts (icons show a fixed colour).
inline Rgb ApplyPointer(bool andBit, bool xorBit, Rgb screen, std::optional<Rgb> invertColour = std::nullopt) {
    if (!andBit) return xorBit ? Rgb{0xFF, 0xFF, 0xFF} : Rgb{0, 0, 0};
    if (!xorBit) return screen;
    if (invertColour) return *invertColour;
    return {static_cast<BYTE>(~screen.red), static_cast<BYTE>(~screen.green), static_cast<BYTE>(~screen.blue)};
}

// The expected picture: the scene with the pointer at (x - hot x, y - hot y).
inline PipePicture WithPointer(PipePicture scene, const Shape& s, int x, int y,
                               std::optional<Rgb> invertColour = std::nullopt) {
    const int left = x - s.hotX, top = y - s.hotY;
    const int shown = std::min(s.cX, 64), shownRows = std::min(s.cY, 64);
    for (int my = 0; my < shownRows; ++my)
        for (int mx = 0; mx < shown; ++mx) {
            const int px = left + mx, py = top + my;
            if (px < 0 || py < 0 || px >= static_cast<int>(scene.width) || py >= static_cast<int>(scene.height))
                continue;
            Rgb& pixel = scene.pixels[static_cast<size_t>(py) * scene.width + static_cast<size_t>(px)];
            pixel = ApplyPointer(s.And(mx, my), s.Xor(mx, my), pixel, invertColour);
        }
    return scene;
}

// Where two pictures differ first, or empty. Appended piece by piece: GCC
// warns falsely about a literal added to a temporary string.
inline std::string FirstDifference(const PipePicture& got, const PipePicture& want) {
    std::string out;
    auto colour = [&out](const Rgb& c) {
        out += std::to_string(c.red);
        out += ",";
        out += std::to_string(c.green);
        out += ",";
        out += std::to_string(c.blue);
    };
    if (got.width != want.width || got.height != want.height) {
        out += "size ";
        out += std::to_string(got.width);
        out += "x";
        out += std::to_string(got.height);
        out += " against ";
        out += std::to_string(want.width);
        out += "x";
        out += std::to_string(want.height);
        return out;
    }
    for (DWORD y = 0; y < got.height; ++y)
        for (DWORD x = 0; x < got.width; ++x) {
            const Rgb a = got.At(x, y), b = want.At(x, y);
            if (a == b) continue;
            out += "(";
            out += std::to_string(x);
            out += ", ";
            out += std::to_string(y);
            out += ") shows ";
            colour(a);
            out += ", expected ";
            colour(b);
            return out;
        }
    return out;
}

inline std::vector<BYTE> ReadEdid(const char* name) {
    std::ifstream in(std::string(ORVASTA_EDID_CORPUS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PanelOption {
    DWORD row;  // LCD1PanelSizeIndex
    DWORD width, height;
    sim::outputs::PanelWiring wiring;
};

struct PointerBoardOptions {
    WORD chip = 0x7122;  // RK80
    DWORD modeRow = 0;   // 640 x 480 x 16
    DWORD rotation = 0;
    bool crt = true;
    std::optional<PanelOption> panel = std::nullopt;
    DWORD displayDevice = CRT_BIT;
    DWORD videoMemory = 16u << 20;
    DWORD virtualScreen = 0;  // the VirtualScreen layout
};

// The panels the chips drive at 640 x 480 on their own paths.
inline PanelOption PanelOn(WORD chip) {
    using sim::outputs::PanelPath;
    if (chip == 0x3344)  // RK10: an LT10 on DDC port 0x2C
        return {0, 640, 480, {PanelPath::Lt10, false, 0x2C, 0x8, 0}};
    return {0, 640, 480, {PanelPath::IntegratedPort, false, 0x31, 0x2, 0}};
}

class PointerBoard {
public:
    explicit PointerBoard(const PointerBoardOptions& o) : options_(o) {
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", o.modeRow);
        platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", 1);
        platform::SetRegistryDword(kDriverKey, u"RotationDegree", o.rotation);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", o.displayDevice);
        if (o.panel) {
            platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
            platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", o.panel->row);
        }
        if (o.virtualScreen) platform::SetRegistryDword(kDriverKey, u"VirtualScreen", o.virtualScreen);
        sim::BoardConfig config;
        config.chipId = o.chip;
        config.videoMemory = o.videoMemory;
        board_ = std::make_unique<sim::Board>(config);
        board_->Install();
        if (o.crt) board_->Attach<sim::outputs::CrtMonitor>(*board_, BYTE{0x26}, ReadEdid("a-00003389e037.bin"));
        if (o.panel) panel_ = &board_->Attach<sim::outputs::LcdPanel>(*board_, o.panel->width, o.panel->height,
                                                                       o.panel->wiring);
        MonitorCount = 1;
        DRVENABLEDATA data{};
        EXPECT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
        for (ULONG i = 0; i < data.c; ++i) {
            if (data.pdrvfn[i].iFunc == INDEX_DrvSetPointerShape)
                setShape_ = reinterpret_cast<PFN_DrvSetPointerShape>(data.pdrvfn[i].pfn);
            if (data.pdrvfn[i].iFunc == INDEX_DrvMovePointer)
                move_ = reinterpret_cast<PFN_DrvMovePointer>(data.pdrvfn[i].pfn);
            if (data.pdrvfn[i].iFunc == INDEX_DrvEscape) escape_ = reinterpret_cast<PFN_DrvEscape>(data.pdrvfn[i].pfn);
        }
        device_ = static_cast<Tamber*>(GetDeviceByIndex(0));
        EXPECT_NE(device_, nullptr) << "the driver did not start";
        if (device_) {
            EXPECT_EQ(device_->SetMode(0, nullptr), S_OK);
        }
        if (Ready()) {
            screen_ = SURFOBJ{};
            screen_.dhsurf = device_->PrimarySurface();
            screen_.dhpdev = static_cast<GPE*>(device_);
            screen_.iType = STYPE_DEVICE;
        }
    }

    // A software-turned or shrunk desktop's refresh thread reads the board:
    // it ends before the board goes.
    ~PointerBoard() {
        StopRotationRefresh();
        StopShrinkRefresh();
    }
    PointerBoard(const PointerBoard&) = delete;
    PointerBoard& operator=(const PointerBoard&) = delete;

    bool Ready() const { return device_ && device_->PrimarySurface() && setShape_ && move_; }
    Tamber& Device() { return *device_; }
    sim::Board& Board() { return *board_; }
    sim::outputs::LcdPanel* Panel() { return panel_; }
    DWORD Latch(DWORD offset) const { return board_->MmioLatch(offset); }

    // The shape and, unless x is -1, the position, as DrvSetPointerShape takes them.
    void SetShape(const Shape& s, int x, int y) {
        std::vector<BYTE> bits = MaskBits(s);
        SURFOBJ mask{};
        mask.sizlBitmap = SIZEL{s.cX, 2 * s.cY};
        mask.pvScan0 = bits.data();
        mask.lDelta = Stride(s.cX);
        mask.iBitmapFormat = BMF_1BPP;
        mask.iType = STYPE_BITMAP;
        setShape_(&screen_, &mask, nullptr, nullptr, s.hotX, s.hotY, x, y, nullptr, 0);
    }
    // No mask: the pointer is switched off.
    void SetNoShape() { setShape_(&screen_, nullptr, nullptr, nullptr, 0, 0, -1, -1, nullptr, 0); }
    void Move(int x, int y) { move_(&screen_, x, y, nullptr); }
    int Escape(ULONG code, std::vector<DWORD> in) {
        return escape_(&screen_, code, static_cast<ULONG>(in.size() * 4), in.data(), 0, nullptr);
    }

    PipePicture Pipe(unsigned pipe) { return board_->Find<sim::scanout::Scanout>()->Pipe(pipe); }
    // What each lit output shows, by name ("CRT", "LCD").
    std::optional<PipePicture> Shown(const std::string& output) {
        for (auto& lit : board_->Find<sim::scanout::Scanout>()->LitOutputs())
            if (lit.output == output) return lit.picture;
        return std::nullopt;
    }
    // The primary's bytes in video memory.
    std::vector<BYTE> Desktop() const {
        GPESurf* p = device_->PrimarySurface();
        const BYTE* at = static_cast<const BYTE*>(p->Buffer());
        return {at, at + static_cast<size_t>(p->Stride()) * static_cast<size_t>(p->Height())};
    }
    std::vector<BYTE> VideoMemory() const {
        return {board_->VideoMemory(), board_->VideoMemory() + board_->Memory().VideoSize()};
    }

    // A scene of distinct colours over the whole desktop, written by the CPU.
    void PaintScene() {
        GPESurf* p = device_->PrimarySurface();
        for (int y = 0; y < p->Height(); ++y) {
            BYTE* row = p->GetPtr(0, y);
            for (int i = 0; i < p->Stride(); ++i) row[i] = static_cast<BYTE>((i * 7 + y * 13) ^ (y >> 2));
        }
    }

    static int Stride(int cX) { return (cX + 31) / 32 * 4; }
    static std::vector<BYTE> MaskBits(const Shape& s) {
        const int stride = Stride(s.cX);
        std::vector<BYTE> bits(static_cast<size_t>(stride * 2 * s.cY), 0);
        for (int y = 0; y < s.cY; ++y)
            for (int x = 0; x < s.cX; ++x) {
                const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
                if (s.And(x, y)) bits[static_cast<size_t>(y * stride + x / 8)] |= bit;
                if (s.Xor(x, y)) bits[static_cast<size_t>((y + s.cY) * stride + x / 8)] |= bit;
            }
        return bits;
    }

private:
    PointerBoardOptions options_;
    std::unique_ptr<sim::Board> board_;
    sim::outputs::LcdPanel* panel_ = nullptr;
    Tamber* device_ = nullptr;
    SURFOBJ screen_{};
    PFN_DrvSetPointerShape setShape_ = nullptr;
    PFN_DrvMovePointer move_ = nullptr;
    PFN_DrvEscape escape_ = nullptr;
};

}  // namespace pointer_test
