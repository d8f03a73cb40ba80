// PNG pictures of surfaces, for people and for tests that compare pixels.
#include <png.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/gdi/gdi_internal.h"

using namespace gdi_internal;

namespace {

// Gives false as its result, so a failing caller can set the message and leave in one return
// statement; a null error just drops the message.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A format for surfaces the subsystem does not know: the standard layouts.
PixelFormat StandardFormat(const SURFOBJ& so, const PALETTEENTRY* palette) {
    PixelFormat f;
    f.bmf = so.iBitmapFormat;
    if (so.iBitmapFormat == BMF_16BPP) {
        f.masks[0] = 0xF800, f.masks[1] = 0x07E0, f.masks[2] = 0x001F;
    } else {
        // Formats other than 16 bpp, the palette ones included, get these masks, with red in the
        // high byte.
        f.masks[0] = 0xFF0000, f.masks[1] = 0x00FF00, f.masks[2] = 0x0000FF;
    }
    if (so.iBitmapFormat == BMF_8BPP || so.iBitmapFormat == BMF_4BPP) {
        // The loop copies 256 entries even for 4 bpp, so a caller's palette must hold that many.
        // Without one, index i becomes grey level i: index 15 reads as RGB(15, 15, 15).
        for (int i = 0; i < 256; ++i) {
            const BYTE grey = static_cast<BYTE>(i);
            f.palette.push_back(palette ? palette[i] : PALETTEENTRY{grey, grey, grey, 0});
        }
    }
    return f;
}

// Frees the libpng structs on whichever return path is taken; a member still null at that point is
// accepted.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

namespace gdi {

bool WritePng(const std::string& path, const SURFOBJ& surface, const PALETTEENTRY* palette,
              std::string* error) {
    const int width = surface.sizlBitmap.cx, height = surface.sizlBitmap.cy;
    if (!surface.pvScan0 || width <= 0 || height <= 0 || BppOfBmf(surface.iBitmapFormat) == 0)
        return Fail(error, "not a drawable surface");
    // A palette from the caller takes precedence: the surface's known format is then not looked
    // up, and the standard layout is used with that palette.
    const PixelFormat* known = palette ? nullptr : FormatOfSurface(surface);
    const PixelFormat format = known ? *known : StandardFormat(surface, palette);

    std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = ColorOf(format, ReadPixel(surface, x, y));
            // Rows are packed without padding: at width 4, pixel (1, 2) starts at byte (2 * 4 + 1)
            // * 3 = 27.
            png_byte* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c);
        }
    }
    return WriteRgbPng(path, static_cast<DWORD>(width), static_cast<DWORD>(height), rgb, error);
}

bool WriteRgbPng(const std::string& path, DWORD width, DWORD height, const std::vector<BYTE>& rgb,
                 std::string* error) {
    // The exact size match keeps each row pointer passed to png_write_row below inside the buffer.
    if (width == 0 || height == 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return Fail(error, "no picture to write to " + path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return Fail(error, "cannot open " + path);
    // Declared after the file, so it is destroyed first, while the stream libpng writes to is
    // still open.
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return Fail(error, "libpng unavailable");
    w.info = png_create_info_struct(w.png);
    if (!w.info) return Fail(error, "libpng unavailable");
    // libpng reports an error by a long jump back here; every object it
    // would skip is made before this point and is cleaned up on return.
    if (setjmp(png_jmpbuf(w.png))) return Fail(error, "libpng failed writing " + path);
    png_init_io(w.png, file.get());
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (DWORD y = 0; y < height; ++y) png_write_row(w.png, &rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(w.png, nullptr);
    // Pushes out what stdio still buffers, so that a full disk is reported here; the result of the
    // closing fclose is not looked at.
    if (std::fflush(file.get()) != 0) return Fail(error, "cannot write " + path);
    return true;
}

// The three outputs are assigned only on success; a failed read leaves them untouched.
bool ReadRgbPng(const std::string& path, DWORD* width, DWORD* height, std::vector<BYTE>* rgb, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<BYTE> pixels;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        // Set after the begin call, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it: 3 x 2 pixels take 18 bytes.
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        // With no background given, transparent pixels are blended onto the buffer, which resize
        // has zeroed, so they come out over black.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    }
    if (pixels.empty()) {
        const std::string why = image.message;
        png_image_free(&image);
        return Fail(error, why);
    }
    *width = image.width;
    *height = image.height;
    *rgb = std::move(pixels);
    return true;
}

bool WritePng(const std::string& path, HDC hdc, std::string* error) {
    const SURFOBJ* so = SurfaceOf(hdc);
    if (!so) return Fail(error, "the DC has no surface");
    // The null palette lets the other overload use the surface's known format.
    return WritePng(path, *so, nullptr, error);
}

}  // namespace gdi
