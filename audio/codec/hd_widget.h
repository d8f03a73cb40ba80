// One node of the codec's audio function group: its parameters and verb
// states read once at start-up and kept as rows, its amplifier caches, the
// registry value names its settings are saved under, and the operations that
// change it. Every change is written with its set verb, read back with the
// get verb and the read-back kept in the row.
#pragma once

#include <array>
#include <string>

#include "platform/ddk.h"
#include "platform/types.h"

class CHDCodec;
class CHDController;

class CHDWidget {
public:
    // A parameter or verb state: the get verb that reads it, whether the
    // widget has it, and its value.
    struct Row {
        DWORD verb;
        DWORD present;
        DWORD value;
    };
    static constexpr unsigned kParameterRows = 11;
    static constexpr unsigned kVerbStateRows = 16;
    static constexpr unsigned kAmpIndexes = 6;
    static constexpr unsigned kRates = 12;

    // Parameter rows.
    enum ParameterRow : unsigned {
        kCapsRow = 0,
        kPcmRatesRow = 1,
        kStreamFormatsRow = 2,
        kPinCapsRow = 3,
        kInputAmpCapsRow = 4,
        kConnectionLengthRow = 5,
        kPowerStatesRow = 6,
        kProcessingCapsRow = 7,
        kGpioCountRow = 8,
        kOutputAmpCapsRow = 9,
        kVolumeKnobCapsRow = 10,
    };
    // Verb-state rows.
    enum VerbRow : unsigned {
        kConnectionSelectRow = 0,
        kConnectionListRow = 1,
        kProcessingStateRow = 2,
        kCoefficientIndexRow = 3,
        kCoefficientRow = 4,
        kConverterFormatRow = 5,
        kDigitalControlRow = 6,
        kPowerStateRow = 7,
        kStreamChannelRow = 8,
        kSdiSelectRow = 9,
        kPinControlRow = 10,
        kUnsolicitedRow = 11,
        kPinSenseRow = 12,
        kEapdRow = 13,
        kVolumeKnobRow = 14,
        kConfigDefaultRow = 15,
    };

    CHDWidget();
    virtual ~CHDWidget();
    CHDWidget(const CHDWidget&) = delete;
    CHDWidget& operator=(const CHDWidget&) = delete;

    // 0 on success; 1 when no parameter applies to the node or its state
    // cannot be read into the caches.
    DWORD Init(DWORD codecAddress, DWORD nodeId, DWORD capabilities, CHDCodec* codec);
    DWORD ReadParameters();
    DWORD ReadParameter(unsigned row);
    DWORD ReadVerbState();
    DWORD ReadAmpState();

    // One verb to this node; 0 when it failed or was refused.
    DWORD GetParameter(DWORD verb);
    DWORD SendVerb(DWORD verb, DWORD payload);

    bool IsParameterApplicable(unsigned row) const;
    bool IsVerbApplicable(unsigned row) const;

    // Accessors: 0 on success, 1 when the row is not present.
    DWORD GetNid() const { return nodeId; }
    DWORD Type() const { return capabilities >> 20 & 0xF; }
    DWORD Capabilities() const { return capabilities; }
    DWORD GetConnectionSelect(BYTE* index) const;
    DWORD GetConnectionListLength(DWORD* length) const;
    DWORD GetDigitalControl(WORD* value) const;
    DWORD GetStreamTag(DWORD* tag) const;
    DWORD GetAmpSteps(bool isOutput, WORD* steps) const;
    DWORD GetVolumeAmpDirection(DWORD* isOutput) const;
    DWORD IsHeadphoneCapable(DWORD* capable) const;
    DWORD IsEapdCapable() const;
    DWORD GetPortConnectivity();
    DWORD GetDefaultDevice();
    DWORD GetConnectionListEntry(DWORD index, DWORD* entry);

    // Set operations: 0 when the codec read back what was written, else 1;
    // 1 without sending when the widget lacks the control.
    DWORD SetConnectionSelect(BYTE index);
    DWORD SetPinControl(DWORD bits);  // bit 2 headphone, bit 1 output, bit 0 input
    DWORD SetPinVRef(DWORD vref);
    DWORD SetEapd(DWORD on);
    DWORD SetDigitalControl(WORD value);

    // Amplifiers. direction: 1 input, 2 output; side: 1 right, 2 left;
    // sides: bit 1 left, bit 0 right. On the maker's codecs gains are one
    // above the register value, and gain 0 is the lowest step, muted where
    // the amplifier can mute.
    DWORD GetCachedAmp(DWORD direction, DWORD side, DWORD index, WORD* gain, DWORD* mute) const;
    DWORD SetAmp(DWORD direction, DWORD sides, DWORD index, WORD gain, DWORD mute);
    // On the record selector: selects input `index` and gives the first ADC
    // the gain and mute it remembers for that source.
    DWORD SelectInput(DWORD index);
    // On the first ADC: forgets every remembered record gain. 0 only when
    // the new cache cannot be allocated; 1 on any other widget.
    DWORD ResetRecordAmpCache();
    bool IsStereo() const { return capabilities & 1; }
    bool HasInputAmp() const { return capabilities & 2; }
    bool HasOutputAmp() const { return capabilities & 4; }

    // Converter binding and format. Each reads back and keeps what the
    // converter took; 0 when it took what was written.
    DWORD SetConverterStream(DWORD stream);
    DWORD SetConverterChannel(DWORD channels);  // lowest channel 0 for 1 or 2, else channels - 2
    DWORD SetFormatRate(DWORD rate);
    DWORD SetFormatBits(DWORD bits);
    DWORD SetFormatChannels(DWORD channels);
    // 0 when the converter lists the rate; 1 when it does not, or has no rate parameter.
    DWORD IsRateSupported(DWORD rate);

    // The registry value names an amplifier index's settings are saved
    // under, left and right. The left name of index 1 also names the
    // connection select; of index 0 on the record selector, the record
    // source. An empty name saves nothing.
    void SetAmpValueName(unsigned index, bool right, LPCWSTR name);
    LPCWSTR AmpValueName(unsigned index, bool right) const;

    const Row& ParameterRowAt(unsigned row) const { return parameters[row]; }
    const Row& VerbRowAt(unsigned row) const { return verbStates[row]; }

private:
    DWORD PinCaps() const { return parameters[kPinCapsRow].present ? parameters[kPinCapsRow].value : 0; }
    // Sends set verb `verb` with `value`, reads the row back and keeps it.
    DWORD WriteAndReadBack(unsigned row, DWORD setVerb, DWORD value);
    DWORD WriteFormat(DWORD format);
    DWORD ReadConfigDefault();
    DWORD AllocInputAmpCache(DWORD entries);
    void FreeInputAmpCache();
    bool IsRecordAdc() const;

    CHDController* controller = nullptr;
    CHDCodec* codec = nullptr;
    DWORD codecAddress = 0;
    DWORD nodeId = 0;
    // Amplifier caches: output left/right, and one {left, right} pair per
    // input index in a common buffer.
    WORD outputAmp[2] = {};
    WORD* inputAmp = nullptr;
    PHYSICAL_ADDRESS inputAmpPhysical = {};
    DWORD inputAmpEntries = 0;
    // Supported rates as the converter's PCM parameter lists them.
    struct RateEntry {
        DWORD rate;
        DWORD supported;
    };
    std::array<RateEntry, kRates> rateTable = {};
    DWORD supportedRateCount = 0;
    std::array<DWORD, kRates> supportedRates = {};
    std::array<Row, kParameterRows> parameters = {};
    std::array<Row, kVerbStateRows> verbStates = {};
    DWORD capabilities = 0;
    std::array<std::array<std::u16string, 2>, kAmpIndexes> ampValueNames = {};
};
