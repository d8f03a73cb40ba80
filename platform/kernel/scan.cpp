// The wide scanner: a small subset of sscanf over 16-bit text.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

const WCHAR* SkipSpace(const WCHAR* p) {
    while (IsSpace(*p)) ++p;
    return p;
}

// Signed decimal digits; false when there are none.
bool ScanInt(const WCHAR** cursor, int* out) {
    // Works on a copy, so a failed scan, such as a sign with no digit after it, leaves the
    // caller's cursor where it was.
    const WCHAR* p = *cursor;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    if (*p < u'0' || *p > u'9') return false;
    // Accumulated as a long is, stuck at the limit once past it.
    uint64_t magnitude = 0;
    constexpr uint64_t limit = static_cast<uint64_t>(INT64_MAX) + 1;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        if (magnitude <= limit) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - u'0');
        if (magnitude > limit) magnitude = limit + 1;
    }
    // The result is then cut to its low 32 bits and not held at the limits of int: 4294967297 is
    // stored as 1.
    int64_t value;
    if (negative)
        value = magnitude >= limit ? INT64_MIN : -static_cast<int64_t>(magnitude);
    else
        value = magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
    *out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
    *cursor = p;
    return true;
}

// strtof over the ASCII run at the cursor; false when it reads nothing.
bool ScanFloat(const WCHAR** cursor, float* out) {
    std::string ascii;
    // Each 16-bit unit becomes exactly one char, so the number of chars strtof consumed is also
    // the distance to move the wide cursor.
    for (const WCHAR* p = *cursor; *p != 0 && *p < 0x80; ++p) ascii.push_back(static_cast<char>(*p));
    const char* begin = ascii.c_str();
    char* end = nullptr;
    // strtof may set errno on overflow or underflow; restoring it hides that from the caller.
    const int savedErrno = errno;
    const float value = std::strtof(begin, &end);
    errno = savedErrno;
    if (end == begin) return false;
    *out = value;
    *cursor += end - begin;
    return true;
}

}  // namespace

int vswscanf(const WCHAR* input, const WCHAR* format, va_list args) {
    // EOF_SCAN means the input ran out, or was null, before anything was stored. A mismatch gives
    // the count so far: "12,x" read with "%d,%d" stores 12, matches the comma, fails at x and
    // returns 1.
    if (!input || !format) return EOF_SCAN;
    const WCHAR* in = input;
    int stored = 0;
    for (const WCHAR* f = format; *f != 0; ++f) {
        // White space in the format matches a run of any length in the input, including none.
        if (IsSpace(*f)) {
            in = SkipSpace(in);
            continue;
        }
        if (*f != u'%' || f[1] == u'%') {
            // For "%%" this steps to the second sign, which is then matched like an ordinary
            // character.
            if (*f == u'%') ++f;
            if (*in == 0) return stored == 0 ? EOF_SCAN : stored;
            if (*in != *f) return stored;
            ++in;
            continue;
        }
        // If the format ends in a lone percent sign, f now rests on the terminator. The last
        // branch below returns before the loop could step past it.
        ++f;
        in = SkipSpace(in);
        if (*in == 0) return stored == 0 ? EOF_SCAN : stored;
        if (*f == u'd') {
            int value = 0;
            // On failure the output argument is neither fetched nor written.
            if (!ScanInt(&in, &value)) return stored;
            *va_arg(args, int*) = value;
        } else if (*f == u'f') {
            float value = 0;
            if (!ScanFloat(&in, &value)) return stored;
            *va_arg(args, float*) = value;
        } else {
            // A conversion this scanner does not read ends the scan.
            return stored;
        }
        ++stored;
    }
    return stored;
}

int swscanf(const WCHAR* input, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int stored = vswscanf(input, format, args);
    va_end(args);
    return stored;
}
