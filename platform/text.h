// Wide-character text as the platform's core library offers it.
//
// WCHAR is char16_t: write literals as u"..." (or TEXT("...")). The
// formatter follows the platform's wide printf: %s is wide text, %S and %hs
// are narrow text, %ls is wide; %c is a wide character, %C and %hc narrow.
// Integers: %d %i %u %x %X %o with flags - 0 + space #, field width and
// precision (also as *), length h, hh, l (32 bits: LONG and DWORD are 32-bit
// here), ll and I64 (64 bits), z and I (pointer-sized). %p prints the pointer
// as zero-padded upper-case hex of the pointer's width. %f %e %g (and upper
// case) take a double. %% prints a percent sign. A null %s prints "(null)".
// %n writes nothing: its argument is skipped.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/types.h"

#define TEXT(quote) u##quote
#define _T(quote) u##quote

// Lengths and comparisons over zero-terminated WCHAR text. The case-blind
// forms fold ASCII and Latin-1 letters.
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t maxCount);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);

// Bounded string functions: cchDest is the destination's size in characters
// including the terminator. The destination is always terminated (when
// cchDest > 0); truncation returns STRSAFE_E_INSUFFICIENT_BUFFER.
constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007A);
constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057);
constexpr size_t STRSAFE_MAX_CCH = 2147483647;

HRESULT StringCchCopyW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc);
HRESULT StringCchCopyNW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc, size_t cchToCopy);
HRESULT StringCchCatW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc);
// Length of psz not counting the terminator; fails when no terminator lies
// within cchMax characters.
HRESULT StringCchLengthW(const WCHAR* psz, size_t cchMax, size_t* pcchLength);
HRESULT StringCchPrintfW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszFormat, ...);
HRESULT StringCchVPrintfW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszFormat, va_list args);

// The platform's wsprintfW: the caller's buffer is taken to hold the result;
// like the platform's, it never writes more than 1024 characters (terminator
// included). Returns the characters written, terminator not counted.
int wsprintfW(WCHAR* pszDest, const WCHAR* pszFormat, ...);
int wvsprintfW(WCHAR* pszDest, const WCHAR* pszFormat, va_list args);

// The platform's wide sscanf, for the conversions programs read settings
// text with: %d (a signed decimal int) and %f (a float, read as strtof reads
// it: decimal or hexadecimal, inf, nan), each after skipping white space; %%
// and any other character must match the input, and white space in the
// format matches any run of white space, none included. Reading stops at the
// first mismatch, and the fields after it keep what they held. A %d beyond
// the range of a long is taken at that limit and then cut to 32 bits, as
// glibc does. Returns the fields stored, or EOF (-1) when the input ended
// before the first conversion.
constexpr int EOF_SCAN = -1;
int swscanf(const WCHAR* input, const WCHAR* format, ...);
int vswscanf(const WCHAR* input, const WCHAR* format, va_list args);

// Code-page conversion. CP_ACP is taken as Latin-1 (bytes map one to one to
// the first 256 code points; unmappable wide characters become '?'); CP_UTF8
// is UTF-8. cbMultiByte / cchWideChar of -1 means zero-terminated input, the
// terminator included in the result. A zero output size asks for the size.
// Returns the units written (or needed), 0 on failure with last error set.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
int MultiByteToWideChar(UINT codePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte, WCHAR* lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar, char* lpMultiByteStr,
                        int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar);

namespace platform {

// UTF-8 <-> UTF-16. A null pointer gives an empty string.
std::u16string Widen(const char* text);
std::u16string Widen(std::string_view text);
std::string Narrow(const WCHAR* text);
std::string Narrow(std::u16string_view text);

// The formatter behind every wide print of the stand-in (see the top of this
// file for the conversions).
std::u16string FormatWide(const WCHAR* fmt, ...);
std::u16string FormatWideV(const WCHAR* fmt, va_list args);

}  // namespace platform
