// The 3D engine's draw: what the parameter spaces say about the target, the
// texture and the sampler, read the way each core lays them out, and the
// triangle rasterised into video memory by the rule in sampling.h.
#pragma once

#include <map>
#include <vector>

#include "platform/types.h"
#include "sim/engine3d/engine3d.h"
#include "sim/engine3d/fill.h"
#include "sim/engine3d/sampling.h"

namespace sim::engine3d {

struct VideoMemorySpan {
    BYTE* base;
    DWORD size;
};

// Newer core: the three vertices of space 0 (`perVertex` words each, u and v
// the last two), positions less `positionBias`.
Fill DrawNewer(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* vertexWords, size_t perVertex,
               float positionBias, VideoMemorySpan memory);
// Older core: fifteen words, x, y, 1, u, v per vertex.
Fill DrawOlder(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* vertexWords, VideoMemorySpan memory);

}  // namespace sim::engine3d
