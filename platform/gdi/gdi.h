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

#include <functional>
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

// SetBkMode: whether text and hatched drawing fill behind themselves.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// GetStockObject indices (the ones the control utility asks for, and the
// DC's defaults: a new DC draws with WHITE_BRUSH and BLACK_PEN, and
// SelectObject hands those back as the objects it replaced).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// DrawTextW format bits.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;

// GetObjectW's answer for a bitmap.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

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
// The reverse: a PNG file's pixels as red, green, blue bytes row by row.
// False when the file cannot be read as a PNG, with libpng's reason in
// *error when given.
bool ReadRgbPng(const std::string& path, DWORD* width, DWORD* height, std::vector<BYTE>* rgb,
                std::string* error = nullptr);

// A DC on `surface` (a bitmap; here a window's) whose logical (0, 0) lies at
// `origin` of the surface and which draws nothing outside `clip` (surface
// coordinates). The windowing stand-in gives these out for its windows;
// clip limits set on the DC narrow `clip`, never widen it.
HDC CreateSurfaceDc(HBITMAP surface, POINT origin, const RECT& clip);

// A bitmap of 16 (5-6-5) or 32 (8-8-8) bits per pixel that the display
// driver makes in its own memory (DrvCreateDeviceBitmap) whatever the
// display's depth, as the subsystem places a program's surfaces of another
// depth in device memory. Null when the driver makes none.
HBITMAP CreateDeviceBitmap(HDC hdc, int width, int height, UINT bitsPerPixel);

// What GetDeviceCaps answers for HORZRES and VERTRES on a display DC, in
// place of the primary's size, so that a program's screen-size check can
// meet sizes the driver has no mode of; drawing still covers the primary.
// A width or height of 0 ends it; StopDisplay does too.
void SetReportedResolution(LONG width, LONG height);

// Hands every Polyline call's points to `observer` before they are drawn
// (an empty function: none), so that a test can see how many points a
// picture draws with.
void SetPolylineObserver(std::function<void(const POINT* points, int count)> observer);

// The text face DrawTextW renders (DejaVu Sans through FreeType, one bit per
// pixel); false when the font file is missing, and text then draws nothing.
bool TextFontAvailable();
// Height in pixels of one line of text.
int TextLineHeight();

}  // namespace gdi

// ---- The escape tap ----
// Sits in front of the driver on ExtEscape. While recording it keeps every
// call; an armed answer serves one call of (code, request number: the first
// input DWORD) with the given result and output bytes without reaching the
// driver. Every other call reaches the driver as before.
namespace gdi {

struct EscapeCall {
    int code = 0;
    std::vector<BYTE> input;
    int outputSize = 0;  // as declared by the caller
    int result = 0;
    std::vector<BYTE> output;  // what the caller's buffer held afterwards
    bool fromTap = false;      // answered by an armed answer
};

void SetEscapeRecording(bool on);  // off at start; turning it on clears the log
std::vector<EscapeCall> EscapeLog();
void ArmEscapeAnswer(int code, DWORD requestNumber, int result, std::vector<BYTE> output);
void DisarmEscapeAnswers();

}  // namespace gdi

// ---- GDI calls ----

// "DISPLAY" (case-blind) with device null, u"DISPLAY" or u"DISPLAY1" gives a
// DC on monitor 0; u"DISPLAY2" on monitor 1. Null for anything else or when
// the monitor has no mode set.
HDC CreateDC(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const void* lpInitData);
// As CreateDC; also (null, device) for a device name that starts with a
// backslash, whose last part names the display ("\\.\DISPLAY2").
HDC CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const void* lpInitData);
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
// A system-memory bitmap from top-down rows of 1, 8, 16, 24 or 32 bits each
// padded to a whole WORD, as the platform defines them (16 bit: 5-6-5;
// 32 bit: 8-8-8); bits may be null (zeros).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 (or any size) pattern brush from a bitmap.
HBRUSH CreatePatternBrush(HBITMAP hbm);
// Widths 0 and 1 draw one pixel wide; a wider pen stamps a width x width
// square, its top-left corner on the pixel, at each pixel a one-pixel line
// would draw. Joins are where the squares of both lines meet: at width 2
// that covers the outer corner pixel a bevel's cut passes through.
HPEN CreatePen(int style, int width, COLORREF color);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Stock objects are never deleted (TRUE all the same).
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
// A bitmap's size and layout into a BITMAP; the bytes written, 0 otherwise.
int GetObjectW(HGDIOBJ obj, int size, void* out);
// The state stack: SaveDC gives the new depth (0 on failure); RestoreDC
// takes a depth, or a negative count back from the top.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int SetBkMode(HDC hdc, int mode);
// The colour a pixel of c reads back as on the DC's surface.
COLORREF GetNearestColor(HDC hdc, COLORREF color);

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
// Stretches the source onto the destination, leaving out source pixels of
// the key colour. A negative width or height mirrors: the picture lands in
// [x + w, x) (or [y + h, y)) turned over; both negative turn it by 180 degrees.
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

// The shapes below cover pixels by their centres, right and bottom edges
// excluded like Rectangle's; the pen draws the outermost ring of covered
// pixels and the brush the rest (NULL_PEN: the brush fills everything).
// RoundRect's corners are quarter ellipses of width x height.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Filled by the even-odd rule at pixel centres, then outlined with the pen.
BOOL Polygon(HDC hdc, const POINT* points, int count);
// Lines from point to point as LineTo draws them (each without its end).
BOOL Polyline(HDC hdc, const POINT* points, int count);
// One line from rect's left and top (DT_SINGLELINE), or lines split at '\n';
// aligned by DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM, clipped to rect
// unless DT_NOCLIP. The text colour draws the glyphs, the background colour
// fills behind each line when the mode is OPAQUE. count -1: zero-terminated.
// Returns the height of the text drawn; DT_CALCRECT only measures, into rect.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
