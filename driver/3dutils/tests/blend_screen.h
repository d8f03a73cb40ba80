// The display as a program blends onto it: Orvasta loaded by name on a
// simulated board with SilverlightHWAccelerated set, a screen DC, pictures
// written into surfaces, what the monitor shows, and the same request
// carried out on system-memory copies, which the class library draws.
#pragma once

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/engine3d/engine3d.h"
#include "sim/scanout/scanout.h"

namespace blend_test {

inline const WCHAR kDriverKey[] = u"Drivers\\Display\\Tamber";

// Pixels of one picture, row by row; 16-bit pixels in the low half.
struct Image {
    int width = 0, height = 0, bpp = 16;
    std::vector<uint32_t> px;
    Image() = default;
    Image(int w, int h, int b) : width(w), height(h), bpp(b), px(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    uint32_t& At(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    uint32_t At(int x, int y) const {
        return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // Rows as CreateBitmap and pixman take them (16-bit rows of an even width).
    std::vector<BYTE> Bytes() const {
        const int bytes = bpp / 8;
        std::vector<BYTE> out(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes));
        for (size_t i = 0; i < px.size(); ++i) std::memcpy(&out[i * static_cast<size_t>(bytes)], &px[i], static_cast<size_t>(bytes));
        return out;
    }
};

// Random pixels; `premultiplied` gives 32-bit pixels whose colours do not
// exceed their alpha.
inline Image RandomImage(int w, int h, int bpp, uint32_t seed, bool premultiplied = false) {
    Image img(w, h, bpp);
    std::mt19937 random(seed);
    for (uint32_t& p : img.px) {
        p = random();
        if (bpp == 16) p &= 0xFFFF;
        if (premultiplied) {
            const uint32_t a = p >> 24;
            const auto cap = [a](uint32_t c) { return a ? c % (a + 1) : 0; };
            p = a << 24 | cap(p >> 16 & 0xFF) << 16 | cap(p >> 8 & 0xFF) << 8 | cap(p & 0xFF);
        }
    }
    return img;
}

// Smooth pictures for stretched blends, whose sample positions differ by
// rounding: red across, green down, blue and alpha diagonal.
inline Image GradientImage(int w, int h, int bpp, bool premultiplied = false) {
    Image img(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = static_cast<uint32_t>(40 + 200 * x / w), g = static_cast<uint32_t>(30 + 200 * y / h);
            const uint32_t b = static_cast<uint32_t>(20 + 100 * (x + y) / (w + h));
            if (bpp == 16) {
                img.At(x, y) = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            } else {
                const uint32_t a = premultiplied ? 255u - static_cast<uint32_t>(150 * (x + y) / (w + h)) : 0x80;
                const auto pm = [&](uint32_t c) { return premultiplied ? c * a / 255 : c; };
                img.At(x, y) = a << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
            }
        }
    return img;
}

inline void WriteSurface(const SURFOBJ* so, const Image& img) {
    const int bytes = img.bpp / 8;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.At(x, y);
            std::memcpy(static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta + x * bytes, &p,
                        static_cast<size_t>(bytes));
        }
}

inline Image ReadSurface(const SURFOBJ* so, int w, int h, int bpp) {
    Image img(w, h, bpp);
    const int bytes = bpp / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&img.At(x, y),
                        static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta + x * bytes,
                        static_cast<size_t>(bytes));
    return img;
}

struct Channels {
    int r, g, b;
};
// A pixel's channels in their own bits (5-6-5 or 8-8-8).
inline Channels ChannelsOf(uint32_t p, int bpp) {
    if (bpp == 16) return {static_cast<int>(p >> 11 & 31), static_cast<int>(p >> 5 & 63), static_cast<int>(p & 31)};
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}
// What the monitor shows, in the same bits: 16-bit pixels were widened by
// repeating their top bits, so the top bits give them back.
inline Channels ChannelsOf(const sim::scanout::Rgb& c, int bpp) {
    if (bpp == 16) return {c.red >> 3, c.green >> 2, c.blue >> 3};
    return {c.red, c.green, c.blue};
}

// Counts pixels of `got` further than `tolerance` from `want` in any
// channel, reporting the first few with `what`.
template <typename Got>
int CountDifferences(const Got& got, const Image& want, int tolerance, const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const Channels a = got(x, y), b = ChannelsOf(want.At(x, y), want.bpp);
            if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
                std::abs(a.b - b.b) <= tolerance)
                continue;
            if (++wrong <= 4)
                ADD_FAILURE() << what << " (" << x << ", " << y << "): " << a.r << "," << a.g << "," << a.b
                              << " against " << b.r << "," << b.g << "," << b.b;
        }
    return wrong;
}

// pixman's OVER of `source` (rectangle src of it, stretched onto dst with
// nearest sampling at destination pixel centres) into `background` through a
// solid mask of the constant alpha, limited to `clip`.
inline Image PixmanOver(const Image& background, const Image& source, pixman_format_code_t sourceFormat,
                        const RECTL& src, const RECTL& dst, const RECTL& clip, BYTE constantAlpha) {
    Image out = background;
    std::vector<BYTE> dstBytes = out.Bytes(), srcBytes = source.Bytes();
    const pixman_format_code_t dstFormat = out.bpp == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8;
    pixman_image_t* d = pixman_image_create_bits(dstFormat, out.width, out.height,
                                                 reinterpret_cast<uint32_t*>(dstBytes.data()), out.width * out.bpp / 8);
    pixman_image_t* s = pixman_image_create_bits(sourceFormat, source.width, source.height,
                                                 reinterpret_cast<uint32_t*>(srcBytes.data()),
                                                 source.width * source.bpp / 8);
    const double sx = static_cast<double>(src.right - src.left) / (dst.right - dst.left);
    const double sy = static_cast<double>(src.bottom - src.top) / (dst.bottom - dst.top);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(sx);
    t.matrix[0][2] = pixman_double_to_fixed(src.left - dst.left * sx);
    t.matrix[1][1] = pixman_double_to_fixed(sy);
    t.matrix[1][2] = pixman_double_to_fixed(src.top - dst.top * sy);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(constantAlpha * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    const RECTL area{std::max(clip.left, dst.left), std::max(clip.top, dst.top), std::min(clip.right, dst.right),
                     std::min(clip.bottom, dst.bottom)};
    if (area.right > area.left && area.bottom > area.top)
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, area.left, area.top, 0, 0, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top);
    pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    const int bytes = out.bpp / 8;
    for (size_t i = 0; i < out.px.size(); ++i) {
        out.px[i] = 0;
        std::memcpy(&out.px[i], &dstBytes[i * static_cast<size_t>(bytes)], static_cast<size_t>(bytes));
    }
    return out;
}

struct ScreenOptions {
    WORD chip = 0x5122;  // RK70
    bool commandBuffer = false;
    int bpp = 16;        // 640 x 480 at this depth
    DWORD accelerated = 1;  // SilverlightHWAccelerated
    DWORD videoMemory = 16u << 20;
};

// The display started through the graphics subsystem, and a screen DC.
class BlendScreen {
public:
    explicit BlendScreen(const ScreenOptions& options) : options_(options) {
        sim::BoardConfig config;
        config.chipId = options.chip;
        config.videoMemory = options.videoMemory;
        board_ = std::make_unique<sim::Board>(config);
        board_->Install();
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", options.bpp == 16 ? 0 : 2);
        platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", options.commandBuffer ? 0 : 1);
        platform::SetRegistryDword(kDriverKey, u"SilverlightHWAccelerated", options.accelerated);
        started_ = gdi::StartDisplay(u"Orvasta.dll", 1, 0);
        EXPECT_TRUE(started_) << "the display did not start";
        if (!started_) return;
        screen_ = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
        EXPECT_NE(screen_, nullptr);
        width_ = GetDeviceCaps(screen_, HORZRES);
        height_ = GetDeviceCaps(screen_, VERTRES);
    }
    ~BlendScreen() {
        for (HDC dc : dcs_) DeleteDC(dc);
        for (HBITMAP bm : bitmaps_) DeleteObject(bm);
        if (screen_) DeleteDC(screen_);
        if (started_)
            reinterpret_cast<PFN_DrvDisableSurface>(gdi::DriverEntry(INDEX_DrvDisableSurface))(gdi::Device(0));
    }

    bool Ready() const { return screen_ != nullptr; }
    HDC Screen() const { return screen_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bpp() const { return options_.bpp; }
    sim::Board& Board() { return *board_; }
    unsigned Draws() {
        auto* engine = board_->Find<sim::engine3d::Engine3D>();
        return engine ? engine->Draws() : 0;
    }

    // A memory DC holding `bitmap`; deleted with the screen.
    HDC DcWith(HBITMAP bitmap) {
        bitmaps_.push_back(bitmap);
        HDC dc = CreateCompatibleDC(screen_);
        SelectObject(dc, bitmap);
        dcs_.push_back(dc);
        return dc;
    }
    // A bitmap the driver keeps, of the screen's depth or another.
    HDC DeviceBitmap(int w, int h, int bpp) {
        HBITMAP bm = bpp == options_.bpp ? CreateCompatibleBitmap(screen_, w, h)
                                         : gdi::CreateDeviceBitmap(screen_, w, h, static_cast<UINT>(bpp));
        EXPECT_NE(bm, nullptr);
        return DcWith(bm);
    }
    // A system-memory bitmap of the class library holding `img`.
    HDC SystemBitmap(const Image& img) {
        const std::vector<BYTE> bytes = img.Bytes();
        return DcWith(CreateBitmap(img.width, img.height, 1, static_cast<UINT>(img.bpp), bytes.data()));
    }

    // What the monitor shows, as channels.
    sim::scanout::PipePicture Picture() { return board_->Find<sim::scanout::Scanout>()->Pipe(0); }

private:
    ScreenOptions options_;
    std::unique_ptr<sim::Board> board_;
    bool started_ = false;
    HDC screen_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<HDC> dcs_;
    std::vector<HBITMAP> bitmaps_;
};

inline void Put(HDC dc, const Image& img) { WriteSurface(gdi::SurfaceOf(dc), img); }
inline Image Get(HDC dc, int w, int h, int bpp) { return ReadSurface(gdi::SurfaceOf(dc), w, h, bpp); }

}  // namespace blend_test
