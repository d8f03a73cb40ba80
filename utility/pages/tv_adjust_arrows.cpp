// The size and position arrows around the sample: each press sends one
// request and, when the driver takes it, moves the value by one step.
#include "platform/text.h"
#include "utility/escape/escape_client.h"
#include "utility/pages/tv_adjust_dialog.h"

namespace {

constexpr DWORD kOwnerDrawn = 0x5001000B;
constexpr DWORD kCentredLabel = 0x50000001;

// Both id tables and kPlaces use one slot order, up, left, down, right, centre, which the ARROW_
// indices must follow too: CreateArrows reads them all with the same index.
constexpr int kSizeIds[TvAdjustDialog::ARROW_COUNT] = {IDC_SIZE_UP, IDC_SIZE_LEFT, IDC_SIZE_DOWN, IDC_SIZE_RIGHT,
                                                       IDC_SIZE_CENTER};
constexpr int kPositionIds[TvAdjustDialog::ARROW_COUNT] = {IDC_POSITION_UP, IDC_POSITION_LEFT, IDC_POSITION_DOWN,
                                                           IDC_POSITION_RIGHT, IDC_POSITION_CENTER};

// Where each button sits around the centre column cx: x from cx, y from the
// top, width and height.
struct ArrowPlace {
    // Null marks the centre button, which is named "TV_Center" in both groups.
    const WCHAR* suffix;
    int dx, y, width, height;
};
// The arrows leave a gap from -16 to 16 across and from 58 to 90 down; the centre button fills -12
// to 11 and 62 to 87 of it.
constexpr ArrowPlace kPlaces[TvAdjustDialog::ARROW_COUNT] = {
    {u"Up", -16, 40, 33, 18},    {u"Left", -34, 58, 18, 33}, {u"Down", -16, 90, 33, 18},
    {u"Right", 16, 58, 18, 33},  {nullptr, -12, 62, 23, 25},
};

// The centre columns: the arithmetic shift keeps a narrow dialog's columns
// left of 130 rather than rounding them towards it.
int SizeColumn(const RECT& r) { return r.left + ((r.right - r.left - 130) >> 2) + 130; }
// The columns lie at one and three quarters of the space right of 130. A client 330 wide has 200
// there, a quarter is 50, and so the size column is at 180 and the position column at 280.
int PositionColumn(const RECT& r) { return r.left + ((r.right - r.left - 130) >> 2) * 3 + 130; }

}  // namespace

// Fills one group's records and makes their buttons. The name doubles as the window title and is
// put together from kind and suffix: "Size" and "Up" give "TV_Size_Up".
void TvAdjustDialog::CreateArrows(ArrowRecord (&arrows)[ARROW_COUNT], const WCHAR* kind, const int ids[ARROW_COUNT],
                                  int cx, const RECT& r) {
    for (int slot = 0; slot < ARROW_COUNT; ++slot) {
        ArrowRecord& arrow = arrows[slot];
        const ArrowPlace& place = kPlaces[slot];
        arrow.id = ids[slot];
        if (place.suffix) {
            StringCchCopyW(arrow.name, 30, u"TV_");
            StringCchCatW(arrow.name, 30, kind);
            StringCchCatW(arrow.name, 30, u"_");
            StringCchCatW(arrow.name, 30, place.suffix);
        } else {
            StringCchCopyW(arrow.name, 30, u"TV_Center");
        }
        arrow.window = MakeControl(u"BUTTON", arrow.name, kOwnerDrawn, cx + place.dx, r.top + place.y, place.width,
                                   place.height, arrow.id);
    }
}

void TvAdjustDialog::CreateSizeArrows(const RECT& r) {
    const int cx = SizeColumn(r);
    // A label 30 wide that starts at cx - 15 is centred on the column, as is the 50 wide
    // "Position" at cx - 25.
    MakeControl(u"static", u"Size", kCentredLabel, cx - 15, r.top + 15, 30, 20, IDC_SIZE_LABEL);
    CreateArrows(sizeArrows, u"Size", kSizeIds, cx, r);
}

void TvAdjustDialog::CreatePositionArrows(const RECT& r) {
    const int cx = PositionColumn(r);
    MakeControl(u"static", u"Position", kCentredLabel, cx - 25, r.top + 15, 50, 20, IDC_POSITION_LABEL);
    CreateArrows(positionArrows, u"Position", kPositionIds, cx, r);
}

namespace {

// A range answer counts steps; the highest value is one less.
DWORD HighestStep(DWORD steps) { return steps == 0 ? 0 : steps - 1; }

}  // namespace

// Reads the range and the present value of the size and stores each one that arrives. The arrows
// must have been created, since their windows are enabled here.
void TvAdjustDialog::InitTvSize() {
    TvAdjustState::Arrows& size = current.size;
    size.supported = 1;
    DWORD h = 0, v = 0;
    bool ok = TvAdjustClient.GetTvSizeRange(deviceBit, &h, &v);
    // An answer of 5 steps gives a highest value of 4; an answer of 0 stays 0 rather than
    // wrapping.
    if (ok) size.horizontalMax = HighestStep(h), size.verticalMax = HighestStep(v);
    const bool read = TvAdjustClient.GetTvSize(deviceBit, &h, &v);
    if (read) size.horizontalValue = h, size.verticalValue = v;
    ok = ok && read;
    UpdateSizeArrowStates();
    // Has to follow UpdateSizeArrowStates, which enables arrows by value alone and would undo the
    // disabling.
    if (!ok) EnableArrows(sizeArrows, FALSE);
}

// More lenient than InitTvSize: an unreadable position counts as 0 and the group stays usable, and
// only a missing range disables it.
void TvAdjustDialog::InitTvPosition() {
    TvAdjustState::Arrows& position = current.position;
    position.supported = 1;
    DWORD h = 0, v = 0;
    const bool ranged = TvAdjustClient.GetTvPositionRange(deviceBit, &h, &v);
    if (ranged) position.horizontalMax = HighestStep(h), position.verticalMax = HighestStep(v);
    if (TvAdjustClient.GetTvPosition(deviceBit, &h, &v)) {
        position.horizontalValue = h, position.verticalValue = v;
    } else {
        position.horizontalValue = position.verticalValue = 0;
    }
    UpdatePositionArrowStates();
    if (!ranged) EnableArrows(positionArrows, FALSE);
}

void TvAdjustDialog::EnableArrows(ArrowRecord (&arrows)[ARROW_COUNT], BOOL enable) {
    for (ArrowRecord& arrow : arrows) EnableWindow(arrow.window, enable);
}

// Each group's own: a group whose reads failed at start stays disabled
// while the other one moves.
void TvAdjustDialog::UpdateSizeArrowStates() {
    // Size grows upwards.
    TvAdjustState::Arrows& s = current.size;
    // OnSizeArrow adds and subtracts without checking, so these bounds keep a press from taking a
    // DWORD below 0 or past the maximum. At value 4 of 0 to 4, up is off and down is on. The
    // centre button is not touched and stays usable at both ends.
    s.upEnabled = s.verticalValue < s.verticalMax;
    s.downEnabled = s.verticalValue > s.verticalMin;
    s.leftEnabled = s.horizontalValue > s.horizontalMin;
    s.rightEnabled = s.horizontalValue < s.horizontalMax;
    EnableWindow(sizeArrows[ARROW_UP].window, s.upEnabled);
    EnableWindow(sizeArrows[ARROW_DOWN].window, s.downEnabled);
    EnableWindow(sizeArrows[ARROW_LEFT].window, s.leftEnabled);
    EnableWindow(sizeArrows[ARROW_RIGHT].window, s.rightEnabled);
}

void TvAdjustDialog::UpdatePositionArrowStates() {
    // The vertical position counts downwards.
    TvAdjustState::Arrows& p = current.position;
    // The reverse of the size test: at vertical position 0 with a minimum of 0, up is off and down
    // is on.
    p.upEnabled = p.verticalValue > p.verticalMin;
    p.downEnabled = p.verticalValue < p.verticalMax;
    p.leftEnabled = p.horizontalValue > p.horizontalMin;
    p.rightEnabled = p.horizontalValue < p.horizontalMax;
    EnableWindow(positionArrows[ARROW_UP].window, p.upEnabled);
    EnableWindow(positionArrows[ARROW_DOWN].window, p.downEnabled);
    EnableWindow(positionArrows[ARROW_LEFT].window, p.leftEnabled);
    EnableWindow(positionArrows[ARROW_RIGHT].window, p.rightEnabled);
}

// Runs after a request has succeeded; the handlers return early on a refusal, leaving the state,
// the arrows and the sample as they were.
void TvAdjustDialog::AfterArrow(bool size) {
    if (size) UpdateSizeArrowStates(); else UpdatePositionArrowStates();
    UpdateTvAdjustApply();
    InvalidateRect(sampleButton, nullptr, TRUE);
}
void TvAdjustDialog::OnSizeArrow(int id) {
    TvAdjustState::Arrows& s = current.size;
    DWORD h = s.horizontalValue, v = s.verticalValue;
    switch (id) {
        case IDC_SIZE_UP:
        case IDC_SIZE_DOWN:
            v = id == IDC_SIZE_UP ? v + 1 : v - 1;
            // A request carries both values although one press changes only one of them.
            if (!TvAdjustClient.SetTvSize(deviceBit, h, v)) return;
            // What the driver holds afterwards is what the sample shows.
            s.verticalValue = v;
            // Both values are read back, so a change of the width that came with the new height is
            // picked up as well. If the read fails, the requested height stands.
            if (TvAdjustClient.GetTvSize(deviceBit, &h, &v)) s.horizontalValue = h, s.verticalValue = v;
            break;
        case IDC_SIZE_LEFT:
        case IDC_SIZE_RIGHT:
            h = id == IDC_SIZE_LEFT ? h - 1 : h + 1;
            if (!TvAdjustClient.SetTvSize(deviceBit, h, v)) return;
            // Taken over as requested; only the vertical steps and the reset read the size back.
            s.horizontalValue = h;
            break;
        case IDC_SIZE_CENTER:
            if (!TvAdjustClient.ResetTvSize(deviceBit)) {
                MessageBoxW(nullptr, u"Fail to Set Size", u"msg", MB_OK);
                return;
            }
            // A reset names no target, so the new size is known only from this read; when it
            // fails, the old values stay.
            if (TvAdjustClient.GetTvSize(deviceBit, &h, &v)) s.horizontalValue = h, s.verticalValue = v;
            break;
        default:
            return;
    }
    AfterArrow(true);
}

// All five buttons work out a target first and share one request, so there is a single place where
// the state is updated.
void TvAdjustDialog::OnPositionArrow(int id) {
    TvAdjustState::Arrows& p = current.position;
    DWORD h = p.horizontalValue, v = p.verticalValue;
    switch (id) {
        case IDC_POSITION_UP: v -= 1; break;
        case IDC_POSITION_DOWN: v += 1; break;
        case IDC_POSITION_LEFT: h -= 1; break;
        case IDC_POSITION_RIGHT: h += 1; break;
        // Half of the maximum, rounded down: a highest step of 9 centres at 4.
        case IDC_POSITION_CENTER: h = p.horizontalMax >> 1, v = p.verticalMax >> 1; break;
        default: return;
    }
    if (!TvAdjustClient.SetTvPosition(deviceBit, h, v)) return;
    p.horizontalValue = h, p.verticalValue = v;
    AfterArrow(false);
}
