// The codec models: which model a vendor and device id are, and what each
// model offers before the graph parse lowers it to what the board connects.
#include "audio/codec/hd_codec.h"

namespace {

bool InRange(WORD device, WORD first, WORD last) { return device >= first && device <= last; }

// What a model offers: analog and S/PDIF devices, the widest output and
// whether its converters also run at 44.1 kHz (rate mask 3) or only at 48.
struct ModelCapabilities {
    DWORD analogOut, analogIn, spdifOut, spdifIn, maxChannels, rateMask;
};
constexpr ModelCapabilities kCapabilities[kCodecModels + 1] = {
    {2, 2, 1, 1, 8, 1},  // 0: the S/PDIF input only from revision 0x1005 on
    {2, 2, 1, 1, 8, 3},  // 1
    {1, 2, 1, 1, 4, 3},  // 2
    {2, 2, 1, 1, 8, 3},  // 3
    {1, 2, 1, 1, 6, 3},  // 4
    {2, 2, 2, 0, 2, 3},  // 5
    {2, 2, 1, 0, 8, 3},  // 6
    {2, 2, 2, 0, 8, 3},  // 7
    {2, 2, 1, 0, 2, 3},  // 8
    {2, 2, 2, 1, 8, 3},  // 9
    {2, 2, 1, 0, 2, 3},  // 10
    {2, 2, 2, 1, 8, 3},  // 11
    {1, 1, 0, 0, 2, 1},  // 12
    {1, 1, 0, 0, 2, 1},  // 13
    {1, 1, 0, 0, 2, 1},  // no model
};
constexpr WORD kModel0SpdifInRevision = 0x1005;
// WAVE_FORMAT_1S16 | 2S16 | 4S16 out and every 11.025/22.05/44.1 kHz format in
// on the maker's codecs; 4S16 alone on the others.
constexpr DWORD kMakerOutFormats = 0x888;
constexpr DWORD kMakerInFormats = 0xFFF;
constexpr DWORD kOtherFormats = 0x800;

constexpr BYTE kSevenInputMixerNode = 0x16;

}  // namespace

bool CHDCodec::IsAU10() const { return IsMaker() && InRange(codecInfo.deviceId, 0x1708, 0x170B); }
bool CHDCodec::IsE710Group() const { return IsMaker() && InRange(codecInfo.deviceId, 0xE710, 0xE713); }
bool CHDCodec::IsE714Group() const { return IsMaker() && InRange(codecInfo.deviceId, 0xE714, 0xE717); }
bool CHDCodec::IsE720Group() const { return IsMaker() && InRange(codecInfo.deviceId, 0xE720, 0xE723); }
bool CHDCodec::IsE724Group() const { return IsMaker() && InRange(codecInfo.deviceId, 0xE724, 0xE727); }
bool CHDCodec::IsAU20() const {
    const WORD d = codecInfo.deviceId;
    return IsMaker() && (d & 0x398) == 0x398 && !(d & 0x8000);
}
bool CHDCodec::IsAU11() const {
    const WORD d = codecInfo.deviceId;
    return IsMaker() && (((d & 0x397) == 0x397 && !(d & 0x8000)) || (d & 0xFFF) == 0x440);
}
bool CHDCodec::IsAU30() const { return IsMaker() && codecModelIndex == 8; }
bool CHDCodec::IsAU31() const {
    const WORD low = codecInfo.deviceId & 0xFFF;
    return IsMaker() && (low == 0x441 || low == 0x428);
}
bool CHDCodec::IsDevice446() const { return IsMaker() && (codecInfo.deviceId & 0xFFF) == 0x446; }
bool CHDCodec::IsDevice438() const { return IsMaker() && (codecInfo.deviceId & 0xFFF) == 0x438; }
bool CHDCodec::IsAU12() const { return IsMaker() && (codecInfo.deviceId & 0xFFF0) == 0x4760; }
bool CHDCodec::IsNewerFamily() const {
    return IsAU11() || IsAU30() || IsAU31() || IsDevice438() || IsDevice446() || IsAU12();
}

bool CHDCodec::HasSevenInputMixer() {
    CHDWidget* mixer = nullptr;
    if (FindWidget(kSevenInputMixerNode, &mixer) != 0) return false;
    DWORD length = 0;
    if (mixer->GetConnectionListLength(&length) != 0) length = 0;
    return length == 7;
}

// The first test that passes chooses the model; the order matters where the
// device masks overlap.
DWORD CHDCodec::ChooseCodecModel() {
    const WORD device = codecInfo.deviceId;
    if (device == 0x0880) return 12;
    if (device == 0x0260) return 13;
    if (IsAU10()) return 0;
    if (IsE710Group()) return 3;
    if (IsE714Group()) return 4;
    if (IsE720Group() || IsE724Group()) {
        if (HasSevenInputMixer()) return 6;
        return IsE720Group() ? 1 : 2;
    }
    if (IsAU20()) return 5;
    if (IsAU11()) return 7;
    if (IsMaker() && device == 0x448) return 8;
    if (IsAU31()) return 9;
    if (IsDevice446() || IsDevice438()) return 10;
    if (IsAU12()) return 11;
    return kNoCodecModel;
}

void CHDCodec::SetModelCapabilities() {
    const ModelCapabilities& caps = kCapabilities[codecModelIndex < kCodecModels ? codecModelIndex : kNoCodecModel];
    analogOutputCount = caps.analogOut;
    analogInputCount = caps.analogIn;
    spdifOutputCount = caps.spdifOut;
    spdifInputCount = caps.spdifIn;
    if (codecModelIndex == 0 && codecInfo.revision < kModel0SpdifInRevision) spdifInputCount = 0;
    maxOutputChannels = caps.maxChannels;
    hardwareRateMask = caps.rateMask;
    droppedSpdifInputCount = 0;
    waveOutFormats = IsTamberCodec() ? kMakerOutFormats : kOtherFormats;
    waveInFormats = IsTamberCodec() ? kMakerInFormats : kOtherFormats;
}
