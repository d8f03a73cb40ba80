// Gamma ramps from ramp_reference.py (python3's math.pow), not from the
// utility's own computation.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace utility_test {

// Gets the expected ramps from one run of the script through a shell pipe: the triples become its
// command-line arguments, and each line it prints becomes one ramp, in the order printed. The
// plural form does the work and the single form passes it one triple. Trouble on the way is
// recorded as a test failure and not thrown, so the calling test goes on with whatever was read.
struct Factors {
    float gamma, brightness, contrast;
};
using Ramp = std::array<int, 256>;

// One ramp per triple; empty (with a test failure) when the script fails.
inline std::vector<Ramp> ReferenceRamps(const std::vector<Factors>& triples) {
    std::string command = "python3 " MONCALO_RAMP_REFERENCE;
    char part[96];
    for (const Factors& f : triples) {
        // Nine significant digits are enough for a float to come back exactly from its decimal
        // text.
        std::snprintf(part, sizeof part, " %.9g,%.9g,%.9g", static_cast<double>(f.gamma),
                      static_cast<double>(f.brightness), static_cast<double>(f.contrast));
        command += part;
    }
    std::vector<Ramp> ramps;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return ramps;
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        Ramp ramp{};
        for (int& v : ramp) values >> v;
        ramps.push_back(ramp);
    }
    EXPECT_EQ(ramps.size(), triples.size()) << output;
    return ramps;
}

inline Ramp ReferenceRamp(Factors f) {
    const std::vector<Ramp> ramps = ReferenceRamps({f});
    return ramps.empty() ? Ramp{} : ramps[0];
}

}  // namespace utility_test
