/*
 * Puts the 3D engine into a fixed starting state by writing constant words through two ports: one
 * write picks a parameter space, and the words after it go one by one to a single data port. Which
 * space a data word lands in depends on the last pick, so the order of the writes matters and two
 * resets must not interleave on one register window. The RK50, RK60 and RK80 sequences run the
 * shared one first and then add a table of their own; the RK20 sequence stands alone.
 */
#include "driver/3dutils/engine3d_setup.h"

#include <span>

#include "driver/3dutils/regs/engine3d_regs.h"
#include "platform/ddk.h"

namespace {

using engine3d::SubRegisterWord;

// `registers` is a byte pointer, so `offset` counts bytes, not DWORDs; the cast comes after the
// addition.
void Write(PUCHAR registers, DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + offset), value);
}

void Select(PUCHAR registers, DWORD space) { Write(registers, engine3d::SPACE_SELECT, space); }
void Data(PUCHAR registers, DWORD word) { Write(registers, engine3d::DATA_PORT, word); }

// Registers first .. first + count - 1 of the selected space := 0.
void ZeroRegisters(PUCHAR registers, DWORD first, DWORD count) {
    for (DWORD r = first; r < first + count; ++r) Data(registers, SubRegisterWord(r, 0));
}

// `count` plain entries of 0.
void ZeroEntries(PUCHAR registers, DWORD count) {
    // These words carry no register number, unlike those of ZeroRegisters, so only their position
    // in the run tells the entries apart.
    for (DWORD i = 0; i < count; ++i) Data(registers, 0);
}

void Words(PUCHAR registers, std::span<const DWORD> words) {
    for (DWORD w : words) Data(registers, w);
}

// Stage 3, for instance, is picked with 0x03020000.
constexpr DWORD TEXTURE_SPACE = 0x00020000;  // bits 24-31 number the texture stage
constexpr DWORD TEXTURE_STAGES = 15;
constexpr DWORD SETUP_SPACE = 0x00FE0000;

constexpr DWORD RegulatorReset[] = {0x00333004, 0x10000002, 0x60000000, 0x61000000,
                                    0x62000000, 0x63000000, 0x64000000};
constexpr DWORD OlderSetupFirst[] = {0x40008C0F, 0x44000000, 0x45080C04, 0x46800408,
                                     0x50000000, 0x51000000, 0x52000000, 0x53000000};
constexpr DWORD OlderSetupSecond[] = {0x08000001, 0x0A000183, 0x0B00019F, 0x0C00018B, 0x0D00019B, 0x0E000000,
                                      0x0F000000, 0x10000000, 0x11000000, 0x20000000, 0x00001004};

constexpr DWORD Space15Table[] = {0x41E03C05, 0x07714434, 0x11B36CA5, 0x2176E565, 0x377BD680};
// Each word holds one rising table entry three times (bits 0-9, 10-19, 20-29).
constexpr DWORD Space17Table[] = {
    0x40D0340D, 0x41A0681A, 0x42709C27, 0x0330CC33, 0x04711C47, 0x05715C57, 0x0711C471, 0x08721C87,
    0x0AA2A8AA, 0x0C731CC7, 0x0F63D8F6, 0x11C4711C, 0x13D4F53D, 0x15B56D5B, 0x1755D575, 0x18E6398E,
    0x1BA6E9BA, 0x1E1785E1, 0x20581605, 0x22689A26, 0x26198661, 0x296A5A96, 0x2C5B16C5, 0x2F1BC6F1,
    0x31AC6B1A, 0x340D0340, 0x364D9364, 0x386E1B86, 0x3A6E9BA6, 0x3C6F1BC6, 0x3E4F93E4};

constexpr DWORD TailRK50[] = {0x00001004, 0x0800004B, 0x0A000049, 0x0B0000FB, 0x0C000001, 0x0D0000CB,
                              0x0E000009, 0x10000000, 0x110000FF, 0x12000000, 0x130000DB, 0x14000000,
                              0x15000000, 0x16000000, 0x17000000, 0x18000000, 0x19000000, 0x20000000,
                              0x4000840F, 0x47000400, 0x44000000, 0x46000000};
constexpr DWORD TailRK60[] = {0x000E1804, 0x08000249, 0x0A0002C9, 0x0B0002FB, 0x0C000000, 0x0D0002CB,
                              0x0E000009, 0x10000049, 0x110002FF, 0x12000008, 0x130002DB, 0x14000000,
                              0x15000000, 0x16000000, 0x17000000, 0x18000000, 0x19000000, 0x20000000,
                              0x40008408, 0x44000000, 0x46000000, 0x47000404};
// The RK60 table with another first word and without the six words 0x14000000 to 0x19000000; the
// other words are the same, so a change to one table may be due in both.
constexpr DWORD TailRK80[] = {0x000E1004, 0x08000249, 0x0A0002C9, 0x0B0002FB, 0x0C000000, 0x0D0002CB,
                              0x0E000009, 0x10000049, 0x110002FF, 0x12000008, 0x130002DB, 0x20000000,
                              0x40008408, 0x44000000, 0x46000000, 0x47000404};

// Init3DEngine does not pick the setup space at all, so without this step nothing in a reset of
// RK50 or later would write it.
void Tail(PUCHAR registers, std::span<const DWORD> words) {
    Select(registers, SETUP_SPACE);
    Words(registers, words);
}

}  // namespace

void Init3DEngineRK20(PUCHAR registers) {
    Select(registers, 0x00010000);
    ZeroRegisters(registers, 0, 126);
    Select(registers, 0x00020000);
    ZeroRegisters(registers, 0, 149);
    // Written after the loop and before the next pick: it belongs to the same space, and the
    // zeroes cannot land on top of it.
    Data(registers, 0x82400000);
    Select(registers, 0x01020000);
    ZeroRegisters(registers, 0, 149);
    Data(registers, 0x82400000);
    Select(registers, 0xFE020000);
    ZeroRegisters(registers, 0, 4);
    Select(registers, 0x00030000);
    ZeroEntries(registers, 256);
    Select(registers, 0x00100000);
    Words(registers, RegulatorReset);
    Select(registers, SETUP_SPACE);
    Words(registers, OlderSetupFirst);
    Select(registers, SETUP_SPACE);
    Words(registers, OlderSetupSecond);
}

void Init3DEngine(PUCHAR registers) {
    Select(registers, 0x00010000);
    ZeroRegisters(registers, 0, 155);
    for (DWORD j = 0; j < TEXTURE_STAGES; ++j) {
        Select(registers, j << 24 | TEXTURE_SPACE);
        ZeroRegisters(registers, 0, 49);
    }
    // The first pass cleared registers 0 to 48 of each stage and this one clears 30 to 54: 30 to
    // 48 get their zero twice, 49 to 54 only here.
    for (DWORD j = 0; j < TEXTURE_STAGES; ++j) {
        Select(registers, j << 24 | TEXTURE_SPACE);
        ZeroRegisters(registers, 30, 25);
    }
    Select(registers, 0xFE020000);
    ZeroRegisters(registers, 0, 14);
    Select(registers, 0x15030000);
    Words(registers, Space15Table);
    Select(registers, 0x17030000);
    // The last word, 0x3E4F93E4, shows the layout: each of its three 10-bit fields is 0x3E4, or
    // 996.
    Words(registers, Space17Table);
    Select(registers, 0x00030000);
    ZeroEntries(registers, 16);
    Select(registers, 0x11030000);
    ZeroEntries(registers, 32);
    Select(registers, 0x14030000);
    ZeroEntries(registers, 8);
    Select(registers, 0x00040000);
    ZeroRegisters(registers, 0, 53);
}

void Init3DEngineRK50(PUCHAR registers) {
    Init3DEngine(registers);
    Tail(registers, TailRK50);
}

void Init3DEngineRK60(PUCHAR registers) {
    Init3DEngine(registers);
    Tail(registers, TailRK60);
}

void Init3DEngineRK80(PUCHAR registers) {
    Init3DEngine(registers);
    Tail(registers, TailRK80);
}
