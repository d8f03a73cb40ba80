/*
 * Builds a simulated board and takes the real driver controller through start-up, streaming and
 * teardown on it for the controller tests. Functions are added first, because Init and SysIntr
 * both take their IRQ from the first one added. Init then writes the interrupt values, installs
 * the board, records how many mappings exist, and starts the controller from a registry key.
 * StartOutput and the accessors work on the controller that Init created, so Init has to come
 * before them.
 */
#include "audio/controller/tests/controller_rig.h"

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

sim::hda::CodecModel AnsweringCodec() {
    sim::hda::CodecModel model = sim::hda::IdentityCodec(0x11060397, 0x00100100, 1);
    // Parameters below 0x10 keep what the identity codec answers. The counter is wider than a BYTE
    // because a BYTE would wrap from 0xFF to 0 and the loop would not end.
    for (sim::hda::NodeModel& node : model.nodes)
        for (unsigned parameter = 0x10; parameter <= 0xFF; ++parameter)
            node.parameters[static_cast<BYTE>(parameter)] = AnsweringCodecParameter(node.nid, static_cast<BYTE>(parameter));
    return model;
}

// Node 1, parameter 0x10 gives 0xA0010110. The largest product, 0xFF * 0x11 = 0x10EF, stays below
// bit 16, so it cannot run into the node number.
DWORD AnsweringCodecParameter(BYTE nid, BYTE parameter) { return 0xA0000000u | DWORD{nid} << 16 | parameter * 0x11u; }

ControllerRig::ControllerRig() : board_({.displayPresent = false}) {
    platform::ResetRegistry();
    platform::SetRegistryString(kActivePath, u"Key", kDeviceKey);
}

ControllerRig::~ControllerRig() {
    controller_.reset();
    key_.reset();
}

sim::hda::HdaController& ControllerRig::Add(sim::hda::ControllerConfig config, bool plugCodec) {
    auto& hda = board_.Attach<sim::hda::HdaController>(board_, std::move(config));
    if (plugCodec) hda.Codecs().Plug(0, AnsweringCodec());
    controllers_.push_back(&hda);
    return hda;
}

DWORD ControllerRig::SysIntr() const { return SYSINTR_FIRMWARE + controllers_.front()->Config().irq; }

DWORD ControllerRig::Init() {
    // A test that seeds its own values must clear this flag before Init, or they are overwritten
    // here.
    if (seedIsrInfo) {
        platform::SetRegistryDword(kDeviceKey, u"Irq", controllers_.front()->Config().irq);
        platform::SetRegistryDword(kDeviceKey, u"SysIntr", SysIntr());
        platform::SetRegistryString(kDeviceKey, u"IsrDll", platform::kGenericIsrDll);
        platform::SetRegistryString(kDeviceKey, u"IsrHandler", platform::kGenericIsrHandler);
    }
    board_.Install();
    // The kernel's own mapping of the window (what the installable handler
    // reads) lives as long as the kernel: made before counting, so only the
    // driver's mappings are counted.
    PHYSICAL_ADDRESS window = {};
    window.QuadPart = controllers_.front()->WindowBase();
    ULONG space = 0;
    PVOID kernelView = nullptr;
    BusTransBusAddrToStatic(nullptr, PCIBus, 0, window, CHDController::kWindowLength, &space, &kernelView);
    mappingsBefore_ = platform::ReservationsOf(GetProcessId(GetCurrentProcess()));
    key_ = std::make_unique<CDeviceRegKey>(kActivePath);
    controller_ = std::make_unique<CHDController>();
    return controller_->Init(key_.get());
}

size_t ControllerRig::MappingsLeft() const {
    return platform::ReservationsOf(GetProcessId(GetCurrentProcess())) - mappingsBefore_;
}

std::vector<DWORD> ControllerRig::WritesAt(sim::hda::HdaController& hda, DWORD offset) {
    std::vector<DWORD> values;
    for (const auto& access : hda.Registers().WritesAt(offset)) values.push_back(access.value);
    return values;
}

void CallbackLog::Record(PVOID log) {
    static_cast<CallbackLog*>(log)->calls.push_back({GetCurrentThreadId(), CeGetThreadPriority(GetCurrentThread())});
}

DWORD ControllerRig::StartOutput(WAVEFORMATEX format, DWORD bytes, CallbackLog* log) {
    DWORD index = 0;
    WORD word = 0;
    BYTE tag = 0;
    DWORD fifo = 0;
    // These are EXPECTs because a gtest ASSERT returns without a value, which a function returning
    // DWORD does not allow. A failed step is reported and the remaining ones still run.
    EXPECT_EQ(controller_->OpenOutputStream(&format, FALSE, &index, &word), 0u);
    EXPECT_EQ(controller_->AllocateStreamBuffer(index, bytes, &tag, &fifo), 0u);
    EXPECT_EQ(controller_->SetStreamCallback(index, log ? CallbackLog::Record : nullptr, log), 0u);
    EXPECT_EQ(controller_->ProgramStream(index), 0u);
    return index;
}
