// Every UtilityEscape request as the utility lays it out in both numberings.
// Requests a client keeps in slots are sent through the slot; the others
// carry their number here.
#include <cstring>
#include <vector>

#include "utility/escape/escape_client.h"

namespace {

// Slot positions of each global client.
enum InfoSlot : unsigned { INFO_VIDEO_MEMORY, INFO_DRIVER_VERSION };
// Indexes DeviceConfigSlots in protocol.cpp: DEV_SET_ACTIVE is 4 and so picks {14, 2}.
enum DeviceSlot : unsigned { DEV_PRESENT, DEV_CONNECTED, DEV_DETECT, DEV_ACTIVE, DEV_SET_ACTIVE, DEV_RESTART };
// The four pairs fill slots 4 to 11, which puts TVA_GET_FLICKER at 12, the {52, 17} row of
// TvAdjustSlots. A slot added before them shifts all that follow, so the table must change with
// it.
enum TvAdjustSlot : unsigned {
    TVA_CAPS, TVA_GET_ROTATION, TVA_THIRD, TVA_SIZE_RANGE,
    TVA_LEVELS,  // get and set of brightness, contrast, colour and tint, in pairs
    TVA_GET_FLICKER = TVA_LEVELS + 8, TVA_SET_FLICKER, TVA_GET_ADAPTIVE, TVA_SET_ADAPTIVE
};
enum TvStandardSlot : unsigned { TVS_TYPE_CAPS, TVS_GET_TYPE, TVS_SET_TYPE, TVS_OUTPUT_CAPS, TVS_GET_OUTPUT, TVS_SET_OUTPUT };
enum PanelSlot : unsigned { PANEL_INFO, PANEL_GET_EXPANSION };

constexpr DWORD kDefault = 0xFFFFFFFF;  // a set request's "restore the default"
constexpr DWORD kOldDotCrawl = 0x800;   // the old dot-crawl requests name their adjustment

// The slot arithmetic, the old step counts and the old reset numbers all rely on the enum running
// Brightness 0, Contrast 1, Color 2, Tint 3.
unsigned LevelIndex(TvLevel level) { return static_cast<unsigned>(level); }

// Old request 98 answers four step counts, 99 three; a range is a count less one.
DWORD RangeOfCount(DWORD count) { return count ? count - 1 : 0; }

}  // namespace

// Every request here goes through this: the first word is the request number, the rest its
// arguments. The driver answers into a buffer of its own, so the caller's memory is untouched when
// the request fails. On success exactly outBytes bytes are copied, and out must have room for
// them.
bool UtilityEscapeClient::Send(std::initializer_list<DWORD> words, int outBytes, void* out) const {
    const std::vector<DWORD> input(words);
    // A negative size would turn into a huge size_t, so it counts as no answer. The buffer starts
    // zeroed, so bytes the driver leaves alone read as 0.
    std::vector<BYTE> answer(static_cast<size_t>(outBytes > 0 ? outBytes : 0));
    const int result = CallEscape(static_cast<int>(input.size() * sizeof(DWORD)), input.data(), outBytes,
                                  answer.empty() ? nullptr : answer.data());
    // Only 1 is success; 0, negative and larger results all count as failure.
    if (result != 1) return false;
    if (out && !answer.empty()) std::memcpy(out, answer.data(), answer.size());
    return true;
}

// Asks for six bytes but reads only the first WORD. A failed request or a value of 10 or more
// gives 1, which selects the old numbering; 0 to 9 pass through as they are.
DWORD UtilityEscapeClient::GetProtocolVersion() const {
    BYTE answer[6] = {};
    if (!Send({0, 0}, sizeof answer, answer)) return 1;
    WORD version = 0;
    std::memcpy(&version, answer, sizeof version);
    return version < 10 ? version : 1;
}

// The old request answers eight DWORDs and keeps the id in the low 16 bits of the first, so the
// upper half is masked off. On failure chipId keeps its former value.
bool UtilityEscapeClient::GetChipId(DWORD* chipId) const {
    if (OldProtocol()) {
        DWORD answer[8] = {};
        if (!Send({106, 16}, sizeof answer, answer)) return false;
        *chipId = answer[0] & 0xFFFF;
        return true;
    }
    DWORD answer[2] = {};
    if (!Send({1}, sizeof answer, answer)) return false;
    *chipId = answer[0];
    return true;
}

bool UtilityEscapeClient::GetVideoMemorySize(DWORD* megabytes) const {
    return Send({Slot(INFO_VIDEO_MEMORY)}, sizeof *megabytes, megabytes);
}

// The size is in bytes, not characters, and on success the whole buffer is overwritten.
bool UtilityEscapeClient::GetDriverVersion(WCHAR* buffer, int bufferBytes) const {
    if (!buffer || bufferBytes <= 0) return false;
    return Send({Slot(INFO_DRIVER_VERSION)}, bufferBytes, buffer);
}

// The old drivers are asked for 8 bytes and the new ones for 4. The two-DWORD buffer fits both,
// and only the first DWORD is the mask. GetActiveDevices works the same way.
bool UtilityEscapeClient::GetPresentDevices(DWORD* mask) const {
    DWORD answer[2] = {};
    if (!Send({Slot(DEV_PRESENT)}, OldProtocol() ? 8 : 4, answer)) return false;
    *mask = answer[0];
    return true;
}

bool UtilityEscapeClient::GetConnectedDevices(DWORD* mask) const { return Send({Slot(DEV_CONNECTED)}, 4, mask); }

bool UtilityEscapeClient::DetectSupportedDevices(DWORD* mask) const { return Send({Slot(DEV_DETECT)}, 4, mask); }

bool UtilityEscapeClient::GetActiveDevices(DWORD* mask) const {
    DWORD answer[2] = {};
    if (!Send({Slot(DEV_ACTIVE)}, OldProtocol() ? 8 : 4, answer)) return false;
    *mask = answer[0];
    return true;
}

// The mask is the full set wanted, not a change to the present one, and is in the numbering
// DeviceBits currently holds.
bool UtilityEscapeClient::SetActiveDevices(DWORD mask) const {
    // The old request carries a third DWORD the old drivers never read: 0.
    if (OldProtocol()) return Send({Slot(DEV_SET_ACTIVE), mask, 0});
    return Send({Slot(DEV_SET_ACTIVE), mask});
}

bool UtilityEscapeClient::RestartSystem() const { return Send({Slot(DEV_RESTART)}); }

bool UtilityEscapeClient::GetTvAdjustCaps(DWORD dev, DWORD* caps) const { return Send({Slot(TVA_CAPS), dev}, 4, caps); }

// Both outputs are written only after the request has succeeded, so a failure never leaves one new
// and one old.
bool UtilityEscapeClient::GetRotation(DWORD* orientation, DWORD* restartFlag) const {
    DWORD answer[2] = {};
    if (!Send({Slot(TVA_GET_ROTATION), 0}, sizeof answer, answer)) return false;
    *orientation = answer[0];
    *restartFlag = answer[1];
    return true;
}

bool UtilityEscapeClient::SetThirdSlot(DWORD dev, DWORD value) const { return Send({Slot(TVA_THIRD), dev, value}); }

// The old protocol answers ranges and position at once, as {h range, h, v range, v}. The ranges
// are also kept in the client, because SetTvPosition has to send them back; a failed read leaves
// the former ones in place.
bool UtilityEscapeClient::ReadOldPosition(DWORD dev, DWORD answer[4]) {
    if (!Send({23, dev}, 16, answer)) return false;
    hRange_ = answer[0];
    vRange_ = answer[2];
    return true;
}

// Takes words 0 and 2 of the old answer, where GetTvPosition takes 1 and 3. Both calls refresh the
// kept ranges.
bool UtilityEscapeClient::GetTvPositionRange(DWORD dev, DWORD* h, DWORD* v) {
    DWORD answer[4] = {};
    if (OldProtocol()) {
        if (!ReadOldPosition(dev, answer)) return false;
        *h = answer[0], *v = answer[2];
        return true;
    }
    if (!Send({33, dev}, 8, answer)) return false;
    *h = answer[0], *v = answer[1];
    return true;
}

bool UtilityEscapeClient::GetTvPosition(DWORD dev, DWORD* h, DWORD* v) {
    DWORD answer[4] = {};
    if (OldProtocol()) {
        if (!ReadOldPosition(dev, answer)) return false;
        *h = answer[1], *v = answer[3];
        return true;
    }
    if (!Send({34, dev}, 8, answer)) return false;
    *h = answer[0], *v = answer[1];
    return true;
}

// Under the old protocol one of the two position getters must have succeeded first for the same
// device, as the client keeps a single pair of ranges. With ranges 20 and 10, moving to 5, 3 sends
// {24, dev, 20, 5, 10, 3}.
bool UtilityEscapeClient::SetTvPosition(DWORD dev, DWORD h, DWORD v) const {
    if (OldProtocol()) return Send({24, dev, hRange_, h, vRange_, v});
    return Send({35, dev, h, v});
}

bool UtilityEscapeClient::GetTvSizeRange(DWORD dev, DWORD* h, DWORD* v) const {
    DWORD answer[2] = {};
    if (!Send({Slot(TVA_SIZE_RANGE), dev}, sizeof answer, answer)) return false;
    *h = answer[0], *v = answer[1];
    return true;
}

bool UtilityEscapeClient::GetTvSize(DWORD dev, DWORD* h, DWORD* v) const {
    DWORD answer[3] = {};
    if (OldProtocol()) {
        // {v, a word nobody reads, h}
        if (!Send({91, dev}, 12, answer)) return false;
        *h = answer[2], *v = answer[0];
        return true;
    }
    if (!Send({37, dev}, 8, answer)) return false;
    *h = answer[0], *v = answer[1];
    return true;
}

// The old layout puts the vertical size first and the horizontal one last, with a 0 between them,
// matching the answer GetTvSize reads. The new one is plain h, v.
bool UtilityEscapeClient::SetTvSize(DWORD dev, DWORD h, DWORD v) const {
    if (OldProtocol()) return Send({92, dev, v, 0, h});
    return Send({38, dev, h, v});
}

// The old protocol has a reset request of its own, whose 12-byte answer is asked for and dropped.
// The new one resets through the set request, with kDefault for both sizes.
bool UtilityEscapeClient::ResetTvSize(DWORD dev) const {
    DWORD discarded[3];
    if (OldProtocol()) return Send({93, dev}, sizeof discarded, discarded);
    return Send({38, dev, kDefault, kDefault});
}

// One old request answers the step counts of all four levels and the level picks its own: a count
// of 16 gives a highest value of 15, and a count of 0 gives 0.
bool UtilityEscapeClient::GetTvLevelRange(TvLevel level, DWORD dev, DWORD* highest) const {
    if (OldProtocol()) {
        DWORD counts[4] = {};
        if (!Send({98, dev}, sizeof counts, counts)) return false;
        *highest = RangeOfCount(counts[LevelIndex(level)]);
        return true;
    }
    // New range requests lie three apart: 39 brightness, 42 contrast, 45 colour, 48 tint.
    return Send({39 + 3 * LevelIndex(level), dev}, 4, highest);
}

// Each level owns two neighbouring slots, get before set. Color, index 2, reads slot 4 + 2 * 2 =
// 8, which is request 46 new and 72 old.
bool UtilityEscapeClient::GetTvLevel(TvLevel level, DWORD dev, DWORD* value) const {
    return Send({Slot(TVA_LEVELS + 2 * LevelIndex(level)), dev}, 4, value);
}

// The added 1 moves from the get slot to the set slot of the same pair, so Color uses slot 9:
// request 47 new, 73 old.
bool UtilityEscapeClient::SetTvLevel(TvLevel level, DWORD dev, DWORD value) const {
    return Send({Slot(TVA_LEVELS + 2 * LevelIndex(level) + 1), dev, value});
}

bool UtilityEscapeClient::ResetTvLevel(TvLevel level, DWORD dev) const {
    // Indexed by TvLevel, which is why the numbers do not ascend: brightness is 80, then contrast
    // 71, colour 74 and tint 77.
    constexpr DWORD oldResets[4] = {80, 71, 74, 77};
    DWORD discarded;
    if (OldProtocol()) return Send({oldResets[LevelIndex(level)], dev}, sizeof discarded, &discarded);
    return Send({Slot(TVA_LEVELS + 2 * LevelIndex(level) + 1), dev, kDefault});
}

// Old request 99 answers three counts; the first belongs to this filter and the third to the
// adaptive one, read in GetAdaptiveFlickerFilterRange.
bool UtilityEscapeClient::GetFlickerFilterRange(DWORD dev, DWORD* highest) const {
    if (OldProtocol()) {
        DWORD counts[3] = {};
        if (!Send({99, dev}, sizeof counts, counts)) return false;
        *highest = RangeOfCount(counts[0]);
        return true;
    }
    return Send({51, dev}, 4, highest);
}

bool UtilityEscapeClient::GetFlickerFilter(DWORD dev, DWORD* on, DWORD* value) const {
    DWORD answer[2] = {};
    if (!Send({Slot(TVA_GET_FLICKER), dev}, sizeof answer, answer)) return false;
    *on = answer[0], *value = answer[1];
    return true;
}

bool UtilityEscapeClient::SetFlickerFilter(DWORD dev, DWORD on, DWORD value) const {
    return Send({Slot(TVA_SET_FLICKER), dev, on, value});
}

// In the new protocol the default goes into both words, so the on state is reset along with the
// value.
bool UtilityEscapeClient::ResetFlickerFilter(DWORD dev) const {
    DWORD discarded[2];
    if (OldProtocol()) return Send({81, dev}, sizeof discarded, discarded);
    return Send({Slot(TVA_SET_FLICKER), dev, kDefault, kDefault});
}

// Shares old request 99 with GetFlickerFilterRange but takes the third count; the new protocol has
// a request for each.
bool UtilityEscapeClient::GetAdaptiveFlickerFilterRange(DWORD dev, DWORD* highest) const {
    if (OldProtocol()) {
        DWORD counts[3] = {};
        if (!Send({99, dev}, sizeof counts, counts)) return false;
        *highest = RangeOfCount(counts[2]);
        return true;
    }
    return Send({54, dev}, 4, highest);
}

bool UtilityEscapeClient::GetAdaptiveFlickerFilter(DWORD dev, DWORD* first, DWORD* second) const {
    DWORD answer[2] = {};
    if (!Send({Slot(TVA_GET_ADAPTIVE), dev}, sizeof answer, answer)) return false;
    *first = answer[0], *second = answer[1];
    return true;
}

bool UtilityEscapeClient::SetAdaptiveFlickerFilter(DWORD dev, DWORD first, DWORD second) const {
    return Send({Slot(TVA_SET_ADAPTIVE), dev, first, second});
}

// The old request is told which adjustment is meant by a bit equal to TV_CAP_DOT_CRAWL, while the
// new one has a number for dot crawl alone.
bool UtilityEscapeClient::GetDotCrawl(DWORD dev, DWORD* value) const {
    if (OldProtocol()) return Send({128, dev, kOldDotCrawl}, 4, value);
    return Send({57, dev}, 4, value);
}

bool UtilityEscapeClient::SetDotCrawl(DWORD dev, DWORD value) const {
    if (OldProtocol()) return Send({129, dev, kOldDotCrawl, value});
    return Send({58, dev, value});
}

// Unlike the other old resets here, this one asks for no answer.
bool UtilityEscapeClient::ResetDotCrawl(DWORD dev) const {
    if (OldProtocol()) return Send({130, dev, kOldDotCrawl});
    return Send({58, dev, kDefault});
}

// The mask is passed on untranslated, in the TV-type bits of the current protocol: 720p is 0x4000
// in the new numbering and 0x80000 in the old.
bool UtilityEscapeClient::GetTvTypeCaps(DWORD dev, DWORD* mask) const { return Send({Slot(TVS_TYPE_CAPS), dev}, 4, mask); }

bool UtilityEscapeClient::GetTvType(DWORD dev, DWORD* type) const { return Send({Slot(TVS_GET_TYPE), dev}, 4, type); }

// The type must likewise be a bit of the current numbering; nothing here converts it.
bool UtilityEscapeClient::SetTvType(DWORD dev, DWORD type) const { return Send({Slot(TVS_SET_TYPE), dev, type}); }

bool UtilityEscapeClient::GetTvOutputCaps(DWORD dev, DWORD* mask) const {
    return Send({Slot(TVS_OUTPUT_CAPS), dev}, 4, mask);
}

bool UtilityEscapeClient::GetTvOutput(DWORD dev, DWORD* connector) const {
    return Send({Slot(TVS_GET_OUTPUT), dev}, 4, connector);
}

// Connector values are the same in both numberings, so only the request number differs.
bool UtilityEscapeClient::SetTvOutput(DWORD dev, DWORD connector) const {
    return Send({Slot(TVS_SET_OUTPUT), dev, connector});
}

bool UtilityEscapeClient::GetPanelInfo(DWORD dev, PanelInfo* info) const {
    // Send takes a null output as "answer not wanted" and would still report success, so null is
    // turned away here.
    if (!info) return false;
    // The size asked for is the 6 bytes of the packed struct, which the static_assert in layouts.h
    // pins down.
    return Send({Slot(PANEL_INFO), dev}, sizeof *info, info);
}

bool UtilityEscapeClient::GetExpansion(DWORD dev, DWORD* state) const {
    return Send({Slot(PANEL_GET_EXPANSION), dev}, 4, state);
}
