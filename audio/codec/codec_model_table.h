// The node of each path slot on each codec model.
#pragma once

#include <array>

#include "audio/codec/hd_codec.h"

extern const std::array<std::array<BYTE, CHDCodec::kPathSlots>, kCodecModels> CodecModelTable;
