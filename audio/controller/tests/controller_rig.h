// A board without a display function carrying simulated HD Audio
// controllers, the device key the driver is started with, and the
// controller driven the way the driver context drives it.
#pragma once

#include <memory>
#include <vector>

#include "audio/controller/hd_controller.h"
#include "audio/device_reg_key.h"
#include "audio/regs/controller_regs.h"
#include "audio/tests/pcm_format.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/hda/hda_controller.h"

inline constexpr char16_t kActivePath[] = u"Drivers\\Active\\07";
inline constexpr char16_t kDeviceKey[] = u"Drivers\\BuiltIn\\PCI\\Instance\\Sonoria";

// Codec address 0: a codec whose root node answers its identity and whose
// audio function group has parameters 0x00-0xFF reading back as a value
// unique to each (nid, parameter).
sim::hda::CodecModel AnsweringCodec();
DWORD AnsweringCodecParameter(BYTE nid, BYTE parameter);

// The command word of "get parameter" to a node of the codec at `codec`.
constexpr DWORD GetParameterVerb(BYTE codec, BYTE nid, BYTE parameter) {
    return DWORD{codec} << 28 | DWORD{nid} << 20 | 0xF00u << 8 | parameter;
}

// What a stream's completion callback saw, one entry per call.
struct CallbackLog {
    struct Call {
        DWORD threadId;
        int priority;
    };
    std::vector<Call> calls;
    static void Record(PVOID log);
};

class ControllerRig {
public:
    ControllerRig();
    ~ControllerRig();

    // Adds a controller function; the first added is Hda().
    sim::hda::HdaController& Add(sim::hda::ControllerConfig config, bool plugCodec = true);
    sim::hda::HdaController& Hda() { return *controllers_.front(); }
    sim::Board& Board() { return board_; }

    // Installs the board, builds the device key and the controller, runs Init.
    // Unless a test writes its own, the device key names the generic
    // installable handler on the first controller's IRQ and its SysIntr.
    DWORD Init();
    bool seedIsrInfo = true;
    DWORD SysIntr() const;
    CHDController& Controller() { return *controller_; }
    // Opens an output stream of `format`, gives it a buffer of `bytes` and
    // programs it with `log` as its callback; the slot index.
    DWORD StartOutput(WAVEFORMATEX format, DWORD bytes, CallbackLog* log);
    // Deletes the controller as the driver context does.
    void DestroyController() { controller_.reset(); }
    // Address-space mappings (not counting common buffers) made since Init
    // began and not given back.
    size_t MappingsLeft() const;

    // Register writes at one offset as the controller saw them.
    std::vector<DWORD> WritesAt(DWORD offset) { return WritesAt(Hda(), offset); }
    static std::vector<DWORD> WritesAt(sim::hda::HdaController& hda, DWORD offset);

private:
    sim::Board board_;
    std::vector<sim::hda::HdaController*> controllers_;
    std::unique_ptr<CDeviceRegKey> key_;
    std::unique_ptr<CHDController> controller_;
    size_t mappingsBefore_ = 0;
};
