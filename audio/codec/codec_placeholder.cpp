// The models' own set-up, not built yet: each lets Init go on as though
// the model had nothing to do (no vendor controls, registry settings, volume
// defaults, pins, selectors or amplifiers are written).
#include "audio/codec/hd_codec.h"

DWORD CHDCodec::InitModel0() { return 0; }
DWORD CHDCodec::InitModel1() { return 0; }
DWORD CHDCodec::InitModel2() { return 0; }
DWORD CHDCodec::InitModel3() { return 0; }
DWORD CHDCodec::InitModel4() { return 0; }
DWORD CHDCodec::InitModel5() { return 0; }
DWORD CHDCodec::InitModel6And7() { return 0; }
DWORD CHDCodec::InitModel8() { return 0; }
DWORD CHDCodec::InitModel9() { return 0; }
DWORD CHDCodec::InitModel10() { return 0; }
DWORD CHDCodec::InitModel11() { return 0; }
DWORD CHDCodec::InitModel12() { return 0; }
DWORD CHDCodec::InitModel13() { return 0; }
