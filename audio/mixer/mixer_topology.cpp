// The mixer's lines and controls, built from the codec's paths. (Being built:
// for now every codec gets an empty mixer.)
#include "audio/driver_context.h"

DWORD CDriverContext::BuildMixerTopology() { return 1; }
DWORD CDriverContext::GetWidgetAmpInfo(CHDWidget*, BYTE*, DWORD*, WORD*) { return 1; }
DWORD CDriverContext::FindConnectionIndex(CHDWidget*, CHDWidget*, BYTE*) { return 1; }
MixerLineRecord* CDriverContext::FindMixerLine(WORD) { return nullptr; }
MixerLineRecord* CDriverContext::FindMixerSourceLine(BYTE, BYTE) { return nullptr; }
