// Not a test: loading a .reg file with many values in one key, beside copying
// the same bytes, so that loading is seen to stay linear in the values.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry.h"

namespace {

std::string ManyValues(int count) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\Display\\Tamber]\n";
    for (int i = 0; i < count; ++i) text += "\"Value" + std::to_string(i) + "\"=dword:0000002a\n";
    return text;
}

void BM_LoadRegText(benchmark::State& state) {
    std::string text = ManyValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::ResetRegistry();
        if (!platform::LoadRegText(text, "bench.reg")) state.SkipWithError("the text did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadRegText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CopySameBytes(benchmark::State& state) {
    std::string text = ManyValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CopySameBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
