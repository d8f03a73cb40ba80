// The state blocks of the overlay's 3D rotation stage: two static blocks,
// claimed when an overlay chain gets a 3D rotation stage and cleared when the
// chain is released. They carry no lock: only the overlay chain code claims
// and releases them.
#pragma once

#include "driver/overlay/surf_info.h"
#include "platform/types.h"

constexpr DWORD ROTATION_OUTPUTS = 3;

struct RotationStageState {
    DWORD Instance;  // 0 or 1: which block this is
    DWORD InUse;     // bit 0 while claimed
    // Owned by the overlay chain while the stage lives.
    DWORD Connection;
    DWORD OutputCount;
    DWORD OutputIndex;
    DWORD StageFlags;
    SurfInfo SourceInfo;
    SurfInfo OutputInfo[ROTATION_OUTPUTS];
    void* ChainShadow;
    // The flags argument of Blt3D when the stage runs (bit 0: vertical mirror).
    DWORD BltFlags;
    // 1: the stage turns the picture by the screen rotation; 0: it only copies.
    DWORD RotateFlag;
};

// Claims block `index` (0 or 1); null when it is taken, when the index is
// neither, or for block 1 on RK10 and RK50, which have one rotation stage.
RotationStageState* AllocRotationStage(DWORD chipId, DWORD index);
// Clears the whole block, which also releases it.
void FreeRotationStage(RotationStageState* block);
