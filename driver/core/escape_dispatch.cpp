// Tamber::DeviceEscape: every escape the class library does not answer itself
// arrives here, on the calling application's thread, and is routed by its code.
#include <algorithm>
#include <iterator>

#include "driver/core/debug_zones.h"
#include "driver/core/escape.h"
#include "driver/core/escape_handlers.h"
#include "driver/core/escape_services.h"
#include "driver/core/tamber.h"
#include "driver/display/gamma.h"
#include "driver/display/utility_escape.h"

namespace {

// Routes an escape code to its handler by a linear search of a constant table.
// Tamber::DeviceEscape packs the receiving device, the caller's raw arguments and two
// bounds-checked views of the same memory into one record on the stack. The matching row's
// function takes from it what its handler needs, so handlers with different signatures fit one
// table. The row's result rule then picks the handler's value or a fixed 1. A code without a row
// answers 0.
struct EscapeCall {
    Tamber& device;
    ULONG cjIn;
    PVOID pvIn;
    ULONG cjOut;
    PVOID pvOut;
    EscapeBuffer in;
    EscapeBuffer out;
};

// How a row's result is formed: the handler's own value, or 1 whatever the
// handler of another part did with the request.
enum class Result { Handler, AlwaysOne };

// The handler is a plain function pointer, so the table's lambdas cannot capture: whatever they
// need from the request has to travel in EscapeCall.
struct EscapeRow {
    ULONG code;
    int (*handle)(EscapeCall& call);
    Result result;
};

// The codes QUERYESCSUPPORT owns up to. The other codes are handled all the
// same; their callers know the driver and do not ask.
constexpr ULONG ANNOUNCED_ESCAPES[] = {
    UtilityEscape, GammaEscape, SETPOWERMANAGEMENT, GETPOWERMANAGEMENT, OverlayColorEscape,
    IOCTL_POWER_SET, IOCTL_POWER_GET, IOCTL_POWER_QUERY, IOCTL_POWER_CAPABILITIES,
};

// Searches ANNOUNCED_ESCAPES, not ESCAPES, so a new table row is not announced by itself:
// ReadEdidEscape has a row and still gets 0 here.
int QueryEscapeSupport(EscapeCall& call) {
    if (!call.in.HoldsWords(1)) return RefuseEscape();
    const ULONG queried = call.in.Word(0);
    return std::find(std::begin(ANNOUNCED_ESCAPES), std::end(ANNOUNCED_ESCAPES), queried) !=
                   std::end(ANNOUNCED_ESCAPES)
               ? 1
               : 0;
}

int SelectVideoPort(EscapeCall& call) {
    // Without this check a short input would make Word() yield 0, and that 0 would overwrite the
    // selector.
    if (!call.in.HoldsWords(1)) return RefuseEscape();
    call.device.VideoPortSelector = call.in.Word(0);
    return 1;
}

// The display-mode escape changes device object 0's mode; object 1 ignores it.
int SetDisplayModeOfDevice(EscapeCall& call) {
    // SetDisplayMode takes no device, so the object has to be checked here.
    if (call.device.DeviceIndex != 0) return 0;
    return SetDisplayMode(call.cjIn, call.pvIn);
}

// The first match wins, so a second row for the same code would never run. The IOCTL_POWER_SET and
// IOCTL_POWER_QUERY rows pass the output buffer because their handlers read the requested state
// from it.
const EscapeRow ESCAPES[] = {
    {QUERYESCSUPPORT, QueryEscapeSupport, Result::Handler},
    {SETPOWERMANAGEMENT, [](EscapeCall& c) { return HandleSetPowerManagement(c.in); }, Result::Handler},
    {GETPOWERMANAGEMENT, [](EscapeCall& c) { return HandleGetPowerManagement(c.out); }, Result::Handler},
    {IOCTL_POWER_CAPABILITIES, [](EscapeCall& c) { return HandlePowerCapabilities(c.out); }, Result::Handler},
    {IOCTL_POWER_GET, [](EscapeCall& c) { return HandlePowerGet(c.out); }, Result::Handler},
    {IOCTL_POWER_SET, [](EscapeCall& c) { return HandlePowerSet(c.out); }, Result::Handler},
    {IOCTL_POWER_QUERY, [](EscapeCall& c) { return HandlePowerQuery(c.out); }, Result::Handler},
    {DxvaEscape, [](EscapeCall& c) { return HandleDxvaEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); },
     Result::AlwaysOne},
    {OverlayColorEscape,
     [](EscapeCall& c) { return HandleOverlayColorEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); }, Result::Handler},
    {UtilityEscape, [](EscapeCall& c) { return HandleUtilityEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); },
     Result::Handler},
    {GammaEscape, [](EscapeCall& c) { return HandleGammaEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); },
     Result::Handler},
    {PlaneControlEscape, [](EscapeCall& c) { return HandlePlaneControl(c.in, c.out); }, Result::Handler},
    {ReadEdidEscape, [](EscapeCall& c) { return HandleReadEdid(c.out); }, Result::Handler},
    {ModeTableEscape, [](EscapeCall& c) { return HandleModeTableQuery(c.out); }, Result::Handler},
    {SetDisplayModeEscape, SetDisplayModeOfDevice, Result::Handler},
    {I2CAccessEscape, [](EscapeCall& c) { return HandleI2CAccess(c.in, c.out); }, Result::Handler},
    {SkewPatchEscape, [](EscapeCall& c) { return HandleSkewPatch(&c.device, c.cjIn, c.pvIn, c.cjOut, c.pvOut); },
     Result::Handler},
    {RegisterAccessEscape, [](EscapeCall& c) { return HandleRegisterAccess(c.in, c.out); }, Result::Handler},
    {CaptureDecoderEscape, [](EscapeCall& c) { return HandleCaptureDecoder(c.in, c.out); }, Result::Handler},
    {CaptureEscape, [](EscapeCall& c) { return HandleCaptureEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); },
     Result::AlwaysOne},
    {VideoDecodeEscape,
     [](EscapeCall& c) { return HandleVideoDecodeEscape(c.cjIn, c.pvIn, c.cjOut, c.pvOut); }, Result::Handler},
    {ModeInfoEscape, [](EscapeCall& c) { return HandleModeInfoQuery(c.in, c.out); }, Result::Handler},
    {PanelInfoEscape, [](EscapeCall& c) { return HandlePanelInfoQuery(c.in, c.out); }, Result::Handler},
    {OverlayChainEscape, [](EscapeCall& c) { return HandleOverlayChainEscape(c.in); }, Result::Handler},
    {SelectVideoPortEscape, SelectVideoPort, Result::Handler},
    {CreateD3DMProxyEscape, [](EscapeCall& c) { return HandleCreateD3DMProxy(c.in); }, Result::Handler},
};

}  // namespace

int Tamber::DeviceEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    DEBUGMSG(ZONE_ENTER_EXIT, (u"Tamber::DeviceEscape 0x%08x\r\n", iEsc));
    const EscapeRow* row = std::find_if(std::begin(ESCAPES), std::end(ESCAPES),
                                        [iEsc](const EscapeRow& r) { return r.code == iEsc; });
    if (row == std::end(ESCAPES)) return 0;
    // The views and the raw arguments can differ: with pvOut null and cjOut 4, out.Size() is 0
    // while cjOut stays 4. Handlers given the raw pair must test the pointer themselves.
    EscapeCall call{*this, cjIn, pvIn, cjOut, pvOut, EscapeBuffer(pvIn, cjIn), EscapeBuffer(pvOut, cjOut)};
    const int result = row->handle(call);
    // The handler has already run, so AlwaysOne only hides its value: a -1 from
    // HandleCaptureEscape reaches the caller as 1.
    return row->result == Result::AlwaysOne ? 1 : result;
}
