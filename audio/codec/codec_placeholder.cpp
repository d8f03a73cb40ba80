// Parts of the codec's start-up that are not built yet. Each lets Init go on
// as though it had nothing to do: the graph parse fills no path slot and
// lowers no device count, the amplifier caches are not read, and no model's
// set-up is run (no vendor controls, registry settings, volume defaults,
// pins, selectors or amplifiers are written).
#include "audio/codec/hd_codec.h"

DWORD CHDCodec::ParseWidgetGraph() { return 0; }

DWORD CHDWidget::ReadAmpState() { return 0; }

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
