/*
 * Builds a simulated board with an empty registry, writes the driver's device key and takes the
 * driver through activation, opening and unloading. Construction attaches the controller first,
 * because WriteDeviceKey and Install both look at hda_. Load comes before Open, and IoControl
 * needs the handle from Open. The destructor calls Unload, so a test may unload early or leave it
 * out.
 */
#include "audio/tests/driver_rig.h"

#include "platform/devmgr/audio_api.h"
#include "platform/devmgr/devmgr.h"
#include "platform/ddk.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/threads.h"

DriverRig::DriverRig() : board_(std::make_unique<sim::Board>(sim::BoardConfig{.displayPresent = false})) {
    // The driver's settling waits pass on the board's clock, not in real time.
    platform::SetBoardTimeMode(true);
    // Every rig starts from an empty registry, so a test writes its own values after constructing
    // the rig and before Load.
    platform::ResetRegistry();
}

DriverRig::DriverRig(unsigned model) : DriverRig(std::optional(sim::hda::ModelFixture(model))) {}

DriverRig::DriverRig(std::optional<sim::hda::CodecModel> codec) : DriverRig() {
    hda_ = &board_->Attach<sim::hda::HdaController>(*board_, sim::hda::ControllerConfig{});
    if (codec) hda_->Codecs().Plug(0, std::move(*codec));
    WriteDeviceKey();
    Install();
}

std::unique_ptr<DriverRig> DriverRig::WithoutController() {
    // The default constructor is private, which std::make_unique could not call.
    std::unique_ptr<DriverRig> rig(new DriverRig());
    rig->WriteDeviceKey();
    rig->Install();
    return rig;
}

DriverRig::~DriverRig() { Unload(); }

void DriverRig::Install() {
    board_->Install();
    // The kernel's own view of the register window (what the installable
    // handler reads) lives as long as the kernel: made before counting, so
    // that only the driver's mappings count.
    if (hda_) {
        PHYSICAL_ADDRESS window = {};
        window.QuadPart = hda_->WindowBase();
        ULONG space = 0;
        PVOID kernelView = nullptr;
        BusTransBusAddrToStatic(nullptr, PCIBus, 0, window, 0x4000, &space, &kernelView);
    }
    // The baselines for MappingsLeft and HandlesLeft, taken while the driver is not yet loaded.
    mappingsBefore_ = platform::ReservationsOf(GetProcessId(GetCurrentProcess()));
    handlesBefore_ = platform::OpenHandleCount();
}

size_t DriverRig::MappingsLeft() const {
    // The difference is unsigned: a count below the baseline wraps to a huge number, so a test
    // that expects 0 fails on that as well.
    return platform::ReservationsOf(GetProcessId(GetCurrentProcess())) - mappingsBefore_;
}

size_t DriverRig::HandlesLeft() const { return platform::OpenHandleCount() - handlesBefore_; }

void DriverRig::WriteDeviceKey() {
    platform::SetRegistryString(kSonoriaDeviceKey, u"Dll", u"Sonoria.dll");
    platform::SetRegistryString(kSonoriaDeviceKey, u"Prefix", u"WAV");
    // Without a controller to ask, 11 fills the entry, so that the key has the same values on
    // either board.
    const BYTE irq = hda_ ? hda_->Config().irq : 11;
    platform::SetRegistryDword(kSonoriaDeviceKey, u"Irq", irq);
    platform::SetRegistryDword(kSonoriaDeviceKey, u"SysIntr", SYSINTR_FIRMWARE + irq);
    platform::SetRegistryString(kSonoriaDeviceKey, u"IsrDll", platform::kGenericIsrDll);
    platform::SetRegistryString(kSonoriaDeviceKey, u"IsrHandler", platform::kGenericIsrHandler);
    // The maker's codecs do not start without their record source.
    for (const char16_t* name : {u"RecordSelect", u"AU30_RecordSelect", u"AU31_RecordSelect", u"AU40_RecordSelect",
                                 u"AU12_RecordSelect"})
        platform::SetRegistryDword(kSonoriaDeviceKey, name, 0);
}

bool DriverRig::Load() {
    device_ = ActivateDeviceEx(kSonoriaDeviceKey, nullptr, 0, nullptr);
    return device_ != nullptr;
}

bool DriverRig::Open() {
    if (!device_) return false;
    // Kept even when UseAudioDevice then fails, so that Unload still closes the handle.
    open_ = platform::devmgr::OpenDevice(device_, 0, 0);
    return open_ && platform::devmgr::UseAudioDevice(device_);
}

// Goes backwards through Open and Load: the device leaves use, its handle is closed, then the
// driver is deactivated. Each handle is nulled, which makes a second call harmless.
void DriverRig::Unload() {
    if (open_) {
        platform::devmgr::UseAudioDevice(nullptr);
        platform::devmgr::CloseDevice(open_);
        open_ = nullptr;
    }
    if (device_) {
        DeactivateDevice(device_);
        device_ = nullptr;
    }
}

// Valid only between a successful Load and Unload. The device manager holds the context as a plain
// number, hence the cast.
CDriverContext& DriverRig::Context() const {
    return *reinterpret_cast<CDriverContext*>(platform::devmgr::DeviceContext(device_));
}

// Passes null pointers and sizes on unchanged, so that the tests reach the driver's own checks.
BOOL DriverRig::IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* bytesReturned) {
    return platform::devmgr::DeviceIoControl(open_, code, in, inSize, out, outSize, bytesReturned);
}
