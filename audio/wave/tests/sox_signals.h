// Test signals and reference results from sox, run at test time into the
// build tree. A test that cannot run sox fails and stops: each call reports the
// command and what sox printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sox_signals {

// Raw signed 16-bit little-endian PCM as the tests hold it.
using Samples = std::vector<int16_t>;

struct RawFormat {
    unsigned rate;
    unsigned channels;
};

// `seconds` of sox's synth effect (e.g. "sine 1000", "whitenoise",
// "sine 440 whitenoise") followed by further effects ("vol 0.5"), without
// dither, in repeatable mode.
Samples Synth(RawFormat format, double seconds, const std::string& synth, const std::string& effects = "");

// The same as raw little-endian signed samples of `bits` bits.
std::vector<uint8_t> SynthBytes(RawFormat format, unsigned bits, double seconds, const std::string& synth,
                                const std::string& effects = "");

// Raw `input` of `bits` bits per sample converted by sox to the output-format
// options (e.g. "-b 16 -e signed-integer"), without dither.
std::vector<uint8_t> ConvertBytes(RawFormat format, unsigned bits, const std::vector<uint8_t>& input,
                                  const std::string& outputOptions, const std::string& effects = "");

// `input` run through the sox effect chain `effects`, without dither; the
// output has the input's format unless `outputOptions` (sox output-format
// options such as "-b 8 -e unsigned-integer -c 1") changes it.
std::vector<uint8_t> RunBytes(RawFormat format, const Samples& input, const std::string& effects,
                              const std::string& outputOptions);
Samples Run(RawFormat format, const Samples& input, const std::string& effects);

// Root mean square of samples[from, to) of one channel of an interleaved
// signal, and the ratio of two in dB.
double Rms(const Samples& samples, unsigned channels, unsigned channel, size_t fromFrame, size_t toFrame);
double GainDb(double rmsOut, double rmsIn);

}  // namespace sox_signals
