/*
 * Turns a DirectDraw pixel format into the pair the driver works with: a pixel format code and the
 * class library's format. The format's flags choose the path: RGB layouts are matched by depth and
 * masks, FourCC codes by table, and palette surfaces by depth. A surface description that carries
 * no pixel format takes the pair of the desktop instead, which is read through FirstDevice. The
 * two halves can differ in depth, so sizes have to come from SurfaceBits, not from the format
 * alone.
 */
#include "driver/core/surface_format.h"

#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/ddgpe_surf.h"

namespace {

// One 16-bit layout. All four masks have to be equal, so a row with alpha 0 matches only a format
// whose alpha mask is 0 or has been cleared.
struct MaskedFormat {
    SurfaceFormatCode code;
    DWORD alpha, red, green, blue;
    const WCHAR* detected;
};

// Tried in this order; the first whose four masks all match wins.
constexpr MaskedFormat SIXTEEN_BIT_FORMATS[] = {
    {ddgpePixelFormat_565, 0, 0xF800, 0x07E0, 0x001F, u"565 surface detected\r\n"},
    {ddgpePixelFormat_5551, 0x8000, 0x7C00, 0x03E0, 0x001F, u"1555 surface detected\r\n"},
    {ddgpePixelFormat_4444, 0xF000, 0x0F00, 0x00F0, 0x000F, u"4444 surface detected\r\n"},
    {ddgpePixelFormat_5550, 0, 0x7C00, 0x03E0, 0x001F, u"0555 surface detected\r\n"},
};

struct FourCCFormat {
    DWORD fourCC;
    SurfaceFormatCode code;
    const WCHAR* detected;
};

// The codes are distinct, so the order of rows does not matter. Several FourCCs may share one
// driver code, as the three AFP ones do.
constexpr FourCCFormat FOURCC_FORMATS[] = {
    {MakeFourCC('Y', 'U', 'Y', 'V'), FORMAT_YUYV, u"DetectFormat: YUYV422 surface detected\r\n"},
    {MakeFourCC('Y', 'U', 'Y', '2'), FORMAT_YUY2, u"DetectFormat: YUY2 surface detected\r\n"},
    {MakeFourCC('Y', 'V', '1', '2'), FORMAT_YV12, u"DetectFormat: YV12 surface detected\r\n"},
    {MakeFourCC('Y', 'V', 'U', '9'), FORMAT_YVU9_PROXY, u"DetectFormat: YVU9 surface detected\r\n"},
    {MakeFourCC('A', 'F', 'P', 'L'), FORMAT_DECODE_PROXY, u"DetectFormat: AFPL surface detected\r\n"},
    {MakeFourCC('A', 'F', 'P', '1'), FORMAT_DECODE_PROXY, u"DetectFormat: AFPL surface detected\r\n"},
    {MakeFourCC('A', 'F', 'P', '2'), FORMAT_DECODE_PROXY, u"DetectFormat: AFPL surface detected\r\n"},
};

bool Matches(const DDPIXELFORMAT& ddpf, DWORD alpha, DWORD red, DWORD green, DWORD blue) {
    return ddpf.dwRGBAlphaBitMask == alpha && ddpf.dwRBitMask == red && ddpf.dwGBitMask == green &&
           ddpf.dwBBitMask == blue;
}

// Leaves both outputs untouched on failure, since each branch writes them only after its masks
// have matched.
HRESULT DetectRgbFormat(DDPIXELFORMAT* ddpf, EGPEFormat* format, SurfaceFormatCode* pixelFormat) {
    // A leftover alpha mask would spoil the exact match below. With masks 0x7C00, 0x03E0, 0x001F
    // and a stale alpha of 0x8000, clearing it selects the 5550 row; with the flag set, the same
    // masks select 5551.
    if (!(ddpf->dwFlags & DDPF_ALPHAPIXELS)) ddpf->dwRGBAlphaBitMask = 0;
    switch (ddpf->dwRGBBitCount) {
    // Depths 4 and 8 are decided by the bit count alone; the masks are not checked.
    case 4:
        *pixelFormat = ddgpePixelFormat_4bpp;
        *format = gpe4Bpp;
        return S_OK;
    case 8:
        *pixelFormat = ddgpePixelFormat_8bpp;
        *format = gpe8Bpp;
        return S_OK;
    // Depth 15 shares the table with 16, so the masks and not the count tell 5-5-5 from 5-6-5, and
    // both depths come out as gpe16Bpp.
    case 15:
    case 16:
        for (const MaskedFormat& f : SIXTEEN_BIT_FORMATS) {
            if (!Matches(*ddpf, f.alpha, f.red, f.green, f.blue)) continue;
            RETAILMSG(1, (f.detected));
            *pixelFormat = f.code;
            *format = gpe16Bpp;
            return S_OK;
        }
        RETAILMSG(1, (u"DetectFormat: Unsupported 16-bit format\r\n"));
        return DDERR_UNSUPPORTEDFORMAT;
    case 24:
        // Alpha has to be 0 here too, so a 24-bit format that declares an alpha mask is refused.
        if (!Matches(*ddpf, 0, 0xFF0000, 0xFF00, 0xFF)) return DDERR_INVALIDPIXELFORMAT;
        *pixelFormat = ddgpePixelFormat_8880;
        *format = gpe24Bpp;
        return S_OK;
    case 32:
        // Alpha must be exactly 0xFF000000 for 8888 or 0 for 8880; any other mask is refused, as
        // is a layout with red in the low byte. The 8880 code is also given to 24-bit surfaces, so
        // only the class-library format tells the two depths apart.
        if (Matches(*ddpf, 0xFF000000, 0xFF0000, 0xFF00, 0xFF)) {
            RETAILMSG(1, (u"8888 surface detected\r\n"));
            *pixelFormat = ddgpePixelFormat_8888;
        } else if (ddpf->dwRGBAlphaBitMask == 0 && ddpf->dwRBitMask == 0xFF0000) {
            // Green and blue are not looked at: any such layout is shown as 8-8-8.
            RETAILMSG(1, (u"8880 surface detected\r\n"));
            *pixelFormat = ddgpePixelFormat_8880;
        } else {
            RETAILMSG(1, (u"DetectFormat: Unsupported 32-bit format\r\n"));
            return DDERR_UNSUPPORTEDFORMAT;
        }
        *format = gpe32Bpp;
        return S_OK;
    default:
        RETAILMSG(1, (u"DetectFormat: Unsupported bit-depth (%d)\r\n", ddpf->dwRGBBitCount));
        return DDERR_UNSUPPORTEDFORMAT;
    }
}

// Has no failing path. When no row matches, *pixelFormat is not written, so the caller's earlier
// value stands as the result.
HRESULT DetectFourCCFormat(const DDPIXELFORMAT* ddpf, EGPEFormat* format, SurfaceFormatCode* pixelFormat) {
    for (const FourCCFormat& f : FOURCC_FORMATS) {
        if (f.fourCC != ddpf->dwFourCC) continue;
        RETAILMSG(1, (f.detected));
        *pixelFormat = f.code;
        break;
    }
    // Every FourCC is accepted as a 16-bit surface, known or not.
    *format = gpe16Bpp;
    return S_OK;
}

// The flags are tested in the order RGB, FourCC, palette. A palette format that also sets DDPF_RGB
// therefore goes through DetectRgbFormat, where depth 8 gives the same pair as the palette path.
HRESULT DetectFormatOf(DDPIXELFORMAT* ddpf, EGPEFormat* format, SurfaceFormatCode* pixelFormat) {
    if (ddpf->dwFlags & DDPF_RGB) return DetectRgbFormat(ddpf, format, pixelFormat);
    if (ddpf->dwFlags & DDPF_FOURCC) return DetectFourCCFormat(ddpf, format, pixelFormat);
    if (!(ddpf->dwFlags & DDPF_PALETTEINDEXED8)) {
        RETAILMSG(1, (u"DetectFormat: Unsupported Non-RGB, Non-FOURCC surface.\r\n"));
        return DDERR_UNSUPPORTEDFORMAT;
    }
    if (ddpf->dwRGBBitCount != 8) return DDERR_UNSUPPORTEDFORMAT;
    *pixelFormat = ddgpePixelFormat_8bpp;
    *format = gpe8Bpp;
    return S_OK;
}

// The formats of device object 0's desktop: its primary surface's, or before
// the first mode set those of the mode it offers.
HRESULT DesktopFormat(SurfaceFormatCode* pixelFormat, EGPEFormat* format) {
    Tamber* device = FirstDevice;
    if (!device) return DDERR_UNSUPPORTEDFORMAT;
    // The cast is unchecked: the primary surface has to be a DDGPESurf.
    if (const auto* primary = static_cast<const DDGPESurf*>(device->PrimarySurface())) {
        *pixelFormat = primary->PixelFormat();
        *format = primary->Format();
        return S_OK;
    }
    // Without a primary surface, mode 0 stands in. A failure here returns before either output is
    // written.
    GPEMode mode{};
    if (device->GetModeInfo(&mode, 0) < 0) return DDERR_UNSUPPORTEDFORMAT;
    *format = mode.format;
    // The extended query is optional: when it fails, the code is derived from mode.format, so the
    // function still succeeds.
    GPEModeEx modeEx{};
    *pixelFormat = device->GetModeInfoEx(&modeEx, 0) >= 0 ? modeEx.ePixelFormat
                                                          : EGPEFormatToEDDGPEPixelFormat(mode.format);
    return S_OK;
}

}  // namespace

// YV12 needs its own case because detection files it under gpe16Bpp. It holds 8 bits of luma per
// pixel plus two quarter-size chroma planes of 2 bits each, so a 640x480 picture takes 640 * 480 *
// 12 / 8 = 460800 bytes, not 614400.
int SurfaceBits(EGPEFormat format, SurfaceFormatCode pixelFormat) {
    return pixelFormat == FORMAT_YV12 ? 12 : BppOf(format);
}

// Checks no pointer, unlike TamberGetPixelFormatFromSurfaceDesc, and passes the DirectDraw error
// on unchanged. Its outputs come in the opposite order to that function's.
HRESULT DetectFormat(DWORD /*unused*/, DDPIXELFORMAT* ddpf, EGPEFormat* format, SurfaceFormatCode* pixelFormat) {
    const HRESULT result = DetectFormatOf(ddpf, format, pixelFormat);
    if (result >= 0)
        RETAILMSG(1, (u"Detected surface pixelFormat, format = %d, %d\r\n", *pixelFormat, *format));
    return result;
}

HRESULT TamberGetPixelFormatFromSurfaceDesc(DDSURFACEDESC* desc, SurfaceFormatCode* pixelFormat,
                                            EGPEFormat* format) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"TamberGetPixelFormatFromSurfaceDesc"));
    if (!desc || !pixelFormat || !format) {
        RETAILMSG(1, (u"GetPixelFormatFromSurfaceDesc ERROR - Invalid Parameters\r\n"));
        return E_INVALIDARG;
    }
    HRESULT result;
    // Only this flag makes ddpfPixelFormat count; without it the field is ignored and the
    // desktop's formats are used.
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
        result = DetectFormat(0, &desc->ddpfPixelFormat, format, pixelFormat);
        // The message reads *pixelFormat whether or not detection succeeded, so callers should
        // give the variable a value first.
        RETAILMSG(1, (u"Get pixelFormat %d\r\n", *pixelFormat));
        if (result < 0) {
            // The 24-bit DDERR_INVALIDPIXELFORMAT reaches callers as this too.
            RETAILMSG(1, (u"GetPixelFormatFromSurfaceDesc returned DDERR_UNSUPPORTEDFORMAT\r\n"));
            result = DDERR_UNSUPPORTEDFORMAT;
        }
    } else {
        result = DesktopFormat(pixelFormat, format);
    }
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"GetPixelFormatFromSurfaceDesc"));
    return result;
}

DWORD SurfaceFormatValue(const GPESurf* surface) {
    // The surface must not be null: the cast gives null for a null pointer as well, and the
    // fallback below then calls Format() on it.
    if (const auto* dd = dynamic_cast<const DDGPESurf*>(surface)) return static_cast<DWORD>(dd->PixelFormat());
    return static_cast<DWORD>(EGPEFormatToEDDGPEPixelFormat(surface->Format()));
}
