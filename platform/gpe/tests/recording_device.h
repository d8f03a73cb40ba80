// A device for the class library's own tests: a system-memory primary, and a
// record of what the DDI layer asked of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gpe/ddgpe.h"
#include "platform/gpe/ddi.h"

class RecordingDevice : public DDGPE {
public:
    RecordingDevice(int width, int height, EGPEFormat format);
    ~RecordingDevice() override;

    SCODE BltPrepare(GPEBltParms* parms) override;
    SCODE BltComplete(GPEBltParms* parms) override;
    SCODE Line(GPELineParms* parms, EGPEPhase phase) override;
    SCODE GetModeInfo(GPEMode* mode, int modeNo) override;
    int NumModes() override { return 1; }
    SCODE SetMode(int modeId, HPALETTE* palette) override;
    int DeviceEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override;
    void PowerHandler(BOOL off) override;
    SCODE SetPalette(const PALETTEENTRY* src, USHORT first, USHORT count) override;

    // The routine BltPrepare chose runs through this, so the record shows it ran.
    SCODE SpyBlt(GPEBltParms* parms);
    SCODE SpyLine(GPELineParms* parms);

    GPESurf* Primary() { return m_primary.get(); }

    std::vector<std::string> calls;  // "BltPrepare", "Blt", "BltComplete", "Line", "pLine", ...
    std::vector<RECTL> bltRects;     // prclDst of every routine call
    std::vector<GPEBltParms> bltParms;
    std::vector<RECTL> lineClips;  // *prclClip of every line routine call
    std::vector<ULONG> escapes;
    std::vector<BOOL> powerCalls;
    std::vector<PALETTEENTRY> palette;
    USHORT paletteFirst = 0;

private:
    std::unique_ptr<GPESurf> m_primary;
    GPEMode m_mode{};
    GPEBltFunction m_chosen = nullptr;
    GPELineFunction m_chosenLine = nullptr;
};

// What the test binary's GetGPE() returns.
extern GPE* gTestDevice;
extern ULONG gTestColorMasks[4];

// An engine-bitmap SURFOBJ over a surface's pixels (no device surface).
SURFOBJ BitmapObject(const GPESurf& surf, GPE* device);
// A device SURFOBJ for a surface.
SURFOBJ DeviceObject(GPESurf& surf, GPE* device);

// The DDI table of the library.
const DRVENABLEDATA& LibraryTable();
template <typename F>
F LibraryEntry(ULONG index) {
    return reinterpret_cast<F>(LibraryTable().pdrvfn[index].pfn);
}
