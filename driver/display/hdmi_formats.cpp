// The fixed CEA formats an HDMI output runs.
#include "driver/display/hdmi.h"

#include "driver/display/mode_table.h"

namespace {

// Active width does double duty as the start of blanking, so it goes into both the total word and
// the blank word. Each row keeps active plus blank equal to total, as in 1920 + 280 = 2200.
constexpr HdmiFormat Format(DWORD id, DWORD clockHz, DWORD hTotal, DWORD hActive, DWORD hBlankWidth, DWORD hSyncStart,
                            DWORD hSyncWidth, DWORD vTotal, DWORD vActive, DWORD vBlankWidth, DWORD vSyncStart,
                            DWORD vSyncWidth, DWORD flags) {
    return {id,
            clockHz,
            PackTiming(hTotal, hActive),
            PackTiming(hActive, hBlankWidth),
            PackTiming(hSyncStart, hSyncWidth),
            PackTiming(vTotal, vActive),
            PackTiming(vActive, vBlankWidth),
            PackTiming(vSyncStart, vSyncWidth),
            flags};
}

}  // namespace

// Rows 1 and 7, and rows 5 and 8, have equal timings; only the id tells them apart, and the AVI
// InfoFrame picks its VIC and 4:3 or 16:9 aspect from it.
const HdmiFormat HdmiFormatTable[HDMI_FORMAT_COUNT] = {
    Format(0, 25175000, 800, 640, 160, 656, 96, 525, 480, 45, 490, 2, 0xC0),
    Format(1, 27027000, 858, 720, 138, 736, 62, 525, 480, 45, 489, 6, 0xC0),
    Format(2, 74481000, 1650, 1280, 370, 1390, 40, 750, 720, 30, 725, 5, 0x00),
    Format(3, 148500000, 2200, 1920, 280, 2008, 44, 1125, 1080, 45, 1084, 5, 0x00),
    Format(4, 74250000, 1980, 1280, 700, 1720, 40, 750, 720, 30, 725, 5, 0x00),
    Format(5, 27000000, 864, 720, 144, 732, 64, 625, 576, 49, 581, 5, 0xC0),
    Format(6, 74250000, 2200, 1920, 280, 2008, 44, 562, 540, 22, 542, 5, 0x00),  // per field
    Format(7, 27027000, 858, 720, 138, 736, 62, 525, 480, 45, 489, 6, 0xC0),
    Format(8, 27000000, 864, 720, 144, 732, 64, 625, 576, 49, 581, 5, 0xC0),
};

const HdmiFormat& HdmiFormatRow(DWORD id) {
    for (const HdmiFormat& row : HdmiFormatTable)
        if (row.id == id) return row;
    // Callers use the result unchecked: an unknown id still gives audio a non-zero clock, and the
    // AVI InfoFrame, built from the returned row's id, describes format 0 too.
    return HdmiFormatTable[0];
}
