// UtilityEscape requests on the chip and on the set of outputs: what the
// utility's Info, Display and Rotate pages ask and change.
#include "driver/core/hw_globals.h"
#include "driver/display/output_manager.h"
#include "driver/display/rotation_settings.h"
#include "driver/display/utility_escape.h"
#include "driver/display/utility_requests.h"
#include "platform/ddk.h"

namespace {

// The PCI reset control register: bit 1 asks for a hard reset, bit 2 starts it.
constexpr WORD RESET_CONTROL_PORT = 0xCF9;
constexpr UCHAR RESET_HARD_START = 0x06;

// The index counts WORDs while Put takes a byte offset, hence the multiplication.
void PutHalf(EscapeBuffer& out, ULONG index, WORD value) {
    out.Put(index * sizeof(WORD), &value, sizeof value);
}

}  // namespace

int GetProtocolVersion(const DWORD*, EscapeBuffer& out) {
    PutHalf(out, 0, UTILITY_PROTOCOL_VERSION);
    return 1;
}

int GetChipIdAnswer(const DWORD*, EscapeBuffer& out) {
    // The answer is a WORD, so only the low 16 bits of ChipId are sent.
    PutHalf(out, 0, static_cast<WORD>(ChipId));
    return 1;
}

int GetVideoMemorySize(const DWORD*, EscapeBuffer& out) {
    // The shift turns bytes into whole megabytes: 0x10000000 becomes 256.
    out.PutWord(0, VideoMemorySize >> 20);
    return 1;
}

int GetDriverVersion(const DWORD*, EscapeBuffer& out) {
    out.Put(0, DRIVER_VERSION_TEXT, sizeof DRIVER_VERSION_TEXT);
    return 1;
}

int GetPresentDevicesAnswer(const DWORD*, EscapeBuffer& out) {
    out.PutWord(0, PresentDevices());
    return 1;
}

int GetConnectedDevices(const DWORD*, EscapeBuffer& out) {
    out.PutWord(0, ConnectedDevices);
    return 1;
}

int DetectSupportedDevices(const DWORD*, EscapeBuffer& out) {
    // Runs the detection again, whereas GetConnectedDevices answers the stored ConnectedDevices.
    out.PutWord(0, RedetectOutputs());
    return 1;
}

int GetActiveDevices(const DWORD*, EscapeBuffer& out) {
    out.PutWord(0, ActiveDevices);
    return 1;
}

int SetActiveDevices(const DWORD* in, EscapeBuffer&) {
    // in[1] is the whole new active set here, not a single device.
    SwitchActiveDevices(in[1]);
    return 1;
}

int RestartMachine(const DWORD*, EscapeBuffer&) {
    PUCHAR port = reinterpret_cast<PUCHAR>(static_cast<ULONG_PTR>(RESET_CONTROL_PORT));
    // The port is read first so that its other bits keep their values while both reset bits are
    // set in one write.
    WRITE_PORT_UCHAR(port, READ_PORT_UCHAR(port) | RESET_HARD_START);
    return 1;
}

int GetRotationAnswer(const DWORD*, EscapeBuffer& out) {
    DWORD rotation[2];
    GetRotation(rotation);
    out.PutWord(0, rotation[0]);
    out.PutWord(1, rotation[1]);
    return 1;
}

int SetRotationAnswer(const DWORD* in, EscapeBuffer&) {
    // The rotation is the third word; the device word before it must be present but is ignored. A
    // refused rotation answers -1.
    return SetRotation(in[2]) ? 1 : -1;
}
