// Finding the codec, building its widgets and bringing it up.
#include "audio/codec/hd_codec.h"

#include <new>

#include "audio/controller/hd_controller.h"
#include "platform/debug.h"
#include "platform/threads.h"

namespace {

// Finds a supported codec among the addresses in a mask, makes a widget for each usable node of
// its audio function group and then sets up the codec's model. Init drives the sequence:
// identification gives the address and function group that later verbs need, the widgets must
// exist before the model is chosen, and the model's capabilities must be set before the graph is
// parsed. A step that fails ends Init with a non-zero result, and the destructor releases whatever
// had been built by then.
constexpr DWORD kGetParameter = 0xF0000;
constexpr DWORD kVendorDeviceParameter = 0x00;
constexpr DWORD kRevisionParameter = 0x02;
constexpr DWORD kSubordinateNodesParameter = 0x04;
constexpr DWORD kFunctionGroupTypeParameter = 0x05;
constexpr DWORD kWidgetCapsParameter = 0x09;
constexpr BYTE kAudioFunctionGroup = 1;
constexpr DWORD kHighestWidgetType = 6;  // beep generators, vendor-defined and reserved types get no widget
// Mask bits 0 to 14 are looked at, the same range of addresses that GetVerb accepts.
constexpr DWORD kCodecAddresses = 15;
constexpr DWORD kCodecSettleMs = 100;

bool InRange(WORD device, WORD first, WORD last) { return device >= first && device <= last; }

// The codecs the driver can drive: the other vendor's two, and the maker's
// families.
bool IsSupported(WORD vendor, WORD device) {
    // Each id accepted here needs a model in ChooseCodecModel, or Init fails after building the
    // widgets.
    if (vendor == kOtherVendor) return device == 0x0880 || device == 0x0260;
    if (vendor != kMakerVendor) return false;
    // The two masked families need bit 15 clear: 0x4398 passes, 0xC398 does not. The tests on the
    // low twelve bits ignore the top four, so 0x4441 and 0x8441 both pass.
    const bool bit15Clear = !(device & 0x8000);
    const WORD low = device & 0xFFF;
    return InRange(device, 0x1708, 0x170B) || InRange(device, 0xE710, 0xE713) || InRange(device, 0xE714, 0xE717) ||
           InRange(device, 0xE720, 0xE723) || InRange(device, 0xE724, 0xE727) ||
           ((device & 0x398) == 0x398 && bit15Clear) || ((device & 0x397) == 0x397 && bit15Clear) ||
           device == 0x448 || low == 0x441 || low == 0x446 || low == 0x438 || low == 0x440 || low == 0x428 ||
           (device & 0xFFF0) == 0x4760;
}

}  // namespace

// The position in modelInit is the model number, and models 6 and 7 share one method. The null
// table and zero node count let the destructor run even if Init never got as far as the
// allocation.
CHDCodec::CHDCodec()
    : cachedOutputVolume(0xFFFFFFFF),
      outputVolumeSet(false),
      copyToSpdifOut{0, 0},
      widgetTable(nullptr),
      widgetTablePhysical{},
      nodeCount(0),
      skippedNodeCount(0),
      savedSideMute{0, 0},
      speakerHpVolumeSync(0),
      lineOutVolSteps(0),
      frontMixerInput(0),
      modelInit{&CHDCodec::InitModel0,     &CHDCodec::InitModel1,     &CHDCodec::InitModel2,
                &CHDCodec::InitModel3,     &CHDCodec::InitModel4,     &CHDCodec::InitModel5,
                &CHDCodec::InitModel6And7, &CHDCodec::InitModel6And7, &CHDCodec::InitModel8,
                &CHDCodec::InitModel9,     &CHDCodec::InitModel10,    &CHDCodec::InitModel11,
                &CHDCodec::InitModel12,    &CHDCodec::InitModel13},
      controller(nullptr),
      codecInfo{},
      regKey(nullptr),
      analogOutputCount(0),
      analogInputCount(0),
      spdifOutputCount(0),
      spdifInputCount(0),
      maxOutputChannels(0),
      parsedMaxOutputChannels(0),
      hardwareRateMask(0),
      droppedSpdifInputCount(0),
      waveOutFormats(0),
      waveInFormats(0),
      codecModelIndex(kNoCodecModel),
      pathSlots{},
      frontHpSelectState(0) {}

// The table goes back through the controller, which must therefore outlive the codec. Slots
// without a widget are null, and deleting null does nothing.
CHDCodec::~CHDCodec() {
    if (!widgetTable) return;
    for (unsigned i = 0; i < nodeCount; ++i) delete widgetTable[i];
    controller->FreeCommonBuffer(widgetTablePhysical, widgetTable);
    widgetTable = nullptr;
}

// Fills info and returns 0 if a supported codec with an audio function group answers. The scan
// goes on after a match, so with several such codecs the one at the highest address stays in info.
DWORD CHDCodec::RetrieveCodecInfo(WORD codecMask, CodecInfo* info) {
    DWORD result = 1;
    for (DWORD address = 0; address < kCodecAddresses; ++address) {
        if (!(codecMask & (1u << address))) continue;
        // A codec that just left reset needs time before it answers reliably.
        Sleep(kCodecSettleMs);
        const DWORD ids = GetVerb(address, 0, kGetParameter | kVendorDeviceParameter);
        const WORD vendor = static_cast<WORD>(ids >> 16);
        const WORD device = static_cast<WORD>(ids);
        if (!IsSupported(vendor, device)) continue;

        // Dropping the low byte leaves the form the model tests compare: a response of 0x00100500
        // becomes revision 0x1005.
        const WORD revision = static_cast<WORD>(GetVerb(address, 0, kGetParameter | kRevisionParameter) >> 8);
        // Bits 23:16 of the answer are the first node and bits 7:0 the node count; asked of node
        // 0, these are function groups.
        const DWORD range = GetVerb(address, 0, kGetParameter | kSubordinateNodesParameter);
        const DWORD first = range >> 16 & 0xFF;
        const DWORD count = range & 0xFF;
        for (DWORD nid = first; nid < first + count; ++nid) {
            if ((GetVerb(address, nid, kGetParameter | kFunctionGroupTypeParameter) & 0xFF) != kAudioFunctionGroup)
                continue;
            *info = {kAudioFunctionGroup, static_cast<BYTE>(nid), vendor, device, revision,
                     static_cast<BYTE>(address), static_cast<BYTE>(first)};
            result = 0;
            break;
        }
    }
    if (result == 0)
        NKDbgPrintfW(u"[CHDCodec::RetrieveCodecInfo] Codec Address = %x, Vender ID = %x, Device ID = %x, \r\n",
                     DWORD{info->codecAddress}, DWORD{info->vendorId}, DWORD{info->deviceId});
    return result;
}

DWORD CHDCodec::Init(CHDController* controllerIn, WORD codecMask, CDeviceRegKey* regKeyIn) {
    if (!controllerIn) return 1;
    // Must come before the first verb, as GetVerb answers 0 while no controller is set.
    controller = controllerIn;
    if (const DWORD result = RetrieveCodecInfo(codecMask, &codecInfo); result != 0) return result;

    // The same parameter, now asked of the function group, gives its widgets: 0x00100026 means 38
    // nodes from 0x10 to 0x35.
    const DWORD range = GetVerb(codecInfo.codecAddress, codecInfo.audioFunctionGroup,
                                kGetParameter | kSubordinateNodesParameter);
    const BYTE count = static_cast<BYTE>(range);
    const BYTE first = static_cast<BYTE>(range >> 16);
    if (count == 0) return 1;
    PHYSICAL_ADDRESS physical = {};
    auto* table = static_cast<CHDWidget**>(controller->AllocCommonBuffer(count * sizeof(CHDWidget*), &physical));
    if (!table) return 1;
    widgetTable = table;
    widgetTablePhysical = physical;
    nodeCount = count;
    // Cleared before any widget is made, since an early return below leaves the destructor to
    // delete every slot.
    for (unsigned i = 0; i < count; ++i) widgetTable[i] = nullptr;

    for (unsigned i = 0; i < count; ++i) {
        const DWORD nid = first + i;
        const DWORD caps = GetVerb(codecInfo.codecAddress, nid, kGetParameter | kWidgetCapsParameter);
        // Bits 23:20 hold the widget type. A skipped node leaves its slot null, so slot i still
        // stands for node first + i.
        if ((caps >> 20 & 0xF) > kHighestWidgetType) {
            ++skippedNodeCount;
            continue;
        }
        auto* widget = new (std::nothrow) CHDWidget();
        if (!widget) return 1;
        // Stored before its Init runs, so the destructor also frees a widget whose Init fails.
        widgetTable[i] = widget;
        if (const DWORD result = widget->Init(codecInfo.codecAddress, nid, caps, this); result != 0) return result;
    }

    regKey = regKeyIn;
    // Needs the finished widget table: for some device ids the choice depends on the connection
    // count of a mixer found by node id.
    codecModelIndex = ChooseCodecModel();
    SetModelCapabilities();
    if (codecModelIndex >= kCodecModels) return 1;  // a supported codec always has a model
    if (const DWORD result = ParseWidgetGraph(); result != 0) return result;
    return (this->*modelInit[codecModelIndex])();
}
