/*
 * Draws audio into an RGB buffer and hands that to the PNG writer. Each channel gets its
 * separator, its zero line and then its trace, which paints over the line. The separator and trace
 * colours come from the header because the strips check in wav_check.cpp finds the strips by them.
 */
#include "tools/board/waveform_png.h"

#include <algorithm>

#include "platform/gdi/gdi.h"

namespace {

using namespace waveform_png;

constexpr BYTE kBackground[3] = {0x10, 0x10, 0x18};
constexpr BYTE kAxis[3] = {0x30, 0x30, 0x48};
constexpr DWORD kSeparatorRows = 2;

// A sample as -1 to 1.
double SampleAt(const WavAudio& audio, size_t frame, unsigned channel) {
    const BYTE* p = &audio.data[frame * audio.FrameBytes() + channel * (audio.bits / 8u)];
    switch (audio.bits) {
        case 8: return (p[0] - 128) / 128.0;
        case 16: return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0;
        // The three bytes fill the top of a 32-bit word so that the sign bit lands in place: 00 00
        // 80 becomes 0x80000000, which gives -1.
        default: return static_cast<int32_t>(DWORD{p[0]} << 8 | DWORD{p[1]} << 16 | DWORD{p[2]} << 24) / 2147483648.0;
    }
}

}  // namespace

bool WriteWaveformPng(const std::string& path, const WavAudio& audio, std::string* error) {
    // Two channels give 2 * 96 + 2 = 194 rows. At least one channel is expected.
    const DWORD height = audio.channels * kStripHeight + (audio.channels - 1) * kSeparatorRows;
    std::vector<BYTE> rgb(size_t{kWidth} * height * 3);
    auto paint = [&](DWORD x, DWORD y, const BYTE (&colour)[3]) { std::copy_n(colour, 3, &rgb[(y * kWidth + x) * 3]); };
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < kWidth; ++x) paint(x, y, kBackground);
    const size_t frames = audio.Frames();
    for (unsigned c = 0; c < audio.channels; ++c) {
        const DWORD top = c * (kStripHeight + kSeparatorRows);
        if (c > 0)
            for (DWORD y = top - kSeparatorRows; y < top; ++y)
                for (DWORD x = 0; x < kWidth; ++x) paint(x, y, kSeparator);
        const DWORD middle = top + kStripHeight / 2;
        for (DWORD x = 0; x < kWidth; ++x) paint(x, middle, kAxis);
        auto row = [&](double v) {
            // With a half height of 48 less one, 1 lands on top + 1 and -1 on top + 95, the
            // strip's last row.
            const double y = middle - v * (kStripHeight / 2 - 1);
            return std::clamp<DWORD>(static_cast<DWORD>(y + 0.5), top, top + kStripHeight - 1);
        };
        for (DWORD x = 0; x < kWidth && frames > 0; ++x) {
            // Each column covers at least one frame, so short audio is stretched: of 100 frames,
            // column 11 starts at 1 and would also end at 1, so the end is raised to 2.
            const size_t from = x * frames / kWidth, to = std::max(from + 1, (x + 1) * frames / kWidth);
            // Seeded at the opposite ends, so the first sample replaces both.
            double low = 1, high = -1;
            for (size_t f = from; f < to && f < frames; ++f) {
                const double v = SampleAt(audio, f, c);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            if (high < low) continue;
            // Rows grow downwards, so the highest sample gives the first row. Silence paints the
            // middle row and so still counts as a trace.
            for (DWORD y = row(high); y <= row(low); ++y) paint(x, y, kTrace);
        }
    }
    return gdi::WriteRgbPng(path, kWidth, height, rgb, error);
}
