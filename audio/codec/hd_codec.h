// The one HD Audio codec the driver drives: found among the addresses that
// answered the controller's reset, identified, one widget object per node of
// its audio function group, the codec model chosen from its ids, the
// model's device counts, the path slots that give each widget its role, and
// the model's own set-up. Every other part of the driver reaches the codec
// through this object.
#pragma once

#include <array>
#include <initializer_list>

#include "audio/codec/hd_widget.h"
#include "platform/ddk.h"
#include "platform/mmsystem.h"
#include "platform/types.h"

class CDeviceRegKey;
class CHDController;

// Models 0-11 are the maker's codecs (vendor 0x1106), 12 and 13 the other
// vendor's (0x10EC); 14 is no model.
inline constexpr DWORD kCodecModels = 14;
inline constexpr DWORD kNoCodecModel = 14;
inline constexpr WORD kMakerVendor = 0x1106;
inline constexpr WORD kOtherVendor = 0x10EC;

struct CodecInfo {
    BYTE functionGroupType;   // 1: audio
    BYTE audioFunctionGroup;  // its node id
    WORD vendorId;
    WORD deviceId;
    WORD revision;  // major and minor revision in 15:8, revision id in 7:0
    BYTE codecAddress;
    BYTE firstNode;  // first node of the root
};

class CHDCodec {
public:
    static constexpr unsigned kPathSlots = 31;

    CHDCodec();
    ~CHDCodec();
    CHDCodec(const CHDCodec&) = delete;
    CHDCodec& operator=(const CHDCodec&) = delete;

    // 0 on success, non-zero on failure.
    DWORD Init(CHDController* controller, WORD codecMask, CDeviceRegKey* regKey);
    // 0 when a usable codec was found (the highest address wins), 1 otherwise.
    DWORD RetrieveCodecInfo(WORD codecMask, CodecInfo* info);
    void SetModelCapabilities();

    // Verbs: the response, or 0 when the exchange failed or was refused
    // (address 15 or more, node above 127, payload too wide for the verb).
    DWORD GetVerb(DWORD codecAddress, DWORD nodeId, DWORD verb);
    DWORD SetVerb(DWORD codecAddress, DWORD nodeId, DWORD verb, DWORD payload);
    // 0 and the widget of the node, or 1.
    DWORD FindWidget(DWORD nodeId, CHDWidget** widget);
    DWORD GetConnectionSelect(DWORD nodeId, BYTE* index);
    DWORD SetConnectionSelect(DWORD nodeId, BYTE index);

    // Model predicates: true only on the maker's codecs.
    bool IsAU10() const;
    bool IsE710Group() const;
    bool IsE714Group() const;
    bool IsE720Group() const;
    bool IsE724Group() const;
    bool IsAU20() const;
    bool IsAU11() const;
    bool IsAU30() const;
    bool IsAU31() const;
    bool IsDevice446() const;
    bool IsDevice438() const;
    bool IsAU12() const;
    bool IsNewerFamily() const;
    bool IsTamberCodec() const { return codecModelIndex < 12; }
    bool HasSevenInputMixer();
    DWORD GetFrontMixerInput() const { return frontMixerInput; }

    // Amplifiers and the record source by node id. The volume is 16:16,
    // left in the low word.
    DWORD GetAmpMute(DWORD nodeId, bool isOutput, DWORD index, DWORD* mute);
    DWORD GetAmpVolume(DWORD nodeId, bool isOutput, DWORD index, DWORD* volume);
    DWORD SetAmpVolume(DWORD nodeId, bool isOutput, DWORD index, DWORD volume);
    DWORD SetAmpMute(DWORD nodeId, bool isOutput, DWORD index, DWORD mute);
    DWORD SelectRecordSource(DWORD nodeId, DWORD index);
    // 1 when the value existed, was valid and was written with a matching read-back.
    DWORD LoadRegistryVolumes(CDeviceRegKey* key, LPCWSTR valueName, CHDWidget* widget);
    // 1 when the value is missing, else the result of selecting it.
    DWORD LoadRecordSelect(CDeviceRegKey* key, LPCWSTR valueName, CHDWidget* widget);

    // Converters of the waveform devices.
    DWORD SetConverterFormat(bool isOutput, DWORD streamTag, const WAVEFORMATEX* format, DWORD deviceIndex,
                             CHDWidget** converter);
    DWORD SetMultichannelFormat(DWORD streamTag, WAVEFORMATEX* format, CHDWidget* converters[4], DWORD stereoExtend,
                                DWORD speakerFill);
    // S/PDIF outputs and the S/PDIF input: digital enable and the copy of
    // analog output 0, each kept in the device key.
    DWORD GetSpdifOutState(DWORD* enabled, DWORD index);
    DWORD GetSpdifInState(DWORD* enabled, DWORD index);
    DWORD EnableSpdifOut(DWORD on, DWORD index);
    DWORD EnableSpdifIn(DWORD on, DWORD index);
    DWORD SaveCopyToSpdifOut(DWORD value, DWORD index);
    DWORD CopyToSpdifOut(DWORD index) const { return index < 2 ? copyToSpdifOut[index] : 0; }

    // The waveform output volume, one for the whole driver.
    DWORD SetWaveVolume(DWORD volume);
    DWORD GetWaveVolume(DWORD* volume);
    void LoadLineOutVolSteps();
    DWORD LineOutVolSteps() const { return lineOutVolSteps; }
    DWORD FrontHPSelectState() const { return frontHpSelectState; }
    // 0 and the connection list length parameter of the front headphone
    // pin; 1 when the codec has no such pin or the pin no such parameter.
    DWORD GetHeadphonePinInputCount(DWORD* count);
    void SetFrontHPSelectState(DWORD state) { frontHpSelectState = state; }

    // Front headphone source: 1 runs the front headphone as its own
    // output, 0 lets it share the rear output. 0 on success.
    DWORD SetFrontHPSelect(BYTE selection);
    // 0 and the logical selection; 1 (or a lookup's failure) without a
    // front headphone pin or its selector, with nothing reported.
    DWORD GetFrontHPSelect(BYTE* selection);
    // Microphone boost of the first two analog inputs, in the 16-byte
    // record of the control panel's request. Both always answer 0.
    DWORD GetInputBoost(BYTE* record);
    DWORD SetInputBoost(const BYTE* record);
    void SetSpeakerHpVolumeSync(DWORD sync) { speakerHpVolumeSync = sync; }

    // Start-up from the device key.
    DWORD ApplyRegistrySettings();
    void ApplyFrontHPSelect();
    DWORD ApplyRecordSelect();
    DWORD SetupPinControls();
    DWORD SetupMicVref();
    DWORD ApplyEAPD();
    void ApplySpdifSettings();
    void LoadVolumeDefaultsAU10();
    void LoadVolumeDefaultsAU40(LPCWSTR capture1StereoPrefix);
    void LoadVolumeDefaults(DWORD prefixIndex);

    // The graph parse and the models' own set-up.
    DWORD ParseWidgetGraph();
    DWORD InitModel0();
    DWORD InitModel1();
    DWORD InitModel2();
    DWORD InitModel3();
    DWORD InitModel4();
    DWORD InitModel5();
    DWORD InitModel6And7();
    DWORD InitModel8();
    DWORD InitModel9();
    DWORD InitModel10();
    DWORD InitModel11();
    DWORD InitModel12();
    DWORD InitModel13();

    CHDController* Controller() const { return controller; }
    CDeviceRegKey* RegKey() const { return regKey; }
    const CodecInfo& Info() const { return codecInfo; }
    DWORD CodecModelIndex() const { return codecModelIndex; }
    BYTE NodeCount() const { return nodeCount; }
    BYTE SkippedNodeCount() const { return skippedNodeCount; }
    CHDWidget* PathSlot(unsigned slot) const { return pathSlots[slot]; }

    // Device counts and capabilities of the model, as the graph parse leaves them.
    DWORD AnalogOutputCount() const { return analogOutputCount; }
    DWORD AnalogInputCount() const { return analogInputCount; }
    DWORD SpdifOutputCount() const { return spdifOutputCount; }
    DWORD SpdifInputCount() const { return spdifInputCount; }
    DWORD MaxOutputChannels() const { return maxOutputChannels; }
    DWORD HardwareRateMask() const { return hardwareRateMask; }
    DWORD DroppedSpdifInputCount() const { return droppedSpdifInputCount; }
    DWORD WaveOutFormats() const { return waveOutFormats; }
    DWORD WaveInFormats() const { return waveInFormats; }

private:
    using ModelInit = DWORD (CHDCodec::*)();
    DWORD ChooseCodecModel();
    // The volume unit of an amplifier: 0xFFFF over its step count as the
    // vendor counts it; 1 when that count is not positive.
    DWORD VolumeUnit(CHDWidget* widget, bool isOutput, DWORD* unit) const;
    DWORD RecordIndex(CHDWidget* widget, DWORD index) const;
    DWORD LookUpSlot(unsigned slot);
    DWORD ProgramConverter(CHDWidget* converter, DWORD streamTag, const WAVEFORMATEX* format, DWORD channelCount);
    DWORD SpdifState(unsigned slot, DWORD* enabled);
    DWORD EnableSpdif(unsigned slot, DWORD on, const char16_t* valueBase, DWORD index);
    CHDWidget* VolumeWidget() const;
    DWORD SetWaveVolumeHalf(bool right, WORD gain, DWORD mute);
    int VolumeGroup() const;
    DWORD QueryDword(LPCWSTR name, DWORD fallback);
    // Loads prefix + base + "L"/"R" into each widget written (skipping
    // empty ones) and names amplifier index `pair` of `named` after them.
    void LoadVolumePair(LPCWSTR prefix, LPCWSTR base, std::initializer_list<CHDWidget*> written, CHDWidget* named,
                        unsigned pair, LPCWSTR namedPrefix);
    // The inputs' and captures' volumes of the newer layouts: each present
    // input pin's mixer and capture amplifiers in turn, the first ADC's
    // stereo capture at its index 5, the second ADC's capture.
    void LoadRankedInputVolumes(LPCWSTR prefix, LPCWSTR capture1StereoPrefix);
    void UpdateFunctionGroup(DWORD get, DWORD set, unsigned byte, DWORD bits, bool clear = false);
    void SetPinControlOf(BYTE nid, DWORD bits);
    void SetAmpOf(BYTE nid, DWORD direction, DWORD sides, DWORD index, WORD gain, DWORD mute, bool stereoInputOnly);
    DWORD SelectSource(BYTE nid, BYTE index);
    DWORD FinishMixer(BYTE nid, DWORD index, WORD gain);
    bool IsMaker() const { return codecInfo.vendorId == kMakerVendor; }

    DWORD cachedOutputVolume;
    // Full volume (0xFFFFFFFF) is also the "nothing set yet" value of the
    // cache, so whether a volume was set is kept apart.
    bool outputVolumeSet;
    DWORD copyToSpdifOut[2];
    CHDWidget** widgetTable;
    PHYSICAL_ADDRESS widgetTablePhysical;
    BYTE nodeCount;
    BYTE skippedNodeCount;
    DWORD savedSideMute[2];  // left, right
    DWORD speakerHpVolumeSync;
    DWORD lineOutVolSteps;
    DWORD frontMixerInput;
    std::array<ModelInit, kCodecModels> modelInit;
    CHDController* controller;
    CodecInfo codecInfo;
    CDeviceRegKey* regKey;
    DWORD analogOutputCount;
    DWORD analogInputCount;
    DWORD spdifOutputCount;
    DWORD spdifInputCount;
    DWORD maxOutputChannels;
    // The channel maximum as the graph parse left it: the front-headphone
    // selection lowers the maximum below it and restores it.
    DWORD parsedMaxOutputChannels;
    DWORD hardwareRateMask;
    DWORD droppedSpdifInputCount;
    DWORD waveOutFormats;
    DWORD waveInFormats;
    DWORD codecModelIndex;
    std::array<CHDWidget*, kPathSlots> pathSlots;
    DWORD frontHpSelectState;
};
