// The wide formatter behind NKDbgPrintfW, wsprintfW and StringCchPrintfW.
//
// Numbers are rendered by the C library from a rebuilt narrow conversion, so
// flags, widths and precisions behave exactly as printf defines them; text and
// characters are padded here because they are wide.
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace {

// Walks a wide format string, parses each conversion into a Spec and hands it to the helper for
// its kind, which takes the argument and appends the result. The helpers share one argument list
// by reference, so each must consume exactly what its conversion calls for or the later arguments
// are misread. Numbers go through snprintf and are then widened, while text, characters and
// pointers are padded by a common routine.
enum class Length { Default, Char, Short, Long64, Pointer };

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::Default;
    bool narrowText = false;  // h or S/C: the argument is narrow
    bool wideText = false;    // l: the argument is wide
    WCHAR conversion = 0;
};

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

int ReadNumber(const WCHAR*& p) {
    int n = 0;
    while (IsDigit(*p)) {
        // Digits beyond the limit are still consumed but no longer counted, so the result stops at
        // 999999 at most and cannot overflow an int.
        if (n < 100000) n = n * 10 + (*p - u'0');
        ++p;
    }
    return n;
}

// Parses flags, width, precision and length after the '%'; leaves p on the
// conversion character.
Spec ParseSpec(const WCHAR*& p, va_list& args) {
    Spec spec;
    while (*p == u'-' || *p == u'0' || *p == u'+' || *p == u' ' || *p == u'#')
        spec.flags.push_back(static_cast<char>(*p++));
    if (*p == u'*') {
        int w = va_arg(args, int);
        // As in printf, a negative width argument means left alignment: -5 becomes the '-' flag
        // and width 5.
        if (w < 0) {
            spec.flags.push_back('-');
            w = -w;
        }
        spec.width = w;
        ++p;
    } else if (IsDigit(*p)) {
        spec.width = ReadNumber(p);
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            // A negative value from the argument counts as no precision, since the users of this
            // field test for zero or more.
            spec.precision = va_arg(args, int);
            ++p;
        } else {
            // A '.' without digits reads as 0, so "%.s" prints no text.
            spec.precision = ReadNumber(p);
        }
    }
    if (*p == u'h') {
        ++p;
        spec.narrowText = true;
        spec.length = Length::Short;
        if (*p == u'h') {
            ++p;
            spec.length = Length::Char;
        }
    } else if (*p == u'l') {
        ++p;
        // A single l leaves the length at its 32-bit default and matters only for text and
        // characters; a second l selects 64 bits.
        spec.wideText = true;
        if (*p == u'l') {
            ++p;
            spec.length = Length::Long64;
        }
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        p += 3;
        spec.length = Length::Long64;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
        p += 3;
    } else if (*p == u'I' || *p == u'z') {
        ++p;
        spec.length = Length::Pointer;
    }
    // This is 0 when the format ends inside a conversion, and p then rests on the terminator,
    // which the caller has to handle.
    spec.conversion = *p;
    return spec;
}

// Puts the parsed parts back in printf order: flag "0", width 8, length "ll" and conversion 'X'
// give "%08llX".
std::string NarrowConversion(const Spec& spec, const char* length, char conversion) {
    // Built by appending only: GCC 12 at -O3 misreads "." + std::to_string()
    // as an overlapping copy (-Wrestrict).
    std::string f = "%";
    f += spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) {
        f += '.';
        f += std::to_string(spec.precision);
    }
    f += length;
    f += conversion;
    return f;
}

template <typename T>
void AppendNumber(std::u16string& out, const std::string& conversion, T value) {
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    if (n < 0) return;
    // snprintf returns the full length without the terminator, so a smaller value means the output
    // fitted. Otherwise, as with a width of 600, a second pass writes into a string of the exact
    // size plus one for the terminator.
    if (static_cast<size_t>(n) < sizeof buffer) {
        out += platform::Widen(std::string_view(buffer, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    big.resize(static_cast<size_t>(n));
    out += platform::Widen(big);
}

// Integers are read at their length, then widened to 64 bits (sign-extended
// for %d and %i) so that one conversion renders every length.
void AppendInteger(std::u16string& out, const Spec& spec, va_list& args) {
    unsigned bits = 32;  // l is 32 bits here, as LONG and DWORD are
    unsigned long long raw = 0;
    switch (spec.length) {
        case Length::Long64:
            raw = va_arg(args, unsigned long long);
            bits = 64;
            break;
        case Length::Pointer:
            raw = va_arg(args, size_t);
            bits = sizeof(size_t) * 8;
            break;
        case Length::Short:
            // Variadic calls promote short and char to int, so a full int is read here and cut to
            // size below.
            raw = va_arg(args, unsigned);
            bits = 16;
            break;
        case Length::Char:
            raw = va_arg(args, unsigned);
            bits = 8;
            break;
        case Length::Default: raw = va_arg(args, unsigned); break;
    }
    // Drops the bits above the chosen length, so %hx of 0x12345 prints 2345. The 64-bit case is
    // skipped because shifting by 64 is undefined.
    if (bits < 64) raw &= (1ull << bits) - 1;
    char conv = static_cast<char>(spec.conversion == u'i' ? u'd' : spec.conversion);
    std::string conversion = NarrowConversion(spec, "ll", conv);
    if (conv != 'd') {
        AppendNumber(out, conversion, raw);
        return;
    }
    bool negative = bits < 64 && ((raw >> (bits - 1)) & 1) != 0;
    // For %hd with 0xFFFF, bit 15 is set, so the upper 48 bits are filled with ones and the value
    // becomes -1. A 64-bit value already carries its sign.
    long long value = negative ? static_cast<long long>(raw | ~((1ull << bits) - 1)) : static_cast<long long>(raw);
    AppendNumber(out, conversion, value);
}

// Pads with spaces only, so a '0' flag has no effect here. Text longer than the width is kept
// whole.
void AppendPadded(std::u16string& out, const Spec& spec, std::u16string_view text) {
    size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    bool left = spec.flags.find('-') != std::string::npos;
    size_t pad = text.size() < width ? width - text.size() : 0;
    if (!left) out.append(pad, u' ');
    out += text;
    if (left) out.append(pad, u' ');
}

void AppendText(std::u16string& out, const Spec& spec, va_list& args) {
    // On the board %s is wide and %S narrow; h and l force either.
    bool narrow = spec.narrowText || (spec.conversion == u'S' && !spec.wideText);
    std::u16string text;
    if (narrow) {
        const char* s = va_arg(args, const char*);
        text = s == nullptr ? u"(null)" : platform::Widen(s);
    } else {
        const WCHAR* s = va_arg(args, const WCHAR*);
        text = s == nullptr ? u"(null)" : std::u16string(s, wcslen(s));
    }
    // Precision cuts the text before padding and counts UTF-16 units after any widening: "%5.2s"
    // of "abc" gives three spaces and "ab".
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
        text.resize(static_cast<size_t>(spec.precision));
    AppendPadded(out, spec, text);
}

void AppendCharacter(std::u16string& out, const Spec& spec, va_list& args) {
    bool narrow = spec.narrowText || (spec.conversion == u'C' && !spec.wideText);
    int value = va_arg(args, int);
    // The cast through unsigned char keeps a narrow character above 127 from being sign-extended:
    // 0xE9 becomes 0x00E9, not 0xFFE9.
    WCHAR c = narrow ? static_cast<WCHAR>(static_cast<unsigned char>(value)) : static_cast<WCHAR>(value);
    AppendPadded(out, spec, std::u16string_view(&c, 1));
}

void AppendPointer(std::u16string& out, const Spec& spec, va_list& args) {
    const void* p = va_arg(args, const void*);
    char buffer[32];
    // Zero-filled to two digits per pointer byte, so with 8-byte pointers 0x1234 prints as
    // 0000000000001234.
    std::snprintf(buffer, sizeof buffer, "%0*zX", static_cast<int>(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(p));
    AppendPadded(out, spec, platform::Widen(buffer));
}

}  // namespace

namespace platform {

std::u16string FormatWideV(const WCHAR* fmt, va_list ap) {
    std::u16string out;
    if (fmt == nullptr) return out;
    va_list args;
    // Works on a copy, so the caller's list is not advanced and still needs its own va_end.
    va_copy(args, ap);
    for (const WCHAR* p = fmt; *p != 0; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        const WCHAR* start = p;
        ++p;
        Spec spec = ParseSpec(p, args);
        switch (spec.conversion) {
            case u'%': out.push_back(u'%'); break;
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o': AppendInteger(out, spec, args); break;
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
                AppendNumber(out, NarrowConversion(spec, "", static_cast<char>(spec.conversion)), va_arg(args, double));
                break;
            case u's':
            case u'S': AppendText(out, spec, args); break;
            case u'c':
            case u'C': AppendCharacter(out, spec, args); break;
            case u'p': AppendPointer(out, spec, args); break;
            // The argument is still consumed, which keeps later conversions in step.
            case u'n': va_arg(args, void*); break;  // never writes through the argument
            case 0:
                // A lone '%' at the end: print what was there.
                out.append(start, p);
                // Steps back so that the loop's increment lands on the terminator and ends the
                // loop, not one past it.
                --p;
                break;
            // An unknown conversion is printed as written, from the '%' to its last character, and
            // takes no argument for the value itself.
            default: out.append(start, p + 1); break;
        }
    }
    va_end(args);
    return out;
}

std::u16string FormatWide(const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::u16string out = FormatWideV(fmt, args);
    va_end(args);
    return out;
}

}  // namespace platform
