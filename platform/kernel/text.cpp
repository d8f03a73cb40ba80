// Wide-string helpers and code-page conversion.
#include "platform/text.h"

#include <algorithm>

#include "platform/error.h"

namespace {

// Covers ASCII and Latin-1 only, so 0xC9 becomes 0xE9 while capitals of other scripts are compared
// as they stand.
WCHAR FoldCase(WCHAR c) {
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    // Latin-1 capitals, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 32);
    return c;
}

// Orders by the value of the 16-bit unit, not by language rules.
int CompareUnits(WCHAR a, WCHAR b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// Counts 16-bit units, so a character stored as a surrogate pair counts as two. The text must be
// terminated.
size_t wcslen(const WCHAR* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// The limit is tested before the unit is read, so nothing past maxCount is touched. A result equal
// to maxCount means no terminator was found.
size_t wcsnlen(const WCHAR* s, size_t maxCount) {
    size_t n = 0;
    while (n < maxCount && s[n] != 0) ++n;
    return n;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Stops at the first difference or at a shared terminator. For "ab" and "abc" the
        // terminator meets c, and the shorter string sorts first.
        if (a[i] != b[i] || a[i] == 0) return CompareUnits(a[i], b[i]);
    }
    return 0;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, SIZE_MAX); }

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        WCHAR ca = FoldCase(a[i]);
        WCHAR cb = FoldCase(b[i]);
        // The order follows the folded units: "_" (0x5F) sorts before "A", which is compared as
        // 0x61.
        if (ca != cb || ca == 0) return CompareUnits(ca, cb);
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, SIZE_MAX); }

// Copies up to cchToCopy units and terminates the result whenever the destination arguments are
// valid. Text that does not fit is cut and reported: "hello" into 4 units leaves "hel" and
// STRSAFE_E_INSUFFICIENT_BUFFER.
HRESULT StringCchCopyNW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc, size_t cchToCopy) {
    if (pszDest == nullptr || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    if (pszSrc == nullptr) {
        pszDest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    size_t n = 0;
    // The n + 1 keeps one unit free for the terminator.
    while (n < cchToCopy && pszSrc[n] != 0 && n + 1 < cchDest) {
        pszDest[n] = pszSrc[n];
        ++n;
    }
    pszDest[n] = 0;
    // Stopping because cchToCopy was reached is not a truncation. Testing n first also avoids
    // reading the source beyond the count the caller allowed.
    bool truncated = n < cchToCopy && pszSrc[n] != 0;
    return truncated ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchCopyW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc) {
    // The destination cannot exceed STRSAFE_MAX_CCH, so this count does not stop the copy before
    // the buffer is full.
    return StringCchCopyNW(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT StringCchCatW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszSrc) {
    if (pszDest == nullptr || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t used = wcsnlen(pszDest, cchDest);
    if (used == cchDest) return STRSAFE_E_INVALID_PARAMETER;  // the destination is not terminated
    // The old terminator is overwritten and its unit counts as free: 8 units holding "abc" leave
    // 5, enough for four characters and a new terminator. A null source leaves the old text in
    // place and returns an error.
    return StringCchCopyW(pszDest + used, cchDest - used, pszSrc);
}

HRESULT StringCchLengthW(const WCHAR* psz, size_t cchMax, size_t* pcchLength) {
    if (psz == nullptr || cchMax > STRSAFE_MAX_CCH) {
        if (pcchLength != nullptr) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    size_t n = wcsnlen(psz, cchMax);
    // cchMax includes the terminator, so "abc" needs at least 4. With 3 no terminator is seen, and
    // the reported length is 0.
    if (n == cchMax) {
        if (pcchLength != nullptr) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (pcchLength != nullptr) *pcchLength = n;
    return S_OK;
}

HRESULT StringCchVPrintfW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszFormat, va_list args) {
    if (pszDest == nullptr || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    if (pszFormat == nullptr) {
        pszDest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    // The text is formatted in full first and cut afterwards, so a short buffer still receives the
    // beginning of the result.
    std::u16string text = platform::FormatWideV(pszFormat, args);
    return StringCchCopyNW(pszDest, cchDest, text.c_str(), text.size());
}

HRESULT StringCchPrintfW(WCHAR* pszDest, size_t cchDest, const WCHAR* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfW(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}

// There is no size argument: the caller's buffer must hold the text and its terminator. The output
// stops at 1023 characters, so 1024 units are enough for any format.
int wvsprintfW(WCHAR* pszDest, const WCHAR* pszFormat, va_list args) {
    constexpr size_t kLimit = 1024;
    std::u16string text = platform::FormatWideV(pszFormat, args);
    size_t n = std::min(text.size(), kLimit - 1);
    std::copy_n(text.begin(), n, pszDest);
    pszDest[n] = 0;
    return static_cast<int>(n);
}

int wsprintfW(WCHAR* pszDest, const WCHAR* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = wvsprintfW(pszDest, pszFormat, args);
    va_end(args);
    return n;
}

namespace {

std::u16string DecodeMultiByte(UINT codePage, std::string_view in) {
    if (codePage == CP_UTF8) return platform::Widen(in);
    std::u16string out;
    out.reserve(in.size());
    // Going through unsigned char prevents sign extension: where char is signed, byte 0xE9 would
    // otherwise become 0xFFE9.
    for (char c : in) out.push_back(static_cast<WCHAR>(static_cast<unsigned char>(c)));
    return out;
}

std::string EncodeMultiByte(UINT codePage, std::u16string_view in, char defaultChar, bool* usedDefault) {
    if (codePage == CP_UTF8) return platform::Narrow(in);
    std::string out;
    out.reserve(in.size());
    for (WCHAR c : in) {
        // Units up to 0xFF map straight to a byte. Both halves of a surrogate pair are above that,
        // so such a character turns into two default characters.
        if (c > 0xFF) {
            out.push_back(defaultChar);
            *usedDefault = true;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Copies the converted text out, or reports its size when the output size is 0.
template <typename Unit>
int DeliverConverted(const std::basic_string<Unit>& text, Unit* out, int outSize) {
    // The size query comes before the null check because callers asking for the size usually pass
    // no buffer.
    if (outSize == 0) return static_cast<int>(text.size());
    if (out == nullptr || outSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Nothing is written when the text does not fit. No terminator is added either: the output has
    // one only if the converted input included it.
    if (text.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    return static_cast<int>(text.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* lpMultiByteStr, int cbMultiByte, WCHAR* lpWideCharStr,
                        int cchWideChar) {
    // The only negative length accepted is -1, which means terminated text.
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 takes the terminator along.
    size_t length =
        cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string text = DecodeMultiByte(codePage, std::string_view(lpMultiByteStr, length));
    return DeliverConverted(text, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* lpWideCharStr, int cchWideChar, char* lpMultiByteStr,
                        int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar) {
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As in MultiByteToWideChar, -1 includes the terminator, so both the output and the returned
    // size count it.
    size_t length = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    bool usedDefault = false;
    std::string text = EncodeMultiByte(codePage, std::u16string_view(lpWideCharStr, length),
                                       lpDefaultChar != nullptr ? *lpDefaultChar : '?', &usedDefault);
    // Set before delivery, so the caller also gets the answer from a size query or when the buffer
    // is too small. The UTF-8 path leaves it FALSE.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return DeliverConverted(text, lpMultiByteStr, cbMultiByte);
}

namespace platform {

std::u16string Widen(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The top bits of the lead byte give the number of bytes that follow. 99 marks a byte that
        // cannot start a sequence, such as a stray continuation byte.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool valid = extra != 99 && i + extra < in.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits. For E2 82 AC the lead gives 0x2, then the
            // value grows to 0x82 and to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);  // a broken sequence stands as one replacement character
            // Moves on by one byte and tries again from there, so the bytes E2 82 at the end of
            // the text give two replacement characters.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // What remains fits in 20 bits, split into two halves of ten. U+1F600 becomes 0xF600,
            // which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(cp));
        }
        i += extra + 1;
    }
    return out;
}

// The null check must come first, since a string_view cannot be built from a null pointer.
std::u16string Widen(const char* text) { return text == nullptr ? std::u16string() : Widen(std::string_view(text)); }

std::string Narrow(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = in[i];
        // A high surrogate counts only together with a low one right after it. The length is
        // tested before the next unit is read.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            // Skips the low half, which has just been used; the loop's own step passes the high
            // half.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        // The value decides the length: one byte below 0x80, two below 0x800, three below 0x10000,
        // otherwise four. U+20AC takes three and becomes E2 82 AC, the reverse of what Widen does.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Narrow(const WCHAR* text) {
    return text == nullptr ? std::string() : Narrow(std::u16string_view(text, wcslen(text)));
}

}  // namespace platform
