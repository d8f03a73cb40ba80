// The outputs the Display page offers, one record each in a fixed order, and
// the table of the output sets that may be active together.
#pragma once

#include "platform/windowing/windowing.h"
#include "utility/escape/layouts.h"

constexpr int kDeviceRecordCount = 14;

// The records' fixed order.
enum DeviceRecordIndex : int {
    REC_CRT, REC_LCD, REC_TV, REC_HDTV, REC_DVI, REC_HDMI, REC_DP,
    REC_CRT2, REC_LCD2, REC_TV2, REC_HDTV2, REC_DVI2, REC_HDMI2, REC_DP2
};

struct DeviceRecord {
    WCHAR name[6];          // also the text of its picture button and checkbox
    DWORD pictureButtonId;  // record index + 1
    DWORD deviceBit;        // 0 where the protocol's layout lacks the device
    bool present;           // the hardware has it; only present devices get buttons
    bool connected;         // present and reported connected
    bool on;                // in the pending set
    bool usable;            // present and usable in the current display mode
    DWORD checkboxId;       // record index + 17
    bool checked;           // mirrors the checkbox
    bool selected;          // its settings window is the one shown
    HWND pictureButton;
    HWND checkbox;
};

constexpr DWORD kFirstPictureButtonId = 1;
constexpr DWORD kFirstCheckboxId = 17;

// Each record's name, its position in DeviceBits and the bit it takes.
const WCHAR* DeviceRecordName(int record);
DeviceIndex DeviceRecordBitIndex(int record);
// Names, ids and bits from DeviceBits; every flag and handle cleared.
void InitDeviceRecords(DeviceRecord records[kDeviceRecordCount]);

// The output sets that may be active together: each device alone, the pairs
// in record order less the seven that share a connector or an encoder, then
// two empty entries. An entry is the sum of its devices' bits.
constexpr int kLegalCombinationCount = 100;
extern DWORD LegalCombinationTable[kLegalCombinationCount];
void BuildLegalCombinations();
// On the chips whose embedded TV encoder shares the CRT's pipe, the CRT
// cannot be paired with the TV that encoder drives.
void PruneLegalCombinations();

// The pending set after the user clicks the checkbox of `bit`, which shows
// `checked` before the click: an added device takes the first entry that
// holds it and a device already pending; a removed one leaves the rest when
// the rest is an entry. The last device cannot be removed.
DWORD PickLegalCombination(DWORD pending, DWORD bit, bool checked);
