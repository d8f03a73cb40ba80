// Stand-in for the graphics subsystem: it loads the display driver by name as
// the system does (DisplayInit, then DrvEnableDriver), enables the device and
// sets its mode through the DDI table, realises the palette, and offers the
// GDI calls that programs make on the display: device contexts, escapes,
// bitmaps, brushes and pens, and drawing that reaches the driver through its
// DDI entries exactly as on the board.
//
// One display driver is loaded at a time (the graphics subsystem is one per
// system). Calls before a driver is loaded fail the way GDI does (null, 0
// or FALSE).
#pragma once

#include <string>
#include <vector>

#include "platform/gpe/ddi.h"
#include "platform/gpe/line_parms.h"

using HGDIOBJ = void*;
using HBITMAP = void*;
using HBRUSH = void*;
using HPEN = void*;
using COLORREF = DWORD;  // 0x00BBGGRR

constexpr COLORREF MakeRGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
#ifndef RGB
#define RGB(r, g, b) MakeRGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b))
#endif
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Raster operations as GDI numbers them: the ROP3 in bits 16-23.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// MaskBlt's ROP4: the foreground ROP3 (mask bit 1) in bits 16-23 of fore,
// the background ROP3 (mask bit 0) taken from bits 16-23 of back.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;

// ---- The graphics subsystem's start-up of the display ----
namespace gdi {

// Loads the driver module (e.g. u"Orvasta.dll"), calls DisplayInit(name,
// monitors) and DrvEnableDriver(DDI_DRIVER_VERSION, ...). FALSE when the
// module or an export is missing, DisplayInit gives 0 or the table is not
// filled; nothing stays loaded then.
BOOL LoadDisplayDriver(LPCWSTR driverName, ULONG monitors);
// Enables monitor's device (DrvEnablePDEV); FALSE when the driver gives none.
BOOL EnableDevice(ULONG monitor);
// Sets mode modeId on the enabled device (DrvEnableSurface) and, for a mode of
// 8 bits per pixel, realises the mode's palette through DrvSetPalette.
BOOL SetDisplayMode(ULONG monitor, ULONG modeId);
// Load, enable monitor 0..monitors-1 and set mode modeId on each.
BOOL StartDisplay(LPCWSTR driverName, ULONG monitors, ULONG modeId);
// Disables every surface and device and unloads the driver. Delete the
// program's DCs, bitmaps and brushes first: device bitmaps belong to the driver.
void StopDisplay();

// What the subsystem holds for the loaded driver.
const DRVENABLEDATA* DriverTable();
PFN DriverEntry(ULONG iFunc);
DHPDEV Device(ULONG monitor);
const SURFOBJ* PrimarySurface(ULONG monitor);  // null before a mode set
const DEVINFO* DeviceInfo(ULONG monitor);
std::vector<GPEMode> Modes(ULONG monitor);
// The palette realised for monitor (empty unless its mode has 8 bpp).
std::vector<PALETTEENTRY> RealisedPalette(ULONG monitor);

// The surface a DC draws on (the primary or the selected bitmap); null for a
// memory DC without a bitmap.
const SURFOBJ* SurfaceOf(HDC hdc);

// A PNG of a surface. A surface the subsystem knows (a primary, a bitmap)
// reads through its own format: the display's colour masks (DrvGetMasks) or a
// bitmap's, and the realised palette at 8 bpp. Any other surface reads with
// the standard masks (5-6-5; 8-8-8 at 24 and 32 bpp) and, at 8 bpp, through
// `palette` (null: a grey ramp); 1 bpp is black and white. A palette given
// for a known surface overrides its own. False on any failure, with the
// reason in *error when given.
bool WritePng(const std::string& path, const SURFOBJ& surface, const PALETTEENTRY* palette,
              std::string* error = nullptr);
// The display (or the DC's bitmap) as PNG.
bool WritePng(const std::string& path, HDC hdc, std::string* error = nullptr);
// A PNG of width x height pixels given as red, green, blue bytes row by row
// (rgb holds width * height * 3 bytes), such as a picture a monitor shows.
bool WriteRgbPng(const std::string& path, DWORD width, DWORD height, const std::vector<BYTE>& rgb,
                 std::string* error = nullptr);

}  // namespace gdi

// ---- GDI calls ----

// "DISPLAY" (case-blind) with device null, u"DISPLAY" or u"DISPLAY1" gives a
// DC on monitor 0; u"DISPLAY2" on monitor 1. Null for anything else or when
// the monitor has no mode set.
HDC CreateDC(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const void* lpInitData);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

// Hands every escape to the driver's DrvEscape with the DC's surface; the
// class library answers GETGAMMAVALUE and SETGAMMAVALUE itself and the
// driver's DeviceEscape everything else, QUERYESCSUPPORT included. Returns
// the entry's result; 0 for a DC that is not a display DC.
int ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput, LPSTR lpszOutData);

// A bitmap in the display's format: device memory when the driver makes one
// (DrvCreateDeviceBitmap), else system memory.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A system-memory bitmap, top-down rows of 1, 8, 16, 24 or 32 bits each
// padded to 4 bytes (16 bit: 5-6-5; 32 bit: 8-8-8); bits may be null (zeros).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 (or any size) pattern brush from a bitmap.
HBRUSH CreatePatternBrush(HBITMAP hbm);
HPEN CreatePen(int style, int width, COLORREF color);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);

COLORREF SetTextColor(HDC hdc, COLORREF color);  // 0 bits of mono sources
COLORREF SetBkColor(HDC hdc, COLORREF color);    // 1 bits of mono sources
int SetROP2(HDC hdc, int rop2);                  // line mix; R2_COPYPEN at start
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
// Limits drawing to the rectangle (DC_RECT) or to several (DC_COMPLEX);
// null or zero rectangles remove the limit.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
BOOL SetClipRects(HDC hdc, const RECT* rects, UINT count);

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, DWORD rop);
BOOL MaskBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop4);
BOOL StretchBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL TransparentImage(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc,
                      int wSrc, int hSrc, COLORREF transparent);
BOOL AlphaBlend(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION blend);
BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG nVertex, PVOID mesh, ULONG nMesh, ULONG mode);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
// Outline with the pen, inside filled with the brush; right and bottom excluded.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Reads the pixel from the surface's memory; CLR_INVALID outside it.
COLORREF GetPixel(HDC hdc, int x, int y);
