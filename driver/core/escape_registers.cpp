// Register, I2C and capture-decoder access for tuning tools and capture
// programs. Any caller may read and write chip registers through these by
// design; what is refused is a request that would reach something other than
// what it names: a register number past SRFF, a window offset outside the
// 8 MB window or not word-aligned, an I2C port that is no I2C port, an
// address, register or value wider than the byte it is sent as.
#include <algorithm>
#include <iterator>

#include "driver/core/escape.h"
#include "driver/core/escape_handlers.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/i2c_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "platform/ddk.h"

// Decodes four-word requests into register, I2C and capture-decoder accesses. Word 0 picks the
// operation and the other words are its operands, whose meaning changes with the operation. Reads
// test the size of the output before they touch the hardware, so a refused request causes no
// access; the small helpers then write the answer. The array keeps, for each capture path, the
// decoder address last worked out by HandleCaptureDecoder.
DWORD CaptureDecoderAddress[2];

namespace {

// All 16 bytes are required even for operations that use fewer operands, so the handlers can load
// every word before the switch.
constexpr ULONG REQUEST_WORDS = 4;
constexpr BYTE REGISTER_PORT_A = i2c_regs::PORT_31;  // sub-functions 7 and 8
constexpr BYTE REGISTER_PORT_B = i2c_regs::PORT_2C;  // sub-functions 9 and 10

// Run before an operand is narrowed to BYTE: 0x1A0 would otherwise become 0xA0 and name a
// different address.
bool IsByte(DWORD value) {
    return value <= 0xFF;
}

bool IsI2CPort(DWORD port) {
    return std::find(std::begin(i2c_regs::PORTS), std::end(i2c_regs::PORTS), port) != std::end(i2c_regs::PORTS);
}

// The limit is inclusive because it is the offset of the last whole word. Offset 6 fails on
// alignment, as 6 & 3 is 2.
bool IsWindowWord(DWORD offset) {
    return offset <= REGISTER_WINDOW_LAST_WORD && (offset & 3) == 0;
}

// Does no checking of its own; callers test the offset with IsWindowWord first. The volatile type
// keeps the compiler from dropping or merging accesses.
volatile ULONG* WindowWord(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

// One byte answer; refused when the output cannot hold it.
int AnswerByte(EscapeBuffer& out, BYTE value) {
    if (!out.Holds(1)) return RefuseEscape();
    out.PutByte(0, value);
    return 1;
}

// A byte passed in is zero-extended, so 0xA0 is answered as 0x000000A0 and all four output bytes
// are written.
int AnswerWord(EscapeBuffer& out, DWORD value) {
    if (!out.HoldsWords(1)) return RefuseEscape();
    out.PutWord(0, value);
    return 1;
}

int ReadI2C(EscapeBuffer& out, BYTE port, DWORD address, DWORD reg) {
    // The output is tested here as well as in AnswerByte, because the bus read is an argument of
    // that call and would run before its check.
    if (!IsByte(address) || !IsByte(reg) || !out.Holds(1)) return RefuseEscape();
    return AnswerByte(out, I2CReadByte(port, static_cast<BYTE>(address), static_cast<BYTE>(reg)));
}

int WriteI2C(BYTE port, DWORD address, DWORD reg, BYTE value) {
    if (!IsByte(address) || !IsByte(reg)) return RefuseEscape();
    I2CWriteByte(port, static_cast<BYTE>(address), static_cast<BYTE>(reg), value);
    return 1;
}

}  // namespace

int HandleRegisterAccess(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(REQUEST_WORDS)) return RefuseEscape();
    const DWORD a = in.Word(1);
    const DWORD b = in.Word(2);
    const DWORD c = in.Word(3);
    switch (in.Word(0)) {
        case REGISTER_ACCESS_QUERY:
            if (!out.HoldsWords(1)) return RefuseEscape();
            // The output word is also an input: the answer is the caller's own value with the low
            // six bits set, so 0x100 comes back as 0x13F.
            return AnswerWord(out, out.Word(0) | 0x3F);
        case REGISTER_ACCESS_READ_CR:
            // Here the operand is a full register number passed on as a WORD, hence the wider
            // limit; the SR cases take a byte index that vga::SR turns into such a number.
            if (a >= REGISTER_NUMBER_LIMIT || !out.Holds(1)) return RefuseEscape();
            return AnswerByte(out, ReadReg(static_cast<WORD>(a)));
        case REGISTER_ACCESS_WRITE_CR:
            if (a >= REGISTER_NUMBER_LIMIT) return RefuseEscape();
            WriteReg(static_cast<WORD>(a), static_cast<BYTE>(b));
            return 1;
        case REGISTER_ACCESS_READ_SR:
            if (!IsByte(a) || !out.Holds(1)) return RefuseEscape();
            return AnswerByte(out, ReadReg(vga::SR(static_cast<BYTE>(a))));
        case REGISTER_ACCESS_WRITE_SR:
            if (!IsByte(a)) return RefuseEscape();
            WriteReg(vga::SR(static_cast<BYTE>(a)), static_cast<BYTE>(b));
            return 1;
        case REGISTER_ACCESS_READ_MMIO:
            if (!IsWindowWord(a) || !out.HoldsWords(1)) return RefuseEscape();
            return AnswerWord(out, READ_REGISTER_ULONG(WindowWord(a)));
        case REGISTER_ACCESS_WRITE_MMIO:
            if (!IsWindowWord(a)) return RefuseEscape();
            WRITE_REGISTER_ULONG(WindowWord(a), b);
            return 1;
        case REGISTER_ACCESS_READ_I2C31:
            return ReadI2C(out, REGISTER_PORT_A, a, b);
        case REGISTER_ACCESS_WRITE_I2C31:
            return WriteI2C(REGISTER_PORT_A, a, b, static_cast<BYTE>(c));
        case REGISTER_ACCESS_READ_I2C2C:
            return ReadI2C(out, REGISTER_PORT_B, a, b);
        case REGISTER_ACCESS_WRITE_I2C2C:
            return WriteI2C(REGISTER_PORT_B, a, b, static_cast<BYTE>(c));
        case REGISTER_ACCESS_ZERO:
            return AnswerByte(out, 0);
        case REGISTER_ACCESS_SWITCH: {
            // The second operand supplies bits 8 and up, the third only the low byte: 0x1 and
            // 0x302 give 0x102.
            const DWORD mask = (b << 8) + (c & 0xFF);
            // A zero mask applies the current outputs again instead of selecting none.
            SetActiveOutputDevices(mask ? mask : ActiveDevices);
            ApplyTVSettings();
            return 1;
        }
        default:
            return 1;
    }
}

int HandleI2CAccess(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(REQUEST_WORDS)) return RefuseEscape();
    const DWORD address = in.Word(1);
    const DWORD reg = in.Word(2);
    const DWORD value = in.Word(3);
    switch (in.Word(0)) {
        case I2C_ACCESS_READ:
            // The answer is a whole word, not the single byte ReadI2C would write, so the four
            // output bytes are tested here before the bus is read.
            if (!IsByte(address) || !IsByte(reg) || !out.HoldsWords(1)) return RefuseEscape();
            return AnswerWord(out, I2CReadByte(REGISTER_PORT_A, static_cast<BYTE>(address), static_cast<BYTE>(reg)));
        case I2C_ACCESS_WRITE:
            // Only the value is tested here, before its cast; WriteI2C tests the address and the
            // register.
            if (!IsByte(value)) return RefuseEscape();
            return WriteI2C(REGISTER_PORT_A, address, reg, static_cast<BYTE>(value));
        default:
            return -1;
    }
}

int HandleCaptureDecoder(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(REQUEST_WORDS)) return RefuseEscape();
    // Word 1 is packed: its first byte is the value and its second the port. Bytes 0x12, 0x34 mean
    // value 0x12 on port 0x34.
    const BYTE value = in.Byte(4);
    const BYTE port = in.Byte(5);
    const DWORD address = in.Word(2);
    const DWORD reg = in.Word(3);
    switch (in.Word(0)) {
        case CAPTURE_DECODER_PATH0:
        case CAPTURE_DECODER_PATH1: {
            if (!out.HoldsWords(1)) return RefuseEscape();
            // Each path has two decoder variants a board may carry; the
            // capture chain's flag tells which one this board has.
            const DWORD path = in.Word(0) - CAPTURE_DECODER_PATH0;
            const DWORD base = path == 0 ? 0xB0 : 0xD0;
            // Path 0 gives 0xB0 or 0xC0, path 1 gives 0xD0 or 0xE0; the higher one goes with a
            // non-zero flag.
            CaptureDecoderAddress[path] = QueryCaptureDecoderFlag(path) ? base + 0x10 : base;
            return AnswerWord(out, CaptureDecoderAddress[path]);
        }
        case CAPTURE_DECODER_WRITE:
            // The port comes from the caller here, unlike the fixed ports of the other handlers,
            // and WriteI2C does not check it.
            if (!IsI2CPort(port)) return RefuseEscape();
            return WriteI2C(port, address, reg, value);
        case CAPTURE_DECODER_READ:
            if (!IsI2CPort(port)) return RefuseEscape();
            return ReadI2C(out, port, address, reg);
        default:
            return 1;
    }
}
