#include "audio/controller/hd_controller.h"

using namespace hda;

namespace {

constexpr unsigned kFetchPolls = 200;
constexpr unsigned kResponsePolls = 200;

DWORD High(const PHYSICAL_ADDRESS& address) { return static_cast<DWORD>(address.QuadPart >> 32); }
DWORD Low(const PHYSICAL_ADDRESS& address) { return static_cast<DWORD>(address.QuadPart); }

// Chooses the largest ring the size register offers: each offered select is
// written in turn, from 2 entries up, so the last one written stands. 0 when
// the register offers none.
template <typename R>
WORD ChooseRingSize(const ControllerIo& io) {
    WORD entries = 0;
    for (unsigned select = 0; select < kRingSelects; ++select) {
        const BYTE size = io.Read<R>();
        if (!(R::SZCAP::Get(size) & (1u << select))) continue;
        io.Write<R>(R::SIZE::Put(size, select));
        entries = kRingEntries[select];
    }
    return entries;
}

}  // namespace

DWORD CHDController::InitCorbRirb() {
    PHYSICAL_ADDRESS physical = {};
    PVOID buffer = AllocCommonBuffer(kRingBufferBytes, &physical);
    if (!buffer) return 7;
    ringBuffer = static_cast<PBYTE>(buffer);
    ringPhysical = physical;
    corb = reinterpret_cast<volatile DWORD*>(ringBuffer);
    rirb = reinterpret_cast<volatile DWORD*>(ringBuffer + kRirbOffset);

    PHYSICAL_ADDRESS rirbPhysical = physical;
    rirbPhysical.QuadPart += kRirbOffset;
    const ControllerIo io = Io();
    io.Write<CORBUBASE>(High(physical));
    StallExecution(1);
    io.Write<CORBLBASE>(Low(physical));
    StallExecution(1);
    io.Write<RIRBUBASE>(High(rirbPhysical));
    StallExecution(1);
    io.Write<RIRBLBASE>(Low(rirbPhysical));

    corbEntries = ChooseRingSize<CORBSIZE>(io);
    if (!corbEntries) return 8;
    rirbEntries = ChooseRingSize<RIRBSIZE>(io);
    if (!rirbEntries) return 8;

    io.Write<INTCTL>(INTCTL::CIE::Put(io.Read<INTCTL>(), 1));
    io.Write<RIRBCTL>(RIRBCTL::RIRBOIC::Put(io.Read<RIRBCTL>(), 1));
    io.Write<CORBCTL>(CORBCTL::CMEIE::Put(io.Read<CORBCTL>(), 1));
    // The response DMA runs from here on; the command DMA is turned on by
    // every exchange.
    return SetRirbRun(1);
}

// One command in flight: its answer is the first RIRB entry written after it
// was sent. Responses are matched by position only.
DWORD CHDController::SendVerb(VerbRecord* record) {
    EnterCriticalSection(&verbLock);
    const DWORD result = ExchangeVerb(record);
    LeaveCriticalSection(&verbLock);
    return result;
}

DWORD CHDController::ExchangeVerb(VerbRecord* record) {
    const ControllerIo io = Io();
    // The previous command has not been fetched yet.
    if (CORBRP::RP::Get(io.Read<CORBRP>()) != corbWritePointer) return 1;
    // A response that came after its exchange gave up is not this command's
    // answer: start from the entry the controller wrote last.
    rirbReadPointer = static_cast<BYTE>(RIRBWP::WP::Get(io.Read<RIRBWP>()));

    corbWritePointer = static_cast<BYTE>((corbWritePointer + 1) % corbEntries);
    corb[corbWritePointer] = record->command;
    io.Write<CORBWP>(corbWritePointer);
    if (SetCorbRun(1) != 0) return 1;

    BYTE readPointer = static_cast<BYTE>(CORBRP::RP::Get(io.Read<CORBRP>()));
    for (unsigned polls = 0; readPointer != corbWritePointer && polls < kFetchPolls; ++polls) {
        StallExecution(1);
        readPointer = static_cast<BYTE>(CORBRP::RP::Get(io.Read<CORBRP>()));
    }
    if (readPointer != corbWritePointer) return 1;

    BYTE writePointer = static_cast<BYTE>(RIRBWP::WP::Get(io.Read<RIRBWP>()));
    for (unsigned polls = 0; writePointer == rirbReadPointer && polls < kResponsePolls; ++polls) {
        StallExecution(1);
        writePointer = static_cast<BYTE>(RIRBWP::WP::Get(io.Read<RIRBWP>()));
    }
    if (writePointer == rirbReadPointer) return 1;

    rirbReadPointer = static_cast<BYTE>(RIRBWP::WP::Get(io.Read<RIRBWP>()));
    StallExecution(1);
    record->response = rirb[2 * rirbReadPointer];  // the low DWORD of the 8-byte entry
    return 0;
}
