// Queries a tuning tool makes: the first monitor's EDID, the rows of the mode
// table and of the panel table, the chip's name.
#include <initializer_list>

#include "driver/core/chip_table.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape.h"
#include "driver/core/escape_handlers.h"
#include "driver/core/escape_services.h"
#include "driver/core/i2c.h"
#include "driver/display/crt.h"
#include "driver/display/display_lock.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"

namespace {

constexpr ULONG REQUEST_WORDS = 4;
constexpr ULONG MODE_TABLE_ANSWER_WORDS = 5;
constexpr ULONG ROW_ANSWER_WORDS = 6;
// What ModeTableEscape answers for an index past the table: the rows a
// caller may choose from.
constexpr DWORD LCD_MODE_CHOICES = 32;
constexpr DWORD LCD_BITS = InstanceBit(LCD_BIT, 0) | InstanceBit(LCD_BIT, 1);

void PutWords(EscapeBuffer& out, std::initializer_list<DWORD> words) {
    ULONG i = 0;
    for (DWORD word : words) out.PutWord(i++, word);
}

}  // namespace

int HandleReadEdid(EscapeBuffer& out) {
    if (!out.Holds(EDID_ESCAPE_BYTES)) return RefuseEscape();
    // The records may be rebuilt by a detection on another thread; the bus
    // stays ours for the whole read so the bytes come from one EEPROM.
    DisplayEngineLock engineLock;
    if (CrtDeviceCount == 0) return -1;
    const BYTE port = CrtDevices[0].i2cPort;
    I2CBusLock busLock;
    const BYTE address = FindEdidAddress(port);
    if (address == 0) return -1;
    for (DWORD i = 0; i < EDID_ESCAPE_BYTES; ++i)
        out.PutByte(i, I2CReadByte(port, address, static_cast<BYTE>(EDID_ESCAPE_FIRST_BYTE + i)));
    return 1;
}

int HandleModeTableQuery(EscapeBuffer& out) {
    if (!out.HoldsWords(1)) return RefuseEscape();
    const DWORD index = out.Word(0);
    if (index < MODE_TIMING_ROWS) {
        if (!out.HoldsWords(MODE_TABLE_ANSWER_WORDS)) return RefuseEscape();
        const ModeTimingRow& row = ModeTimingTable[index];
        PutWords(out, {index, row.width, row.height, row.bpp, row.refresh});
        return 1;
    }
    DWORD choices = CUSTOM_MODE_ROW;
    if (ActiveDevices & LCD_BITS)
        choices = LCD_MODE_CHOICES;
    else if (SetModeByEDID == 2)
        choices = MODE_TIMING_ROWS;
    out.PutWord(0, choices);
    return 1;
}

int HandleModeInfoQuery(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(REQUEST_WORDS)) return RefuseEscape();
    const DWORD index = in.Word(0);
    if (index >= MODE_TIMING_ROWS) {
        if (!out.HoldsWords(1)) return RefuseEscape();
        out.PutWord(0, 0);
        return 1;
    }
    if (!out.HoldsWords(ROW_ANSWER_WORDS)) return RefuseEscape();
    const ModeTimingRow& row = ModeTimingTable[index];
    PutWords(out, {1, row.height, row.width, row.bpp, row.refresh, index});
    return 1;
}

int HandlePanelInfoQuery(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(REQUEST_WORDS)) return RefuseEscape();
    const DWORD index = in.Word(0);
    const PanelTableRow* row = FindPanelTableRow(index);
    if (!row) {
        if (!out.HoldsWords(1)) return RefuseEscape();
        out.PutWord(0, 0);
        return 1;
    }
    if (!out.HoldsWords(ROW_ANSWER_WORDS)) return RefuseEscape();
    PutWords(out, {1, row->height, row->width, (row->flags & 0x10) ? 1u : 0u, row->flags & 1, index});
    return 1;
}

DWORD ChipNameFromId(DWORD id, WCHAR* out, DWORD outChars) {
    if (!out || outChars == 0) return 0;
    out[0] = 0;
    for (const ChipTableRow& row : ChipTable) {
        if (row.id != id) continue;
        DWORD i = 0;
        for (; i + 1 < outChars && i < CHIP_NAME_CHARS && row.name[i]; ++i) out[i] = row.name[i];
        out[i] = 0;
        return 1;
    }
    return 0;
}
