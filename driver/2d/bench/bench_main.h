// The main of a 2D benchmark with options of its own: those arguments are
// taken out of the command line before Google Benchmark reads the rest, and
// the bench's rig is built before the first benchmark is timed.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace blt_bench {

struct BenchOption {
    const char* argument;  // the whole argument, "--chip=rk60"
    void (*apply)();
};

inline int RunBenchmarks(int argc, char** argv, std::initializer_list<BenchOption> options, void (*buildRig)()) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const BenchOption* own = nullptr;
        for (const BenchOption& o : options)
            if (std::string(argv[i]) == o.argument) own = &o;
        if (own)
            own->apply();
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    buildRig();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace blt_bench
