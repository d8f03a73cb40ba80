// Checks what the board wrote for --play and --record:
//   board_wav_check plays SOURCE.wav GOT.wav [TOLERANCE]
//     GOT holds SOURCE's samples (the upper 16 bits of a 24-bit SOURCE), each
//     within TOLERANCE (default 0), in order, then only silence; the rate and
//     channels agree.
//   board_wav_check equal A.wav B.wav
//     the same format and the same samples.
//   board_wav_check strips PICTURE.png N
//     a waveform picture of N channel strips, each with a trace.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tools/board/wav_file.h"
#include "tools/board/waveform_png.h"

namespace {

int Fail(const std::string& text) {
    std::printf("%s\n", text.c_str());
    return 1;
}

std::optional<WavAudio> Read(const char* path) {
    std::string error;
    std::optional<WavAudio> audio = ReadWav(path, &error);
    if (!audio) std::printf("%s\n", error.c_str());
    return audio;
}

// Sample i of a 16-bit or 24-bit file as 16 bits (24 bits: the upper 16).
int Sample16(const WavAudio& audio, size_t i) {
    const size_t bytes = audio.bits / 8u;
    const BYTE* p = &audio.data[i * bytes];
    return bytes == 3 ? static_cast<int16_t>(p[1] | p[2] << 8) : static_cast<int16_t>(p[0] | p[1] << 8);
}

int Plays(const char* sourcePath, const char* gotPath, int tolerance) {
    const auto source = Read(sourcePath);
    const auto got = Read(gotPath);
    if (!source || !got) return 1;
    if (source->rate != got->rate || source->channels != got->channels || got->bits != 16 ||
        (source->bits != 16 && source->bits != 24))
        return Fail("the formats do not go together (" + std::to_string(source->rate) + "/" +
                    std::to_string(source->channels) + "/" + std::to_string(source->bits) + " and " +
                    std::to_string(got->rate) + "/" + std::to_string(got->channels) + "/" +
                    std::to_string(got->bits) + ")");
    const size_t samples = source->Frames() * source->channels;
    if (got->Frames() * got->channels < samples) return Fail("fewer samples than the source");
    int worst = 0;
    for (size_t i = 0; i < samples; ++i) worst = std::max(worst, std::abs(Sample16(*source, i) - Sample16(*got, i)));
    if (worst > tolerance) return Fail("a sample differs by " + std::to_string(worst));
    for (size_t i = samples; i < got->Frames() * got->channels; ++i)
        if (Sample16(*got, i) != 0) return Fail("not silence after the source, at sample " + std::to_string(i));
    std::printf("the source's %zu frames, then %zu frames of silence\n", source->Frames(),
                got->Frames() - source->Frames());
    return 0;
}

int Equal(const char* a, const char* b) {
    const auto first = Read(a);
    const auto second = Read(b);
    if (!first || !second) return 1;
    if (first->rate != second->rate || first->channels != second->channels || first->bits != second->bits)
        return Fail("the formats differ");
    if (first->data != second->data) return Fail("the samples differ");
    std::printf("equal: %zu frames\n", first->Frames());
    return 0;
}

int Strips(const char* path, unsigned expected) {
    DWORD width = 0, height = 0;
    std::vector<BYTE> rgb;
    if (!gdi::ReadRgbPng(path, &width, &height, &rgb)) return Fail(std::string(path) + ": cannot read the picture");
    // Strips are the runs of rows between separator rows; each needs a trace.
    auto pixel = [&](size_t x, size_t y) { return &rgb[(y * width + x) * 3]; };
    auto is = [&](const BYTE* p, const BYTE (&colour)[3]) {
        return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
    };
    unsigned strips = 0;
    bool inStrip = false, traced = false;
    for (size_t y = 0; y <= height; ++y) {
        const bool separator = y == height || is(pixel(0, y), waveform_png::kSeparator);
        if (separator) {
            if (inStrip && !traced) return Fail("strip " + std::to_string(strips) + " shows no trace");
            inStrip = false;
            continue;
        }
        if (!inStrip) ++strips, inStrip = true, traced = false;
        for (size_t x = 0; x < width && !traced; ++x) traced = is(pixel(x, y), waveform_png::kTrace);
    }
    if (strips != expected)
        return Fail("the picture has " + std::to_string(strips) + " strips, not " + std::to_string(expected));
    std::printf("%u strips, one per channel\n", strips);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "plays" && (argc == 4 || argc == 5)) return Plays(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
    if (what == "equal" && argc == 4) return Equal(argv[2], argv[3]);
    if (what == "strips" && argc == 4) return Strips(argv[2], static_cast<unsigned>(std::atoi(argv[3])));
    std::fprintf(stderr,
                 "usage: board_wav_check plays SOURCE.wav GOT.wav [TOLERANCE] | equal A.wav B.wav | "
                 "strips PICTURE.png N\n");
    return 2;
}
