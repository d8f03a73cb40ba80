// DrawTextW: the system font is DejaVu Sans, rendered by FreeType one bit per
// pixel (nothing is anti-aliased), and each run of glyph pixels reaches the
// driver as a one-pixel-high fill in the text colour.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/text.h"

using namespace gdi_internal;

namespace {

constexpr int kPixelHeight = 12;
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;
    // Used as it stands when no font can be loaded, so lines still have a height of 14 pixels and
    // Render still makes rows for them, all empty.
    int lineHeight = kPixelHeight + 2;

    Font() {
        if (FT_Init_FreeType(&library) != 0) return;
        // The first path that opens wins. A failed attempt resets face to null, because null is
        // what marks the font as unavailable from here on.
        for (const char* file : kFontFiles) {
            if (FT_New_Face(library, file, 0, &face) == 0) break;
            face = nullptr;
        }
        if (!face || FT_Set_Pixel_Sizes(face, 0, kPixelHeight) != 0) {
            if (face) FT_Done_Face(face);
            face = nullptr;
            return;
        }
        // FreeType gives these metrics in 1/64 pixel, and the descender is negative, so
        // subtracting it adds the part below the baseline: an ascender of 768 and a descender of
        // -192 give an ascent of 12 and a line height of 15.
        ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    }
    // The face goes first, since FT_Done_FreeType also destroys the faces still open in the
    // library.
    ~Font() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

Font& TheFont() {
    static Font font;
    return font;
}

// One line's glyph pixels as rows of runs, relative to the line's top left.
struct LineImage {
    int width = 0;
    std::vector<std::vector<std::pair<int, int>>> rows;  // [x0, x1) per row
};

// The result has lineHeight rows even without a font, which lets DrawTextW index them unchecked. A
// character that fails to load is skipped and does not move the pen.
LineImage Render(std::u16string_view line) {
    Font& font = TheFont();
    LineImage image;
    image.rows.resize(static_cast<size_t>(font.lineHeight));
    if (!font.face) return image;
    int pen = 0;
    for (char16_t c : line) {
        if (FT_Load_Char(font.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
        const FT_GlyphSlot g = font.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned gy = 0; gy < bm.rows; ++gy) {
            // bitmap_top counts up from the baseline, which lies ascent rows below the line's top:
            // with an ascent of 12 and a bitmap_top of 9, the glyph starts at row 3.
            const int y = font.ascent - g->bitmap_top + static_cast<int>(gy);
            if (y < 0 || y >= font.lineHeight) continue;
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(gy) * bm.pitch;
            int runStart = -1;
            // One step past the last column reads as off, which closes a run that touches the
            // glyph's right edge.
            for (unsigned gx = 0; gx <= bm.width; ++gx) {
                // The leftmost pixel is the top bit of each byte: gx 10 is byte 1, shifted right
                // by 5.
                const bool on = gx < bm.width && ((src[gx >> 3] >> (7 - (gx & 7))) & 1);
                const int x = pen + g->bitmap_left + static_cast<int>(gx);
                if (on && runStart < 0) runStart = x;
                if (!on && runStart >= 0) {
                    image.rows[static_cast<size_t>(y)].push_back({runStart, x});
                    runStart = -1;
                }
            }
        }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    image.width = pen;
    return image;
}

// The views point into text, which must outlive them. Empty text still yields one empty line, and
// with single set any line breaks stay in that line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text, bool single) {
    std::vector<std::u16string_view> lines;
    if (single) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n') {
            std::u16string_view line = text.substr(start, i - start);
            if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
            lines.push_back(line);
            start = i + 1;
        }
    }
    // A final '\n' ends the last line; it starts no empty one.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

namespace gdi {

bool TextFontAvailable() { return TheFont().face != nullptr; }
int TextLineHeight() { return TheFont().lineHeight; }

}  // namespace gdi

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    Dc* dc = AsDc(hdc);
    if (!dc || !text || !rect) return 0;
    const size_t length = count < 0 ? wcslen(text) : static_cast<size_t>(count);
    const std::u16string_view all(text, length);
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<std::u16string_view> lines = SplitLines(all, single);
    std::vector<LineImage> images;
    int widest = 0;
    for (std::u16string_view line : lines) {
        images.push_back(Render(line));
        widest = std::max(widest, images.back().width);
    }
    const int lineHeight = gdi::TextLineHeight();
    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int top = rect->top;
    // With a top of 10, a bottom of 40 and a line height of 14, the line starts at 10 + (30 - 14)
    // / 2 = 18.
    if (single && (format & DT_VCENTER)) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) top = rect->bottom - lineHeight;
    const bool clip = !(format & DT_NOCLIP);
    const COLORREF textColor = dc->text, bkColor = dc->bk;
    BOOL ok = TRUE;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineImage& image = images[i];
        int left = rect->left;
        if (format & DT_CENTER) left = rect->left + (rect->right - rect->left - image.width) / 2;
        else if (format & DT_RIGHT) left = rect->right - image.width;
        const int lineTop = top + static_cast<int>(i) * lineHeight;
        for (int row = 0; row < lineHeight; ++row) {
            const int y = lineTop + row;
            if (clip && (y < rect->top || y >= rect->bottom)) continue;
            auto clipped = [&](int x0, int x1) {
                if (clip) x0 = std::max(x0, static_cast<int>(rect->left)), x1 = std::min(x1, static_cast<int>(rect->right));
                return std::pair<int, int>{x0, x1};
            };
            // The background goes down before the row's glyph runs, which it would otherwise
            // cover.
            if (dc->bkMode == OPAQUE) {
                const auto [x0, x1] = clipped(left, left + image.width);
                ok = FillRun(hdc, x0, x1, y, &bkColor) && ok;
            }
            for (const auto& [r0, r1] : image.rows[static_cast<size_t>(row)]) {
                const auto [x0, x1] = clipped(left + r0, left + r1);
                // FillRun stands before the && so that it still runs after an earlier failure; one
                // failed run makes the result 0 but does not stop the drawing.
                ok = FillRun(hdc, x0, x1, y, &textColor) && ok;
            }
        }
    }
    return ok ? height : 0;
}
