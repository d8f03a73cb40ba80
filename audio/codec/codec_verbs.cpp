// Verbs to the codec and widgets by node id.
#include "audio/codec/hd_codec.h"

#include "audio/controller/hd_controller.h"

namespace {

constexpr DWORD kCodecAddresses = 15;
constexpr DWORD kHighestNode = 127;
constexpr DWORD kSubordinateNodes = 0xF0004;

// Verbs whose bits 19:16 are 7 (set) or F (get) have a 12-bit id and an
// 8-bit payload; the others a 4-bit id and a 16-bit payload.
DWORD PayloadLimit(DWORD verb) {
    const DWORD top = verb >> 16 & 0xF;
    return top == 0x7 || top == 0xF ? 0xFF : 0xFFFF;
}

}  // namespace

DWORD CHDCodec::GetVerb(DWORD codecAddress, DWORD nodeId, DWORD verb) {
    if (codecAddress >= kCodecAddresses || nodeId > kHighestNode || !controller) return 0;
    VerbRecord record{codecAddress << 28 | nodeId << 20 | (verb & 0xFFFFF), 0};
    if (controller->SendVerb(&record) != 0) return 0;
    return record.response;
}

DWORD CHDCodec::SetVerb(DWORD codecAddress, DWORD nodeId, DWORD verb, DWORD payload) {
    if (payload > PayloadLimit(verb)) return 0;
    return GetVerb(codecAddress, nodeId, verb + payload);
}

// The table was made for the node count read at Init; the count read now
// may have grown, and only the slots that exist are scanned.
DWORD CHDCodec::FindWidget(DWORD nodeId, CHDWidget** widget) {
    const DWORD count = GetVerb(codecInfo.codecAddress, codecInfo.audioFunctionGroup, kSubordinateNodes) & 0xFF;
    if (count < 1 || !widgetTable) return 1;
    const DWORD scanned = count < nodeCount ? count : nodeCount;
    for (DWORD i = 0; i < scanned; ++i) {
        if (widgetTable[i] && widgetTable[i]->GetNid() == nodeId) {
            *widget = widgetTable[i];
            return 0;
        }
    }
    return 1;
}

DWORD CHDCodec::GetConnectionSelect(DWORD nodeId, BYTE* index) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    return widget->GetConnectionSelect(index);
}

DWORD CHDCodec::SetConnectionSelect(DWORD nodeId, BYTE index) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    return widget->SetConnectionSelect(index);
}
