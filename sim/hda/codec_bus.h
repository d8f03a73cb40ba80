// The link between the controller and its codecs: a command goes to the
// codec at its address and comes back as a response, or as nothing when no
// codec sits there. Every exchange is kept in the verb log, the main thing a
// test of the codec layers looks at.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/hda/codec_model.h"

namespace sim::hda {

struct VerbLogEntry {
    BYTE codec;
    BYTE nid;
    WORD verb;      // 12-bit verb id (0xF00) or 4-bit verb id (0x2, 0xB, ...)
    WORD payload;   // 8 bits with a 12-bit verb, 16 bits with a 4-bit verb
    DWORD response;
    bool operator==(const VerbLogEntry&) const = default;
};

// The verb engine over one model.
class Codec {
public:
    explicit Codec(CodecModel model) : model_(std::move(model)) {}
    const CodecModel& Model() const { return model_; }
    NodeModel* Node(BYTE nid);
    // The response to a 20-bit verb with its payload sent to `nid`.
    DWORD Verb(BYTE nid, DWORD verb);

    // Output converters bound to stream number `tag` (0 binds nothing).
    std::vector<NodeModel*> ConvertersOn(BYTE tag);
    // One frame of the output stream numbered `tag`: each converter bound to
    // it takes channels [lowest, lowest + 1]; a converter whose digital
    // enable is set also sends them out on S/PDIF.
    void TakeFrame(BYTE tag, const BYTE* frame, unsigned containerBytes, unsigned channels);
    // What went out on S/PDIF, in order.
    const std::vector<BYTE>& SpdifLog() const { return spdif_; }

    // Capture. A pin's signal: `bytes` bytes of the stream format's frames,
    // the first `offset` bytes into the signal.
    using PinSignal = std::function<void(uint64_t offset, BYTE* data, size_t bytes)>;
    void SetPinSignal(BYTE nid, PinSignal signal) { pins_[nid] = std::move(signal); }
    // True when an input converter is bound to stream number `tag`; it then
    // fills `data` with what reaches it: the pin its connections lead to
    // (through each selector's selected input), silence from a mixer or an
    // unconnected path, and from a digital input converter only while its
    // digital enable is set.
    bool Capture(BYTE tag, uint64_t offset, BYTE* data, size_t bytes);

private:
    DWORD SetVerb(NodeModel& node, WORD getVerb, DWORD payload);
    void SetAmp(NodeModel& node, DWORD payload);
    DWORD GetAmp(NodeModel& node, DWORD payload);
    DWORD AmpCaps(const NodeModel& node, bool output);
    CodecModel model_;
    std::vector<BYTE> spdif_;
    std::map<BYTE, PinSignal> pins_;
};

class CodecBus {
public:
    static constexpr unsigned kAddresses = 15;

    void Plug(BYTE address, CodecModel model);
    Codec* At(BYTE address);
    // Bit i set when a codec sits at address i (what STATESTS shows after reset).
    WORD PresentMask() const;

    // Routes a command word (address 31:28, node 27:20, verb 19:0); no answer
    // when nothing sits at the address.
    std::optional<DWORD> Exchange(DWORD command);

    const std::vector<VerbLogEntry>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    std::array<std::unique_ptr<Codec>, kAddresses> codecs_{};
    std::vector<VerbLogEntry> log_;
};

}  // namespace sim::hda
