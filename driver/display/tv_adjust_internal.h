// What the TV adjustments share: the record an adjustment acts on, the
// registry names by encoder, and the writes that the settings' re-application
// after an output switch repeats.
#pragma once

#include "driver/display/tv.h"
#include "platform/types.h"

// The TV record of the device's instance with its own bit, for the encoder
// kinds that have adjustments (2-6); null for kind 1, another output or an
// instance without a record.
struct AdjustableTv {
    TvDeviceInfo* record;
    DWORD bit;
};
bool FindAdjustableTv(DWORD dev, AdjustableTv* tv);

// One setting's registry names: external encoders and the TE10, the
// embedded encoder (null where it has none).
struct TvValueNames {
    LPCWSTR external;
    LPCWSTR embedded;
};
void SaveTvValue(const TvDeviceInfo& r, const TvValueNames& names, DWORD value);

// The user's centre of the position: 10 for the embedded encoder at an SD
// standard, else 5.
DWORD TvPositionCentre(const TvDeviceInfo& r);
// The user position {h, v} converted into register values and written (the
// record's stored position is not changed).
void WriteTvPosition(const AdjustableTv& tv, DWORD h, DWORD v);
// The embedded scaler at the record's SD or HD levels; a level that is unset
// first becomes the centre. False, with nothing changed, when a level would
// make a total of 0 or less.
bool WriteEmbeddedScaler(TvDeviceInfo& r, DWORD h, DWORD v);
// Kinds 3 and 4: the horizontal level into the encoder's scale registers.
void WriteHorizontalLevel(DWORD bit, DWORD level);
