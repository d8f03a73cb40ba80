/*
 * Implements a device that draws through the DDGPE base class while noting each step. BltPrepare
 * and Line let the base choose a drawing routine, keep that choice, and put a spy in its place;
 * the spy records the call and then runs the saved routine. Each kind has a single saved slot, so
 * a prepared operation has to run before the next one of its kind is prepared. The free functions
 * build the SURFOBJs and the driver table through which tests reach the library.
 */
#include "platform/gpe/tests/recording_device.h"

GPE* gTestDevice = nullptr;
ULONG gTestColorMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0};

GPE* GetGPE() { return gTestDevice; }
ULONG* GetColorMasks() { return gTestColorMasks; }

// The primary surface exists from here on, but the base class gets its pointer only in SetMode.
RecordingDevice::RecordingDevice(int width, int height, EGPEFormat format)
    : m_primary(std::make_unique<GPESurf>(width, height, format)) {
    m_mode = GPEMode{0, width, height, BppOf(format), 60, format};
}

RecordingDevice::~RecordingDevice() = default;

SCODE RecordingDevice::BltPrepare(GPEBltParms* parms) {
    calls.push_back("BltPrepare");
    SCODE sc = DDGPE::BltPrepare(parms);
    // Must be saved before the next line overwrites it. The cast to the base's member pointer type
    // is valid because the routine is invoked on this same RecordingDevice.
    m_chosen = parms->pBlt;
    parms->pBlt = static_cast<GPEBltFunction>(&RecordingDevice::SpyBlt);
    return sc;
}

SCODE RecordingDevice::SpyBlt(GPEBltParms* parms) {
    calls.push_back("Blt");
    // Copies the rectangle by value. The entry in bltParms keeps only the caller's pointers, which
    // may no longer be valid when the test looks at them.
    bltRects.push_back(*parms->prclDst);
    bltParms.push_back(*parms);
    return (this->*m_chosen)(parms);
}

SCODE RecordingDevice::BltComplete(GPEBltParms* parms) {
    calls.push_back("BltComplete");
    return DDGPE::BltComplete(parms);
}

SCODE RecordingDevice::Line(GPELineParms* parms, EGPEPhase phase) {
    calls.push_back("Line");
    SCODE sc = DDGPE::Line(parms, phase);
    m_chosenLine = parms->pLine;
    parms->pLine = static_cast<GPELineFunction>(&RecordingDevice::SpyLine);
    return sc;
}

SCODE RecordingDevice::SpyLine(GPELineParms* parms) {
    calls.push_back("pLine");
    // A null clip is stored as an empty rectangle, so lineClips still gets one entry per call.
    lineClips.push_back(parms->prclClip ? *parms->prclClip : RECTL{});
    return (this->*m_chosenLine)(parms);
}

SCODE RecordingDevice::GetModeInfo(GPEMode* mode, int modeNo) {
    if (modeNo != 0) return E_INVALIDARG;
    *mode = m_mode;
    return S_OK;
}

SCODE RecordingDevice::SetMode(int modeId, HPALETTE* palette) {
    // Recorded before the check, so a rejected mode number shows up in calls too.
    calls.push_back("SetMode");
    if (modeId != 0) return E_INVALIDARG;
    m_pMode = &m_mode;
    m_nScreenWidth = m_mode.width;
    m_nScreenHeight = m_mode.height;
    m_pPrimarySurface = m_primary.get();
    // The palette is optional. An 8 bpp mode gets 256 indexed entries, and any other depth gets
    // the first three colour masks.
    if (palette) {
        *palette = m_mode.Bpp == 8
                       ? EngCreatePalette(PAL_INDEXED, 256,
                                          reinterpret_cast<const ULONG*>(GPEDefaultPalette()), 0, 0, 0)
                       : EngCreatePalette(PAL_BITFIELDS, 3, gTestColorMasks, 0, 0, 0);
    }
    return S_OK;
}

int RecordingDevice::DeviceEscape(ULONG iEsc, ULONG, PVOID, ULONG, PVOID) {
    // Keeps the code and answers with a fixed value that a test can recognise on its way back.
    escapes.push_back(iEsc);
    return 77;
}

void RecordingDevice::PowerHandler(BOOL off) { powerCalls.push_back(off); }

SCODE RecordingDevice::SetPalette(const PALETTEENTRY* src, USHORT first, USHORT count) {
    calls.push_back("SetPalette");
    // Replaces the earlier entries, so only the latest call can be inspected.
    palette.assign(src, src + count);
    paletteFirst = first;
    return S_OK;
}

SURFOBJ BitmapObject(const GPESurf& surf, GPE* device) {
    SURFOBJ so{};
    so.dhpdev = device;
    so.sizlBitmap = SIZEL{surf.Width(), surf.Height()};
    so.pvScan0 = surf.Buffer();
    so.lDelta = surf.Stride();
    // Indexed by the surface format, so the order must match EGPEFormat. The 0 fills the place of
    // a format that has no BMF code here.
    static constexpr ULONG kBmf[] = {BMF_1BPP, 0, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    so.iBitmapFormat = kBmf[surf.Format()];
    so.iType = STYPE_BITMAP;
    return so;
}

SURFOBJ DeviceObject(GPESurf& surf, GPE* device) {
    SURFOBJ so = BitmapObject(surf, device);
    so.dhsurf = &surf;
    so.iType = STYPE_DEVBITMAP;
    return so;
}

const DRVENABLEDATA& LibraryTable() {
    // The driver is enabled once, on first use, and later callers share the same table.
    static DRVENABLEDATA data = [] {
        DRVENABLEDATA d{};
        GPEEnableDriver(DDI_DRIVER_VERSION, sizeof d, &d, nullptr);
        return d;
    }();
    return data;
}
