// The device escapes of the display driver: the codes that ExtEscape on a
// "DISPLAY" device context carries to Tamber::DeviceEscape, and the records
// the core's own escapes exchange. Callers in other processes (the control
// utility, video players, the Direct3D Mobile driver) use the same names.
//
// Every buffer is a list of little-endian DWORDs unless said. A handler reads
// and writes only inside the sizes the escape names: a missing or short
// buffer, an out-of-range register, port or index is refused with -1 and last
// error 87 (ERROR_INVALID_PARAMETER) before anything is touched.
#pragma once

#include "platform/gpe/ddi.h"  // QUERYESCSUPPORT
#include "platform/types.h"

enum : ULONG {
    SETPOWERMANAGEMENT = 0x1803,
    GETPOWERMANAGEMENT = 0x1804,
    IOCTL_POWER_CAPABILITIES = 0x321000,
    IOCTL_POWER_GET = 0x321004,
    IOCTL_POWER_SET = 0x321008,
    IOCTL_POWER_QUERY = 0x32100C,
    DxvaEscape = 0x41565844,  // "DXVA"
    OverlayColorEscape = 0x7FF02884,
    UtilityEscape = 0x7FF03000,
    GammaEscape = 0x7FF03002,
    PlaneControlEscape = 0x7FF04001,
    ReadEdidEscape = 0x7FF04101,
    ModeTableEscape = 0x7FF04102,
    SetDisplayModeEscape = 0x7FF04103,
    I2CAccessEscape = 0x7FF04104,
    SkewPatchEscape = 0x7FF04107,
    RegisterAccessEscape = 0x7FF04108,
    CaptureDecoderEscape = 0x7FF04109,
    CaptureEscape = 0x7FF041A0,
    VideoDecodeEscape = 0x7FF041AD,
    ModeInfoEscape = 0x7FF04600,
    PanelInfoEscape = 0x7FF04601,
    OverlayChainEscape = 0x7FF05001,
    SelectVideoPortEscape = 0x7FF06001,
    CreateD3DMProxyEscape = 0x7FF06002,
};

// RegisterAccessEscape input {sub-function, a, b, c}.
enum : DWORD {
    REGISTER_ACCESS_QUERY = 0,       // out[0] |= 0x3F
    REGISTER_ACCESS_READ_CR = 1,     // out byte = register a (CR below 0x100, SR from 0x100)
    REGISTER_ACCESS_WRITE_CR = 2,    // register a = low byte of b
    REGISTER_ACCESS_READ_SR = 3,     // out byte = SRa
    REGISTER_ACCESS_WRITE_SR = 4,    // SRa = low byte of b
    REGISTER_ACCESS_READ_MMIO = 5,   // out[0] = window word at offset a
    REGISTER_ACCESS_WRITE_MMIO = 6,  // window word at offset a = b
    REGISTER_ACCESS_READ_I2C31 = 7,  // out byte = I2C port 0x31, address a, register b
    REGISTER_ACCESS_WRITE_I2C31 = 8, // ... = low byte of c
    REGISTER_ACCESS_READ_I2C2C = 9,
    REGISTER_ACCESS_WRITE_I2C2C = 10,
    REGISTER_ACCESS_ZERO = 11,       // out byte = 0
    REGISTER_ACCESS_SWITCH = 12,     // outputs (b << 8) + low byte of c, ActiveDevices for 0
};
// Register numbers of RegisterAccessEscape reach CR00-CRFF and SR00-SRFF;
// window offsets name an aligned word inside the 8 MB window.
constexpr DWORD REGISTER_NUMBER_LIMIT = 0x200;
constexpr DWORD REGISTER_WINDOW_LAST_WORD = 0x7FFFFC;

// I2CAccessEscape input {op, address, register, value}.
enum : DWORD { I2C_ACCESS_READ = 1, I2C_ACCESS_WRITE = 2 };

// CaptureDecoderEscape input: DWORD 0 the sub-function, byte 4 the value,
// byte 5 the I2C port, DWORD 2 the address, DWORD 3 the register.
enum : DWORD {
    CAPTURE_DECODER_PATH0 = 1,  // out[0] = the decoder address of capture path 0
    CAPTURE_DECODER_PATH1 = 2,
    CAPTURE_DECODER_WRITE = 3,
    CAPTURE_DECODER_READ = 4,   // out byte = the register
};
// The decoder address each capture path was last told (0 until asked).
extern DWORD CaptureDecoderAddress[2];

// EDID bytes 35-125 (established and standard timings, the four descriptors)
// as ReadEdidEscape answers them.
constexpr DWORD EDID_ESCAPE_FIRST_BYTE = 35;
constexpr DWORD EDID_ESCAPE_BYTES = 91;

// PlaneControlEscape: seven input DWORDs, the kind in the last.
enum : DWORD {
    PLANE_CONTROL_SETUP_MASK = 1,
    PLANE_CONTROL_KEY_MODE = 2,
    PLANE_CONTROL_CLEAR_MASK = 3,
};
constexpr DWORD PLANE_CONTROL_INPUT_WORDS = 7;  // {left, top, right, bottom, key colour, key mode, kind}
// The output record, kept by the caller between the calls. The mask address
// is the mask's bits mapped into the caller's process (pointer-sized); the
// token only tells the driver's own mask apart, the driver keeps the surface.
struct PlaneControlRecord {
    DWORD supported;
    PVOID maskBits;
    DWORD_PTR maskToken;
};

// SETPOWERMANAGEMENT input and GETPOWERMANAGEMENT output.
struct PowerManagementRecord {
    DWORD Length;       // 12
    DWORD DPMSVersion;
    DWORD PowerState;   // 1 on, 4 off
};
static_assert(sizeof(PowerManagementRecord) == 12);
// The device power states of the IOCTL_POWER escapes: D0 (full on) to D4 (off).
enum : DWORD { POWER_D0 = 0, POWER_D1 = 1, POWER_D2 = 2, POWER_D3 = 3, POWER_D4 = 4 };
constexpr DWORD POWER_CAPABILITIES_BYTES = 48;
constexpr BYTE POWER_CAPABILITIES_D0_D4 = 0x11;

// The wide name of a chip (ChipTable) into out; 1, or 0 with the empty name
// for an id the table does not have.
DWORD ChipNameFromId(DWORD id, WCHAR* out, DWORD outChars);
