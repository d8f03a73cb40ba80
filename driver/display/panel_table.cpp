// The panels a board may carry and the delays of their power sequence.
#include "driver/display/lcd.h"

const PanelTableRow PanelTable[PANEL_TABLE_ROWS] = {
    {7, 640, 480, 0x01, 0, 0},       {11, 800, 600, 0x01, 0, 3},      {21, 1024, 768, 0x01, 0, 6},
    {28, 1280, 768, 0x01, 0, 13},    {31, 1280, 1024, 0x11, 0, 10},   {35, 1400, 1050, 0x11, 0, 92},
    {40, 1600, 1200, 0x11, 0, 73},   {29, 1280, 800, 0x01, 0, 170},   {10, 800, 480, 0x01, 0, 22},
    {21, 1024, 768, 0x11, 0, 6},     {21, 1024, 768, 0x00, 0, 6},     {21, 1024, 768, 0x10, 0, 6},
    {28, 1280, 768, 0x00, 0, 13},    {31, 1280, 1024, 0x10, 0, 10},   {35, 1400, 1050, 0x10, 0, 92},
    {40, 1600, 1200, 0x10, 0, 73},   {32, 1360, 768, 0x00, 0, 89},    {33, 1368, 768, 0x00, 0, 98},
    {5, 640, 240, 0x01, 0, 200},     {36, 1440, 900, 0x11, 0, 116},   {36, 1440, 900, 0x10, 0, 116},
    {19, 1024, 600, 0x01, 0, 152},
};

const DWORD PanelDelaySets[PANEL_DELAY_SETS][4] = {{500, 50, 0, 510}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// The registry names the row: an index past the table is no panel.
const PanelTableRow* FindPanelTableRow(DWORD index) {
    return index < PANEL_TABLE_ROWS ? &PanelTable[index] : nullptr;
}

const DWORD* FindPanelDelaySet(const PanelTableRow& row) {
    return row.delaySet < PANEL_DELAY_SETS ? PanelDelaySets[row.delaySet] : nullptr;
}
