/*
 * Hands out and takes back two static stage blocks by index; bit 0 of InUse marks a claimed block,
 * and an all-zero block is free.
 */
#include "driver/3dutils/rotation_stage.h"

#include <cstring>

#include "driver/core/hw_globals.h"

namespace {

RotationStageState Blocks[2];

bool HasOneStage(DWORD chipId) { return chipId == CHIP_RK10 || chipId == CHIP_RK50; }

}  // namespace

RotationStageState* AllocRotationStage(DWORD chipId, DWORD index) {
    if (index > 1) return nullptr;
    RotationStageState& block = Blocks[index];
    // Freeing zeroes Instance too, so each claim sets it again.
    block.Instance = index;
    if (block.InUse & 1) return nullptr;
    if (HasOneStage(chipId) && block.Instance == 1) return nullptr;
    block.InUse = 1;
    block.BltFlags = 0;
    block.RotateFlag = 1;
    return &block;
}

void FreeRotationStage(RotationStageState* block) {
    if (block) std::memset(block, 0, sizeof *block);
}
