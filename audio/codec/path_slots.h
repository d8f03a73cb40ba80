// The roles of the codec's path slots: each model's row of the codec table
// names the widget that serves each role (0 where the model has none), and
// the graph parse keeps it in CHDCodec's slot of that index. Groups run from
// their first slot: one per analog output, four pins per analog input, one
// per extra channel pair or S/PDIF output.
#pragma once

namespace path_slot {

enum : unsigned {
    kDac0 = 0,  // the analog outputs' DACs: front, then headphone
    kDac1 = 1,
    kAnalogMixer = 2,
    kOutputPins = 3,  // the analog outputs' pins
    kFrontPin = 3,
    kHeadphonePin = 4,
    kAdc0 = 5,  // the analog inputs' ADCs
    kAdc1 = 6,
    kRecordSelector = 7,
    kInputPins = 8,  // the first input's pins, then the second's
    kCdPin = 8,
    kMicPin = 9,
    kLineInPin = 10,
    kFrontMicPin = 11,
    kPairDac = 16,  // the extra pairs' DACs: rear, center/LFE, side
    kRearDac = 16,
    kCenterLfeDac = 17,
    kSideDac = 18,
    kPairMixer = 19,  // their mixers
    kRearMixer = 19,
    kCenterLfeMixer = 20,
    kSideMixer = 21,
    kPairPin = 22,  // their pins
    kRearPin = 22,
    kCenterLfePin = 23,
    kSidePin = 24,
    kSpdifOut = 25,  // the S/PDIF outputs' converters
    kSpdifOutPin = 27,  // their pins
    kSpdifIn = 29,
    kSpdifInPin = 30,
};

inline constexpr unsigned kPinsPerInput = 4;

}  // namespace path_slot
