// UtilityEscape requests on one output's settings: which adjustment applies
// to the device (a shrink output, a TV, a chip's scaler), the screen rotation
// applied to horizontal and vertical pairs, and the HDMI formats named by the
// TV-type bits.
#include <algorithm>
#include <iterator>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_manager.h"
#include "driver/display/rotation_settings.h"
#include "driver/display/utility_escape.h"
#include "driver/display/utility_requests.h"

namespace {

// Each mask joins both instances of its output type, so one AND recognises either instance.
constexpr DWORD TV_BITS = InstanceBit(TV_BIT, 0) | InstanceBit(TV_BIT, 1);
constexpr DWORD HDMI_BITS = InstanceBit(HDMI_BIT, 0) | InstanceBit(HDMI_BIT, 1);
// SizeOf tests these with a single AND, so either capability bit is enough.
constexpr DWORD SCALER_CAPS = 0x10 | 0x100;
constexpr DWORD EXPAND_BIT = 0x2;

// ShrinkDevices counts only while UseShrink is set; with it clear, every device takes the other
// paths.
bool IsShrinkOutput(DWORD dev) {
    return UseShrink && (ShrinkDevices & dev);
}

void PutPair(EscapeBuffer& out, const DWORD pair[2]) {
    out.PutWord(0, pair[0]);
    out.PutWord(1, pair[1]);
}

// The position range as request 33 answers it: in screen orientation.
void ScreenPositionRange(DWORD dev, DWORD range[2]) {
    if (IsShrinkOutput(dev))
        GetShrinkPositionRange(dev, range);
    else
        GetTvPositionRange(dev, range);
    // The rotation is applied after either getter, so both kinds of output answer in the same
    // orientation.
    SwapForRotation(ScreenRotation(), range);
}

using PairGetter = void (*)(DWORD dev, DWORD pair[2]);
using PairSetter = void (*)(DWORD dev, const DWORD pair[2]);

// Keeping the three functions together makes a device's range, size and setter come from the same
// adjustment.
struct SizeOperations {
    PairGetter range;
    PairGetter size;
    PairSetter set;
};
constexpr SizeOperations SHRINK_SIZE = {GetShrinkSizeRange, GetShrinkSize, SetShrinkSize};
constexpr SizeOperations TV_SIZE = {GetTvSizeRange, GetTvSize, SetTvSize};
constexpr SizeOperations SCALER_SIZE = {GetScalerSizeRange, GetScalerSize, SetScalerSize};

// The size of a shrink output, of a TV, or of another output through the
// chip's scaler; null when the device has none of them.
const SizeOperations* SizeOf(DWORD dev) {
    // The order decides: a TV that is also a shrink output gets the shrink operations, and the
    // scaler is considered only for a device with neither.
    if (IsShrinkOutput(dev)) return &SHRINK_SIZE;
    if (dev & TV_BITS) return &TV_SIZE;
    if (ChipCaps & SCALER_CAPS) return &SCALER_SIZE;
    return nullptr;
}

// The member pointer picks the range or the size getter, so both requests share the device choice
// and the rotation. A device without operations gets 1 and no output.
int AnswerSize(const DWORD* in, EscapeBuffer& out, PairGetter SizeOperations::*which) {
    const SizeOperations* ops = SizeOf(in[1]);
    if (!ops) return 1;
    DWORD pair[2];
    (ops->*which)(in[1], pair);
    SwapForRotation(ScreenRotation(), pair);
    PutPair(out, pair);
    return 1;
}

// An index past the table falls back to entry 0: index 2 gives 0x4000, index 7 gives 0x1000000.
DWORD HdmiTypeBit(DWORD index) {
    return index < std::size(HDMI_TYPE_BITS) ? HDMI_TYPE_BITS[index] : HDMI_TYPE_BITS[0];
}

// The reverse of HdmiTypeBit. The match is on the whole value, so 0x4000 gives 2, while two bits
// together, such as 0x5000, match nothing and give 0.
DWORD HdmiIndexOfBit(DWORD bit) {
    const DWORD* found = std::find(std::begin(HDMI_TYPE_BITS), std::end(HDMI_TYPE_BITS), bit);
    return found == std::end(HDMI_TYPE_BITS) ? 0 : static_cast<DWORD>(found - std::begin(HDMI_TYPE_BITS));
}

}  // namespace

int GetTvAdjustCapsAnswer(const DWORD* in, EscapeBuffer& out) {
    const DWORD caps = GetTvAdjustCaps(in[1]);
    out.PutWord(0, caps);
    // Empty capabilities count as a failure, although the 0 has already been written to the
    // output.
    return caps ? 1 : -1;
}

int GetPositionRange(const DWORD* in, EscapeBuffer& out) {
    DWORD range[2];
    ScreenPositionRange(in[1], range);
    PutPair(out, range);
    return 1;
}

int GetPosition(const DWORD* in, EscapeBuffer& out) {
    const DWORD dev = in[1];
    DWORD position[2];
    if (IsShrinkOutput(dev))
        GetShrinkPosition(dev, position);
    else
        GetTvPosition(dev, position);
    DWORD range[2];
    // RotatePositionOut gets the range in screen orientation, the same pair that GetPositionRange
    // answers; SetPosition passes the same range to RotatePositionIn, so both directions work from
    // equal bounds.
    ScreenPositionRange(dev, range);
    RotatePositionOut(ScreenRotation(), position, range);
    PutPair(out, position);
    return 1;
}

int SetPosition(const DWORD* in, EscapeBuffer&) {
    const DWORD dev = in[1];
    // The rotation works in place and the input words are const, so the position is copied first.
    DWORD position[2] = {in[2], in[3]};
    DWORD range[2];
    ScreenPositionRange(dev, range);
    RotatePositionIn(ScreenRotation(), position, range);
    // Both values all ones (after the transform) ask the setter for its reset.
    if (IsShrinkOutput(dev))
        SetShrinkPosition(dev, position);
    else
        SetTvPosition(dev, position);
    return 1;
}

int GetSizeRange(const DWORD* in, EscapeBuffer& out) {
    return AnswerSize(in, out, &SizeOperations::range);
}

int GetSize(const DWORD* in, EscapeBuffer& out) {
    return AnswerSize(in, out, &SizeOperations::size);
}

int SetSize(const DWORD* in, EscapeBuffer&) {
    DWORD size[2] = {in[2], in[3]};
    SwapForRotation(ScreenRotation(), size);
    // A device without size operations is skipped, and the request still answers 1.
    if (const SizeOperations* ops = SizeOf(in[1])) ops->set(in[1], size);
    return 1;
}

int SetFlickerFilterAnswer(const DWORD* in, EscapeBuffer&) {
    // in[2] is the switch and in[3] the level: {1, 5} sets level 5, while {0, 5} clears the filter
    // and ignores the 5.
    if (in[2])
        SetFlickerFilter(in[1], in[3]);
    else
        ClearFlickerFilter(in[1]);
    return 1;
}

int SetAdaptiveFlickerFilterAnswer(const DWORD* in, EscapeBuffer&) {
    // Off is passed on as level 0 here, whereas the plain flicker filter has a separate clear
    // call.
    SetAdaptiveFlickerFilter(in[1], in[2] ? in[3] : 0);
    return 1;
}

int GetTvTypeCaps(const DWORD* in, EscapeBuffer& out) {
    const DWORD dev = in[1];
    // Every device without an HDMI bit takes the TV path here; GetTvType and SetTvType also test
    // TV_BITS, and do nothing for other devices.
    out.PutWord(0, (dev & HDMI_BITS) ? GetHdmiTypeCaps(dev) : GetTvStandardCaps(dev));
    return 1;
}

int GetTvType(const DWORD* in, EscapeBuffer& out) {
    const DWORD dev = in[1];
    if (dev & HDMI_BITS)
        out.PutWord(0, HdmiTypeBit(GetHdmiModeIndex(dev)));
    else if (dev & TV_BITS)
        out.PutWord(0, GetTvStandard(dev));
    return 1;
}

int SetTvType(const DWORD* in, EscapeBuffer&) {
    const DWORD dev = in[1];
    if (dev & HDMI_BITS)
        SetHdmiModeIndex(dev, HdmiIndexOfBit(in[2]));
    else if (dev & TV_BITS)
        SetTvStandard(dev, in[2]);
    return 1;
}

int GetPanelInfo(const DWORD* in, EscapeBuffer& out) {
    WORD info[3] = {0, 0, PANEL_TYPE_TFT};
    GetPanelSize(in[1], &info[0], &info[1]);
    out.Put(0, info, sizeof info);
    return 1;
}

int GetExpansion(const DWORD* in, EscapeBuffer& out) {
    const DWORD dev = in[1];
    // Bit 0 says the expansion can be chosen and bit 1 that it is on, so a selectable, expanded
    // panel answers 3.
    out.PutWord(0, (IsExpansionSelectable(dev) ? 1u : 0u) | (IsExpanded(dev) ? 2u : 0u));
    return 1;
}

int SetExpansion(const DWORD* in, EscapeBuffer&) {
    // Only bit 1 is read, the one GetExpansion reports as on, so an answer can be sent back as it
    // is: 2 and 3 expand, 0 and 1 do not.
    SetLcdExpansion(in[1], (in[2] & EXPAND_BIT) ? 1 : 0);
    return 1;
}
