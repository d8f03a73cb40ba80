/*
 * Encodes a packed RGB buffer through libpng, one row at a time, into a file it opens for writing.
 * Every failure, whether a check here or an error inside libpng, leaves through Fail, which stores
 * the reason and returns false.
 */
#include "tools/board/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on every return, also when only png was created: libpng accepts a null info here.
    ~WriteState() { png_destroy_write_struct(&png, &info); }
};

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

}  // namespace

bool WriteRgbPng(const std::string& path, DWORD width, DWORD height, const std::vector<BYTE>& rgb,
                 std::string* error) {
    // The cast widens the product before it can overflow a DWORD. A 2 x 2 picture needs exactly 12
    // bytes.
    if (width == 0 || height == 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return Fail(error, "no picture to write to " + path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return Fail(error, "cannot open " + path);
    WriteState w;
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
    // Pushes out the buffered bytes while an error can still be reported; the result of the
    // closing fclose is dropped.
    if (std::fflush(file.get()) != 0) return Fail(error, "cannot write " + path);
    return true;
}
