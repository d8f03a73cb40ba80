// DirectDraw's records as the display driver receives them from the
// DirectDraw runtime: the pixel format and the surface description, the HAL
// information a driver fills at HALInit (callback tables, capabilities), the
// per-surface record and the request record of each callback, with the flags
// and result codes that go with them.
//
// Every record is declared as the runtime lays it out, with pointer fields
// pointer-sized: on this 64-bit host a record that holds pointers is larger
// than on the 32-bit board, and its size field says the host's size.
#pragma once

#include "platform/types.h"

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

// DDPIXELFORMAT::dwFlags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;

struct DDPIXELFORMAT {
    DWORD dwSize;  // 32
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;  // also the YUV bit count
    DWORD dwRBitMask;     // also Y
    DWORD dwGBitMask;     // also U
    DWORD dwBBitMask;     // also V
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// DDSCAPS::dwCaps.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000002;
constexpr DWORD DDSCAPS_FLIP = 0x00000004;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000008;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000010;
constexpr DWORD DDSCAPS_PALETTE = 0x00000020;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000040;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000080;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00000100;
constexpr DWORD DDSCAPS_VIDEOPORT = 0x00000400;
constexpr DWORD DDSCAPS_OWNDC = 0x00008000;

struct DDSCAPS {
    DWORD dwCaps;
};

// DDSURFACEDESC::dwFlags.
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_XPITCH = 0x00000010;
constexpr DWORD DDSD_SURFACESIZE = 0x00080000;

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    LONG lXPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
    DWORD dwSurfaceSize;
};

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = static_cast<HRESULT>(0x88760028);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = static_cast<HRESULT>(0x88760218);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021C);
constexpr HRESULT DDERR_INVALIDCONNECTTYPE = static_cast<HRESULT>(0x88760231);

// What a callback returns: whether it handled the request (its answer is then
// in ddRVal) or leaves it to the runtime.
constexpr DWORD DDHAL_DRIVER_NOTHANDLED = 0;
constexpr DWORD DDHAL_DRIVER_HANDLED = 1;

// The capabilities a driver reports: 32 words.
struct DDCAPS {
    DWORD dwSize;  // 128
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwReserved3;
    DDSCAPS ddsCaps;
    DWORD dwNumFourCCCodes;
    DWORD dwPalCaps;
    DWORD dwBltCaps;
    DWORD dwCKeyCaps;
    DWORD dwAlphaCaps;
    DWORD dwRops[8];  // one bit per ROP3 index, ROP3 r in word r / 32, bit r % 32
    DWORD dwOverlayCaps;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwMinOverlayStretch;  // x 1000
    DWORD dwMaxOverlayStretch;
    DWORD dwMiscCaps;
    DWORD dwReserved28;
    DWORD dwReserved29;
    DWORD dwMaxVideoPorts;
    DWORD dwReserved31;
};
static_assert(sizeof(DDCAPS) == 128);

// One entry of a driver's list of non-RGB pixel formats.
struct DDHAL_FOURCCFORMAT {
    DWORD dwFourCC;
    DWORD dwBitCount;
    DWORD dwYBitMask;
    DWORD dwUBitMask;
    DWORD dwVBitMask;
};

// The runtime's record of a surface. The class library binds its surface
// object to it (DDGPESurf::Bind).
struct DDRAWI_DDRAWSURFACE_LCL {
    DDSCAPS ddsCaps;
    DWORD dwProcessId;  // the process that created the surface
    DWORD dwFlags;      // runtime flags; 0x1000: not to be flipped by a primary flip's start-address write
    RECT rcOverlayDest;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKSrcOverlay;
};
constexpr DWORD DDRAWISURF_NOSTARTFLIP = 0x00001000;

// The runtime's object; the driver sees only its address.
struct DDRAWI_DIRECTDRAW_GBL;

// Request records, one per callback.
struct DDHAL_CANCREATESURFACEDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDSURFACEDESC* lpDDSurfaceDesc;
    DWORD bIsDifferentPixelFormat;
    HRESULT ddRVal;
};

struct DDHAL_CREATESURFACEDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDSURFACEDESC* lpDDSurfaceDesc;
    DDRAWI_DDRAWSURFACE_LCL** lplpSList;
    DWORD dwSCnt;
    HRESULT ddRVal;
};

struct DDHAL_DESTROYSURFACEDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
    HRESULT ddRVal;
};

// DDHAL_LOCKDATA::dwFlags.
constexpr DWORD DDLOCK_WAITNOTBUSY = 0x00000008;

struct DDHAL_LOCKDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
    DWORD bHasRect;
    RECTL rArea;
    LPVOID lpSurfData;
    HRESULT ddRVal;
    DWORD dwFlags;
};

struct DDHAL_UNLOCKDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
    HRESULT ddRVal;
};

// DDHAL_FLIPDATA::dwFlags.
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDFLIP_EVEN = 0x00000002;
constexpr DWORD DDFLIP_ODD = 0x00000004;
constexpr DWORD DDFLIP_WAITNOTBUSY = 0x00000008;

struct DDHAL_FLIPDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpSurfCurr;
    DDRAWI_DDRAWSURFACE_LCL* lpSurfTarg;
    DWORD dwFlags;
    HRESULT ddRVal;
};

// DDHAL_GETFLIPSTATUSDATA::dwFlags.
constexpr DWORD DDGFS_CANFLIP = 0x00000001;
constexpr DWORD DDGFS_ISFLIPDONE = 0x00000002;

struct DDHAL_GETFLIPSTATUSDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
    DWORD dwFlags;
    HRESULT ddRVal;
};

// DDHAL_WAITFORVERTICALBLANKDATA::dwFlags.
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;
constexpr DWORD DDWAITVB_I_TESTVB = 0x80000006;

struct DDHAL_WAITFORVERTICALBLANKDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DWORD dwFlags;
    DWORD bIsInVB;
    HANDLE hEvent;
    HRESULT ddRVal;
};

struct DDHAL_GETSCANLINEDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DWORD dwScanLine;
    HRESULT ddRVal;
};

// DDHAL_BLTDATA::dwFlags.
constexpr DWORD DDBLT_COLORFILL = 0x00000400;  // fill rDest with bltFX.dwFillColor
constexpr DWORD DDBLT_ROP = 0x00020000;        // bltFX.dwROP gives the raster operation

// A blit's effects: 32 bytes.
struct DDBLTFX {
    DWORD dwSize;  // 32
    DWORD dwDDFX;
    DWORD dwROP;   // GDI numbering: the ROP3 in bits 16-23
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
static_assert(sizeof(DDBLTFX) == 32);

struct DDHAL_BLTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDDestSurface;
    RECTL rDest;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSrcSurface;
    RECTL rSrc;
    DWORD dwFlags;
    DWORD dwROPFlags;
    DDBLTFX bltFX;
    HRESULT ddRVal;
};

struct DDOVERLAYFX {
    DWORD dwSize;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
};

struct DDHAL_UPDATEOVERLAYDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDDestSurface;
    RECTL rDest;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSrcSurface;
    RECTL rSrc;
    DWORD dwFlags;
    DDOVERLAYFX overlayFX;
    HRESULT ddRVal;
};

struct DDHAL_SETOVERLAYPOSITIONDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDRAWSURFACE_LCL* lpDDSrcSurface;
    DDRAWI_DDRAWSURFACE_LCL* lpDDDestSurface;
    LONG lXPos;
    LONG lYPos;
    HRESULT ddRVal;
};

// The video-port records; the driver's video-port callbacks read them.

// One way a video port can be connected: its width in bits and the
// connection type's GUID. 28 bytes.
struct DDVIDEOPORTCONNECT {
    DWORD dwSize;  // 28
    DWORD dwPortWidth;
    GUID guidTypeID;
    DWORD dwFlags;
};
static_assert(sizeof(DDVIDEOPORTCONNECT) == 28);

// What a client asks of a video port it wants to create.
struct DDVIDEOPORTDESC {
    DWORD dwSize;
    DWORD dwFieldWidth;
    DWORD dwVBIWidth;
    DWORD dwFieldHeight;
    DWORD dwMicrosecondsPerField;
    DWORD dwMaxPixelsPerSecond;
    DWORD dwVideoPortID;
    DWORD dwReserved1;
    DDVIDEOPORTCONNECT VideoPortType;
    DWORD dwReserved2;
    DWORD dwReserved3;
};

// How a started video port writes into its surfaces.
struct DDVIDEOPORTINFO {
    DWORD dwSize;
    DWORD dwOriginX;
    DWORD dwOriginY;
    DWORD dwVPFlags;
    RECT rCrop;
    DWORD dwPrescaleWidth;
    DWORD dwPrescaleHeight;
    DDPIXELFORMAT* lpddpfInputFormat;
    DDPIXELFORMAT* lpddpfVBIInputFormat;
    DDPIXELFORMAT* lpddpfVBIOutputFormat;
    DWORD dwVBIHeight;
};

// The bandwidth a video port needs, as stretch factors x 1000: 24 bytes.
struct DDVIDEOPORTBANDWIDTH {
    DWORD dwSize;  // 24
    DWORD dwCaps;
    DWORD dwOverlay;
    DWORD dwColorkey;
    DWORD dwYInterpolate;
    DWORD dwYInterpAndColorkey;
};
static_assert(sizeof(DDVIDEOPORTBANDWIDTH) == 24);

// DDVIDEOPORTBANDWIDTH::dwCaps.
constexpr DWORD DDVPBCAPS_SOURCE = 0x00000001;
constexpr DWORD DDVPBCAPS_DESTINATION = 0x00000002;

// DDHAL_GETVPORTBANDWIDTHDATA::dwFlags.
constexpr DWORD DDVPB_VIDEOPORT = 0x00000001;
constexpr DWORD DDVPB_OVERLAY = 0x00000002;
constexpr DWORD DDVPB_TYPE = 0x00000004;

// The picture controls of a video port's colour-control request.
struct DDCOLORCONTROL {
    DWORD dwSize;
    DWORD dwFlags;
    LONG lBrightness;
    LONG lContrast;
    LONG lHue;
    LONG lSaturation;
    LONG lSharpness;
    LONG lGamma;
    LONG lColorEnable;
    DWORD dwReserved1;
};

// The runtime's record of a created video port: the description it was
// created with and what its last update asked for.
struct DDRAWI_DDVIDEOPORT_LCL {
    DDVIDEOPORTDESC ddvpDesc;
    DDVIDEOPORTINFO ddvpInfo;
    DDRAWI_DDRAWSURFACE_LCL* lpSurface;
    DDRAWI_DDRAWSURFACE_LCL* lpVBISurface;
    DWORD dwNumAutoflip;
    DWORD dwNumVBIAutoflip;
    DWORD dwProcessID;
    DWORD dwStateFlags;
    DWORD dwFlags;
};

// DDHAL_UPDATEVPORTDATA::dwFlags.
constexpr DWORD DDRAWI_VPORTSTART = 0x00000001;
constexpr DWORD DDRAWI_VPORTSTOP = 0x00000002;
constexpr DWORD DDRAWI_VPORTUPDATE = 0x00000003;

// DDHAL_GETVPORTSIGNALDATA::dwStatus.
constexpr DWORD DDVPSQ_NOSIGNAL = 0x00000001;
constexpr DWORD DDVPSQ_SIGNALOK = 0x00000002;

// DDHAL_VPORTCOLORDATA::dwFlags.
constexpr DWORD DDRAWI_VPORTGETCOLOR = 0x00000001;
constexpr DWORD DDRAWI_VPORTSETCOLOR = 0x00000002;

struct DDHAL_CANCREATEVPORTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDVIDEOPORTDESC* lpDDVideoPortDesc;
    HRESULT ddRVal;
};

struct DDHAL_CREATEVPORTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDVIDEOPORTDESC* lpDDVideoPortDesc;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    HRESULT ddRVal;
};

struct DDHAL_GETVPORTBANDWIDTHDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DDPIXELFORMAT* lpddpfFormat;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwFlags;
    DDVIDEOPORTBANDWIDTH* lpBandwidth;
    HRESULT ddRVal;
};

struct DDHAL_GETVPORTINPUTFORMATDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DWORD dwFlags;
    DDPIXELFORMAT* lpddpfFormat;
    DWORD dwNumFormats;
    HRESULT ddRVal;
};

struct DDHAL_GETVPORTOUTPUTFORMATDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DWORD dwFlags;
    DDPIXELFORMAT* lpddpfInputFormat;
    DDPIXELFORMAT* lpddpfOutputFormats;
    DWORD dwNumFormats;
    HRESULT ddRVal;
};

struct DDHAL_GETVPORTCONNECTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DWORD dwPortId;
    DDVIDEOPORTCONNECT* lpConnect;
    DWORD dwNumEntries;
    HRESULT ddRVal;
};

struct DDHAL_DESTROYVPORTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    HRESULT ddRVal;
};

struct DDHAL_UPDATEVPORTDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DDRAWI_DDRAWSURFACE_LCL** lplpDDSurface;
    DDRAWI_DDRAWSURFACE_LCL** lplpDDVBISurface;
    DDVIDEOPORTINFO* lpVideoInfo;
    DWORD dwFlags;
    DWORD dwNumAutoflip;
    DWORD dwNumVBIAutoflip;
    HRESULT ddRVal;
};

struct DDHAL_GETVPORTSIGNALDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DWORD dwStatus;
    HRESULT ddRVal;
};

struct DDHAL_VPORTCOLORDATA {
    DDRAWI_DIRECTDRAW_GBL* lpDD;
    DDRAWI_DDVIDEOPORT_LCL* lpVideoPort;
    DWORD dwFlags;
    DDCOLORCONTROL* lpColorData;
    HRESULT ddRVal;
};

struct DDHAL_GETDRIVERINFODATA {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInfo;
    DWORD dwExpectedSize;
    LPVOID lpvData;
    DWORD dwActualSize;
    HRESULT ddRVal;
};

// The callback tables. Each starts with its size and a flags word with one
// bit per routine slot the driver fills; an empty slot holds null.
using DDHAL_CREATESURFACE = DWORD (*)(DDHAL_CREATESURFACEDATA*);
using DDHAL_WAITFORVERTICALBLANK = DWORD (*)(DDHAL_WAITFORVERTICALBLANKDATA*);
using DDHAL_CANCREATESURFACE = DWORD (*)(DDHAL_CANCREATESURFACEDATA*);
using DDHAL_CREATEPALETTE = DWORD (*)(void*);
using DDHAL_GETSCANLINE = DWORD (*)(DDHAL_GETSCANLINEDATA*);

struct DDHAL_DDCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DDHAL_CREATESURFACE CreateSurface;
    DDHAL_WAITFORVERTICALBLANK WaitForVerticalBlank;
    DDHAL_CANCREATESURFACE CanCreateSurface;
    DDHAL_CREATEPALETTE CreatePalette;
    DDHAL_GETSCANLINE GetScanLine;
};

using DDHALSURFCB_DESTROYSURFACE = DWORD (*)(DDHAL_DESTROYSURFACEDATA*);
using DDHALSURFCB_FLIP = DWORD (*)(DDHAL_FLIPDATA*);
using DDHALSURFCB_LOCK = DWORD (*)(DDHAL_LOCKDATA*);
using DDHALSURFCB_UNLOCK = DWORD (*)(DDHAL_UNLOCKDATA*);
using DDHALSURFCB_GETFLIPSTATUS = DWORD (*)(DDHAL_GETFLIPSTATUSDATA*);
using DDHALSURFCB_UPDATEOVERLAY = DWORD (*)(DDHAL_UPDATEOVERLAYDATA*);
using DDHALSURFCB_SETOVERLAYPOSITION = DWORD (*)(DDHAL_SETOVERLAYPOSITIONDATA*);
using DDHAL_UNUSEDCALLBACK = DWORD (*)(void*);

struct DDHAL_DDSURFACECALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DDHALSURFCB_DESTROYSURFACE DestroySurface;
    DDHALSURFCB_FLIP Flip;
    DDHALSURFCB_LOCK Lock;
    DDHALSURFCB_UNLOCK Unlock;
    DDHAL_UNUSEDCALLBACK SetColorKey;
    DDHAL_UNUSEDCALLBACK GetBltStatus;
    DDHALSURFCB_GETFLIPSTATUS GetFlipStatus;
    DDHALSURFCB_UPDATEOVERLAY UpdateOverlay;
    DDHALSURFCB_SETOVERLAYPOSITION SetOverlayPosition;
    DDHAL_UNUSEDCALLBACK SetPalette;
};

struct DDHAL_DDPALETTECALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DDHAL_UNUSEDCALLBACK DestroyPalette;
    DDHAL_UNUSEDCALLBACK SetEntries;
};

struct DDHAL_DDVIDEOPORTCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD (*CanCreateVideoPort)(DDHAL_CANCREATEVPORTDATA*);
    DWORD (*CreateVideoPort)(DDHAL_CREATEVPORTDATA*);
    DDHAL_UNUSEDCALLBACK FlipVideoPort;
    DWORD (*GetVideoPortBandwidth)(DDHAL_GETVPORTBANDWIDTHDATA*);
    DWORD (*GetVideoPortInputFormats)(DDHAL_GETVPORTINPUTFORMATDATA*);
    DWORD (*GetVideoPortOutputFormats)(DDHAL_GETVPORTOUTPUTFORMATDATA*);
    DDHAL_UNUSEDCALLBACK Reserved1;
    DDHAL_UNUSEDCALLBACK GetVideoPortField;
    DDHAL_UNUSEDCALLBACK GetVideoPortLine;
    DWORD (*GetVideoPortConnectInfo)(DDHAL_GETVPORTCONNECTDATA*);
    DWORD (*DestroyVideoPort)(DDHAL_DESTROYVPORTDATA*);
    DDHAL_UNUSEDCALLBACK GetVideoPortFlipStatus;
    DWORD (*UpdateVideoPort)(DDHAL_UPDATEVPORTDATA*);
    DDHAL_UNUSEDCALLBACK WaitForVideoPortSync;
    DWORD (*GetVideoSignalStatus)(DDHAL_GETVPORTSIGNALDATA*);
    DWORD (*ColorControl)(DDHAL_VPORTCOLORDATA*);
};

struct DDHAL_DDMISCELLANEOUSCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DDHAL_UNUSEDCALLBACK GetAvailDriverMemory;
    DDHAL_UNUSEDCALLBACK Reserved;
};

struct DDHAL_DDCOLORCONTROLCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    DDHAL_UNUSEDCALLBACK ColorControl;
    DDHAL_UNUSEDCALLBACK Reserved;
};

// The capabilities of one video port: 72 bytes.
struct DDVIDEOPORTCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxWidth;
    DWORD dwMaxVBIWidth;
    DWORD dwMaxHeight;
    DWORD dwVideoPortID;
    DWORD dwCaps;
    DWORD dwFX;
    DWORD dwNumAutoFlipSurfaces;
    DWORD dwAlignVideoPortBoundary;
    DWORD dwAlignVideoPortPrescaleWidth;
    DWORD dwAlignVideoPortCropBoundary;
    DWORD dwAlignVideoPortCropWidth;
    DWORD dwPreshrinkXStep;
    DWORD dwPreshrinkYStep;
    DWORD dwNumVBIAutoFlipSurfaces;
    DWORD dwNumPreferredAutoflip;
    WORD wNumFilterTapsX;
    WORD wNumFilterTapsY;
};
static_assert(sizeof(DDVIDEOPORTCAPS) == 72);

using DDHAL_GETDRIVERINFO = DWORD (*)(DDHAL_GETDRIVERINFODATA*);

// What HALInit fills.
struct DDHALINFO {
    DWORD dwSize;
    DWORD dwFlags;
    DDHAL_DDCALLBACKS* lpDDCallbacks;
    DDHAL_DDSURFACECALLBACKS* lpDDSurfaceCallbacks;
    DDHAL_DDPALETTECALLBACKS* lpDDPaletteCallbacks;
    DDHAL_GETDRIVERINFO GetDriverInfo;
    DDCAPS ddCaps;
    DDCAPS ddKernelCaps;
    const DDHAL_FOURCCFORMAT* lpdwFourCC;
};

// The driver's export.
using PFN_HALInit = BOOL (*)(DDHALINFO* lpddhi, BOOL reset, DWORD modeidx);

// GetDriverInfo's GUIDs.
constexpr GUID GUID_MiscellaneousCallbacks = {0xEFD60CC0, 0x49E7, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
constexpr GUID GUID_VideoPortCallbacks = {0xEFD60CC1, 0x49E7, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
constexpr GUID GUID_ColorControlCallbacks = {0xEFD60CC2, 0x49E7, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
constexpr GUID GUID_VideoPortCaps = {0xEFD60CC3, 0x49E7, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
