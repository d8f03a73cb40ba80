/*
 * Makes test signals and reference results by running the sox program on raw files and reading its
 * output back into memory. Signal synthesis, conversion and effects each build a command line, and
 * Sox runs it in a shell and throws if it fails. The intermediate files have fixed names in a
 * folder for the current test, so a later call of the same kind overwrites them, while the
 * returned vectors stay valid. The level functions at the end work on samples in memory and need
 * no sox.
 */
#include "sox_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace sox_signals {
namespace {

// One folder per test case, since the cases run in parallel processes.
std::filesystem::path WorkFile(const std::string& name) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
    // Names of parameterized tests contain slashes, which would otherwise create nested folders.
    for (char& c : folder)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(SOX_WORK_DIR) / folder;
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Raw files have no header, so the rate, channels, width and encoding must be given for every
// file.
std::string RawOptions(RawFormat format, unsigned bits = 16) {
    std::ostringstream s;
    s << "-t raw -r " << format.rate << " -c " << format.channels << " -b " << bits << " -e signed-integer";
    return s.str();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs sox with `arguments`. A failure to run it fails the test and ends it:
// the test body stops at the exception.
void Sox(const std::string& arguments) {
    const std::filesystem::path log = WorkFile("sox.log");
    // Error output goes to a file that each run overwrites, so a failure shows only the messages
    // of its own run.
    const std::string command = std::string(SOX_EXECUTABLE) + " " + arguments + " 2>" + log.string();
    const int status = std::system(command.c_str());
    if (status == 0) return;
    const std::vector<uint8_t> text = ReadFile(log);
    ADD_FAILURE() << "sox could not run (status " << status << "): " << command << "\n"
                  << std::string(text.begin(), text.end());
    throw std::runtime_error("sox is needed to make the test signals and references");
}

Samples ToSamples(const std::vector<uint8_t>& bytes) {
    Samples samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

}  // namespace

std::vector<uint8_t> SynthBytes(RawFormat format, unsigned bits, double seconds, const std::string& synth,
                                const std::string& effects) {
    const std::filesystem::path out = WorkFile("synth.raw");
    std::ostringstream args;
    // -n stands for no input file, -R makes the noise the same on every run, and -D turns off
    // dither, which would spoil exact comparisons.
    args << "-R -D -n " << RawOptions(format, bits) << " " << out.string() << " synth " << seconds << " " << synth
         << " " << effects;
    Sox(args.str());
    return ReadFile(out);
}

Samples Synth(RawFormat format, double seconds, const std::string& synth, const std::string& effects) {
    return ToSamples(SynthBytes(format, 16, seconds, synth, effects));
}

std::vector<uint8_t> ConvertBytes(RawFormat format, unsigned bits, const std::vector<uint8_t>& input,
                                  const std::string& outputOptions, const std::string& effects) {
    const std::filesystem::path in = WorkFile("convert-in.raw");
    const std::filesystem::path out = WorkFile("convert-out.raw");
    {
        // The inner scope closes the file, and so flushes it, before sox opens it.
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    std::ostringstream args;
    args << "-R -D " << RawOptions(format, bits) << " " << in.string() << " -t raw " << outputOptions << " "
         << out.string() << " " << effects;
    Sox(args.str());
    return ReadFile(out);
}

std::vector<uint8_t> RunBytes(RawFormat format, const Samples& input, const std::string& effects,
                              const std::string& outputOptions) {
    const std::filesystem::path in = WorkFile("in.raw");
    const std::filesystem::path out = WorkFile("out.raw");
    {
        std::ofstream file(in, std::ios::binary);
        for (int16_t s : input) {
            // Written byte by byte, low byte first, so the file does not depend on the byte order
            // of the host.
            const char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
            file.write(bytes, 2);
        }
    }
    std::ostringstream args;
    args << "-R -D " << RawOptions(format) << " " << in.string() << " ";
    // Without options the output keeps the input's format. Run relies on this, as it reads the
    // result as 16-bit samples.
    if (outputOptions.empty())
        args << RawOptions(format);
    else
        args << "-t raw " << outputOptions;
    args << " " << out.string() << " " << effects;
    Sox(args.str());
    return ReadFile(out);
}

Samples Run(RawFormat format, const Samples& input, const std::string& effects) {
    return ToSamples(RunBytes(format, input, effects, ""));
}

double Rms(const Samples& samples, unsigned channels, unsigned channel, size_t fromFrame, size_t toFrame) {
    double sum = 0;
    size_t n = 0;
    // Stops at the end of the samples even if toFrame lies beyond it.
    for (size_t f = fromFrame; f < toFrame && f * channels + channel < samples.size(); ++f, ++n) {
        const double x = samples[f * channels + channel];
        sum += x * x;
    }
    // An empty range gives 0 instead of a division by zero.
    return n ? std::sqrt(sum / n) : 0;
}

// Half the level gives about -6.02 dB. A silent output gives minus infinity, which fails any
// EXPECT_NEAR against a finite gain.
double GainDb(double rmsOut, double rmsIn) { return 20.0 * std::log10(rmsOut / rmsIn); }

}  // namespace sox_signals
