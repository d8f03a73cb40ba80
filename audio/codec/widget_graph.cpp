// The widget graph: each path slot gets the widget the model's table names
// for it, then devices whose pins the board leaves unconnected are dropped
// and the device counts lowered to what is left.
#include "audio/codec/codec_model_table.h"
#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

namespace {

using namespace path_slot;

constexpr DWORD kNoPhysicalConnection = 1;
constexpr DWORD kCdDevice = 3;

bool Unconnected(CHDWidget* pin) { return pin && pin->GetPortConnectivity() == kNoPhysicalConnection; }

}  // namespace

// Slots 2 and 7 are always looked up; any other slot only when the table
// names a node for it.
DWORD CHDCodec::LookUpSlot(unsigned slot) {
    const BYTE nid = CodecModelTable[codecModelIndex][slot];
    pathSlots[slot] = nullptr;
    if (nid == 0 && slot != kAnalogMixer && slot != kRecordSelector) return 0;
    CHDWidget* widget = nullptr;
    if (FindWidget(nid, &widget) != 0) return 1;
    pathSlots[slot] = widget;
    return 0;
}

DWORD CHDCodec::ParseWidgetGraph() {
    if (codecModelIndex >= kCodecModels) return 1;

    // Analog outputs: DAC and pin; output 0 always stays.
    for (DWORD i = 0; i < analogOutputCount; ++i)
        if (LookUpSlot(kDac0 + i)) return 1;
    if (LookUpSlot(kAnalogMixer)) return 1;
    for (DWORD i = 0; i < analogOutputCount; ++i)
        if (LookUpSlot(kOutputPins + i)) return 1;
    if (analogOutputCount > 1) {
        DWORD kept = 1;
        for (DWORD i = 1; i < analogOutputCount; ++i) {
            if (Unconnected(pathSlots[kOutputPins + i])) continue;
            pathSlots[kDac0 + kept] = pathSlots[kDac0 + i];
            pathSlots[kOutputPins + kept] = pathSlots[kOutputPins + i];
            ++kept;
        }
        for (DWORD i = kept; i < analogOutputCount; ++i) pathSlots[kDac0 + i] = pathSlots[kOutputPins + i] = nullptr;
        analogOutputCount = kept;
    }

    // Analog inputs: ADC and four pins.
    for (DWORD i = 0; i < analogInputCount; ++i)
        if (LookUpSlot(kAdc0 + i)) return 1;
    if (LookUpSlot(kRecordSelector)) return 1;
    for (DWORD i = 0; i < analogInputCount; ++i)
        for (DWORD j = 0; j < kPinsPerInput; ++j)
            if (LookUpSlot(kInputPins + kPinsPerInput * i + j)) return 1;
    // Input 0 stays; an internal CD pin counts as connected.
    for (DWORD j = 0; j < kPinsPerInput; ++j) {
        CHDWidget*& pin = pathSlots[kInputPins + j];
        if (Unconnected(pin) && pin->GetDefaultDevice() != kCdDevice) pin = nullptr;
    }
    if (analogInputCount > 1) {
        DWORD kept = 1;
        for (DWORD i = 1; i < analogInputCount; ++i) {
            DWORD missing = 0;
            for (DWORD j = 0; j < kPinsPerInput; ++j) {
                CHDWidget*& pin = pathSlots[kInputPins + kPinsPerInput * i + j];
                if (Unconnected(pin)) pin = nullptr;
                if (!pin) ++missing;
            }
            if (missing == kPinsPerInput) continue;
            pathSlots[kAdc0 + kept] = pathSlots[kAdc0 + i];
            for (DWORD j = 0; j < kPinsPerInput; ++j)
                pathSlots[kInputPins + kPinsPerInput * kept + j] = pathSlots[kInputPins + kPinsPerInput * i + j];
            ++kept;
        }
        for (DWORD i = kept; i < analogInputCount; ++i) {
            pathSlots[kAdc0 + i] = nullptr;
            for (DWORD j = 0; j < kPinsPerInput; ++j) pathSlots[kInputPins + kPinsPerInput * i + j] = nullptr;
        }
        analogInputCount = kept;
    }

    // Extra channel pairs: a pair without a connected pin is dropped where
    // it stands; the pairs after it keep their slots.
    const DWORD pairs = maxOutputChannels >= 2 ? maxOutputChannels / 2 - 1 : 0;
    for (unsigned base : {kPairDac, kPairMixer, kPairPin})
        for (DWORD k = 0; k < pairs; ++k)
            if (LookUpSlot(base + k)) return 1;
    if (maxOutputChannels > 2) {
        for (DWORD k = 0; k < pairs; ++k) {
            if (!Unconnected(pathSlots[kPairPin + k])) continue;
            pathSlots[kPairDac + k] = pathSlots[kPairMixer + k] = pathSlots[kPairPin + k] = nullptr;
            maxOutputChannels -= 2;
        }
    }

    // S/PDIF outputs: converter and pin.
    for (DWORD i = 0; i < spdifOutputCount; ++i)
        if (LookUpSlot(kSpdifOut + i)) return 1;
    for (DWORD i = 0; i < spdifOutputCount; ++i)
        if (LookUpSlot(kSpdifOutPin + i)) return 1;
    if (spdifOutputCount > 0) {
        DWORD kept = 0;
        for (DWORD i = 0; i < spdifOutputCount; ++i) {
            if (Unconnected(pathSlots[kSpdifOutPin + i])) continue;
            pathSlots[kSpdifOut + kept] = pathSlots[kSpdifOut + i];
            pathSlots[kSpdifOutPin + kept] = pathSlots[kSpdifOutPin + i];
            ++kept;
        }
        for (DWORD i = kept; i < spdifOutputCount; ++i) pathSlots[kSpdifOut + i] = pathSlots[kSpdifOutPin + i] = nullptr;
        spdifOutputCount = kept;
    }

    // The S/PDIF input: its pin keeps its slot even when the input is
    // dropped (the model's set-up may still use the pin).
    if (spdifInputCount == 1) {
        if (LookUpSlot(kSpdifIn) || LookUpSlot(kSpdifInPin)) return 1;
    }
    if (spdifInputCount == 1 && Unconnected(pathSlots[kSpdifInPin])) {
        pathSlots[kSpdifIn] = nullptr;
        spdifInputCount = 0;
        ++droppedSpdifInputCount;
    }
    parsedMaxOutputChannels = maxOutputChannels;
    return 0;
}
