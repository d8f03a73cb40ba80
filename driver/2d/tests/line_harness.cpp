/*
 * Runs a list of line segments on the driver's device and again on a plain GPE, then compares the
 * bytes the two runs leave. Compare snapshots video memory and each system-memory destination,
 * calls RunThroughDriver, puts the starting bytes back and sends the same segments to reference_.
 * Draw builds the DDI structures for both runs, so only the device differs. Snapshots are matched
 * by position: index 0 is video memory and index i + 1 is system[i].
 */
#include "driver/2d/tests/line_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpe/ddi_internal.h"

namespace blt_test {

BOOL LineHarness::Draw(GPE* device, const Segment& s) {
    SURFOBJ so;
    gpe_ddi::DescribeSurface(&so, s.dst, device, STYPE_DEVICE);
    std::vector<RECTL> rects = s.clip;
    CLIPOBJ clip{};
    clip.iDComplexity = DC_COMPLEX;
    clip.rclBounds = RECTL{0, 0, s.dst->Width(), s.dst->Height()};
    clip.cRects = static_cast<ULONG>(rects.size());
    clip.prclRects = rects.data();
    BRUSHOBJ brush{s.color, nullptr};
    return gpe_ddi::DrvLineTo(&so, rects.empty() ? nullptr : &clip, &brush, s.from.x, s.from.y, s.to.x, s.to.y,
                              nullptr, s.mix);
}

size_t LineHarness::RunThroughDriver(const std::vector<Segment>& segments) {
    sim::engine2d::EngineOps* engine = board_.Engine();
    const size_t before = engine ? engine->Executed().size() : 0;
    for (const Segment& s : segments) EXPECT_TRUE(Draw(&board_.Device(), s));
    // Without an engine the lines have still been drawn; only the count is 0.
    if (!engine) return 0;
    // Queued lines must finish before they are counted, and before Compare takes its snapshot.
    engine->Drain();
    return engine->Executed().size() - before;
}

Comparison LineHarness::Compare(const std::vector<Segment>& segments) {
    std::vector<GPESurf*> system;
    for (const Segment& s : segments)
        if (!s.dst->InVideoMemory() && std::find(system.begin(), system.end(), s.dst) == system.end())
            system.push_back(s.dst);
    auto take = [&] {
        std::vector<std::vector<BYTE>> m;
        const BYTE* video = board_.Board().VideoMemory();
        m.emplace_back(video, video + board_.Board().Memory().VideoSize());
        for (const GPESurf* s : system) {
            const auto* bytes = static_cast<const BYTE*>(s->Buffer());
            m.emplace_back(bytes, bytes + static_cast<size_t>(s->Stride()) * s->Height());
        }
        return m;
    };
    const auto start = take();

    Comparison result;
    result.engineOperations = RunThroughDriver(segments);
    const auto driver = take();

    // Both runs must start from the same bytes, since mixes such as XOR read the destination.
    std::memcpy(board_.Board().VideoMemory(), start[0].data(), start[0].size());
    for (size_t i = 0; i < system.size(); ++i) std::memcpy(system[i]->Buffer(), start[i + 1].data(), start[i + 1].size());
    for (const Segment& s : segments) Draw(&reference_, s);
    const auto emulation = take();

    for (size_t i = 0; i < driver.size(); ++i) {
        const auto diff = std::mismatch(driver[i].begin(), driver[i].end(), emulation[i].begin());
        if (diff.first == driver[i].end()) continue;
        const size_t at = static_cast<size_t>(diff.first - driver[i].begin());
        char text[200];
        const GPESurf* primary = board_.Primary();
        const size_t base = primary->OffsetInVideoMemory(), stride = static_cast<size_t>(primary->Stride());
        // Turns a byte offset into a pixel: with a stride of 1280 and 2 bytes per pixel, 1605
        // bytes past the base is row 1, byte 325, so pixel (162, 1).
        if (i == 0 && at >= base && at < base + stride * primary->Height())
            std::snprintf(text, sizeof text, "primary pixel (%zu, %zu): driver 0x%02X, emulation 0x%02X",
                          (at - base) % stride / primary->BytesPerPixel(), (at - base) / stride, *diff.first,
                          *diff.second);
        else
            std::snprintf(text, sizeof text, "%s byte %zu: driver 0x%02X, emulation 0x%02X",
                          i == 0 ? "video memory" : "system surface", at, *diff.first, *diff.second);
        result.difference = text;
        return result;
    }
    result.same = true;
    return result;
}

}  // namespace blt_test
