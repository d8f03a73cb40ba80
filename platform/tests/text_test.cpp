// The wide formatter and string helpers the driver prints and copies with.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "platform/error.h"
#include "platform/text.h"

namespace {

// One row of the conversion table. The formatter runs while the table is being built, so every
// call has finished before the first comparison; what only labels a failing row.
struct FormatCase {
    const char* what;
    std::u16string got;
    std::u16string want;
};

TEST(FormatWide, RendersEachConversionAsThePlatformPrintfDoes) {
    // Target of the %n row. It has to come through the whole table unchanged, which the check
    // after the loop confirms.
    int value = 42;
    // Some rows turn on exact rules. %hd keeps the low 16 bits, so 0x12345 becomes 0x2345, which
    // is 9029, and %hu of 0x1FFFF becomes 65535. In %05d the sign counts towards the width, so -42
    // gives -0042. The %.2f value is 1.006, clear of the tie at 1.005, whose binary form lies
    // slightly below it.
    const FormatCase cases[] = {
        {"wide %s", platform::FormatWide(u"[%s]", u"Tamber"), u"[Tamber]"},
        {"narrow %S", platform::FormatWide(u"[%S]", "vSolidFill"), u"[vSolidFill]"},
        {"narrow %hs", platform::FormatWide(u"[%hs]", "HALInit"), u"[HALInit]"},
        {"wide %ls", platform::FormatWide(u"[%ls]", u"wide"), u"[wide]"},
        {"null %s", platform::FormatWide(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {"width right", platform::FormatWide(u"[%8s]", u"ab"), u"[      ab]"},
        {"width left", platform::FormatWide(u"[%-8s]", u"ab"), u"[ab      ]"},
        {"precision cuts text", platform::FormatWide(u"[%.3s]", u"abcdef"), u"[abc]"},
        {"%d negative", platform::FormatWide(u"%d", -17), u"-17"},
        {"%i", platform::FormatWide(u"%i", 2147483647), u"2147483647"},
        {"%u of 0xFFFFFFFF", platform::FormatWide(u"%u", 0xFFFFFFFFu), u"4294967295"},
        {"%x", platform::FormatWide(u"%x", 0xBEEFu), u"beef"},
        {"%X", platform::FormatWide(u"%X", 0xBEEFu), u"BEEF"},
        {"%08x", platform::FormatWide(u"0x%08x", 0x1F0u), u"0x000001f0"},
        {"%#x", platform::FormatWide(u"%#x", 255u), u"0xff"},
        {"%5d", platform::FormatWide(u"[%5d]", 42), u"[   42]"},
        {"%-5d", platform::FormatWide(u"[%-5d]", 42), u"[42   ]"},
        {"%05d negative", platform::FormatWide(u"%05d", -42), u"-0042"},
        {"%+d", platform::FormatWide(u"%+d", 5), u"+5"},
        {"%*d", platform::FormatWide(u"[%*d]", 4, 7), u"[   7]"},
        {"%ld is 32-bit",
         platform::FormatWide(u"%ld %lu %lx", static_cast<LONG>(-1), static_cast<DWORD>(7), static_cast<DWORD>(0xABCD)),
         u"-1 7 abcd"},
        {"%hd truncates", platform::FormatWide(u"%hd %hu", 0x12345, 0x1FFFF), u"9029 65535"},
        {"%I64d", platform::FormatWide(u"%I64d", static_cast<long long>(-5000000000LL)), u"-5000000000"},
        {"%llx", platform::FormatWide(u"%llx", 0x123456789ABCull), u"123456789abc"},
        {"%c wide", platform::FormatWide(u"%c%c", u'O', 0x00E9), u"O\u00e9"},
        {"%hc narrow", platform::FormatWide(u"%hc", 'x'), u"x"},
        {"%.2f", platform::FormatWide(u"GR:%.2f", 1.005 + 0.001), u"GR:1.01"},
        {"%f", platform::FormatWide(u"%f", 2.5), u"2.500000"},
        {"%6.1f", platform::FormatWide(u"[%6.1f]", -3.14159), u"[  -3.1]"},
        {"%%", platform::FormatWide(u"100%%"), u"100%"},
        {"%n writes nothing", platform::FormatWide(u"a%nb", &value), u"ab"},
        {"unknown conversion kept", platform::FormatWide(u"%q"), u"%q"},
        {"lone % at the end", platform::FormatWide(u"50%"), u"50%"},
        {"gamma scheme record", platform::FormatWide(u"GR:%.2f GG:%.2f Piv:%d Cali:%d", 1.0, 0.5, 3, 0),
         u"GR:1.00 GG:0.50 Piv:3 Cali:0"},
        {"mixed narrow and wide", platform::FormatWide(u"Tamber : Entering func --> %S\r\n", "vPatFill"),
         u"Tamber : Entering func --> vPatFill\r\n"},
    };
    // Both sides become UTF-8 so that a mismatch prints as readable text. A failed row does not
    // stop the ones after it.
    for (const FormatCase& c : cases) EXPECT_EQ(platform::Narrow(c.got), platform::Narrow(c.want)) << c.what;
    // Had %n stored the count of characters so far, as standard printf does, value would now be 1.
    EXPECT_EQ(value, 42);
}

TEST(FormatWide, PointerIsZeroPaddedUpperHexOfPointerWidth) {
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0xABCDEF));
    // 0xABCDEF fills six digits and zeros make up the rest: ten of them with 8-byte pointers, two
    // with 4-byte ones.
    EXPECT_EQ(platform::FormatWide(u"%p", p), std::u16string(sizeof(void*) * 2 - 6, u'0') + u"ABCDEF");
}

TEST(StringCchPrintfW, TruncatesAndAlwaysTerminates) {
    WCHAR buffer[8];
    // Fills the buffer with nonzero units, so a terminator found later must have been written by
    // the call under test.
    std::memset(buffer, 0x55, sizeof buffer);
    // The full text, Monitor-12345, has 13 characters. Seven fit beside the terminator, which cuts
    // it just before the dash.
    EXPECT_EQ(StringCchPrintfW(buffer, 8, u"%s-%d", u"Monitor", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"Monitor");
    // Seven characters and the terminator fill the buffer exactly, which still counts as success.
    EXPECT_EQ(StringCchPrintfW(buffer, 8, u"%dx%d", 640, 480), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"640x480");
    // With size 0 there is no room even for a terminator, so this is a bad parameter and not a
    // truncation.
    EXPECT_EQ(StringCchPrintfW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
}

TEST(WsprintfW, StopsAtThePlatformLimitOf1024Characters) {
    std::u16string big(3000, u'a');
    // The buffer is larger than the 3000-character input, so only the function's own limit can cut
    // the text. The # fill shows where writing stopped.
    std::vector<WCHAR> buffer(4000, u'#');
    // 1023 characters plus the terminator at index 1023 make up the 1024 limit; index 1024 must
    // still hold the fill.
    EXPECT_EQ(wsprintfW(buffer.data(), u"%s", big.c_str()), 1023);
    EXPECT_EQ(buffer[1023], 0);
    EXPECT_EQ(buffer[1024], u'#');
}

TEST(StringCch, CopyAndCatStayWithinTheBuffer) {
    WCHAR buffer[6] = {};
    EXPECT_EQ(StringCchCopyW(buffer, 6, u"abc"), S_OK);
    // Two of the three characters fit after abc, since the sixth place is kept for the terminator.
    EXPECT_EQ(StringCchCatW(buffer, 6, u"def"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    // Starts at a wrong value, so a call that reports success without storing the length is
    // caught.
    size_t length = 99;
    EXPECT_EQ(StringCchLengthW(buffer, 6, &length), S_OK);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(StringCchLengthW(buffer, 5, &length), STRSAFE_E_INVALID_PARAMETER);  // no terminator within 5
    // Copies at most two characters and terminates after them, replacing the longer text that was
    // there.
    EXPECT_EQ(StringCchCopyNW(buffer, 6, u"xyz", 2), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"xy");
}

TEST(WideCompare, OrdersAndFoldsCase) {
    EXPECT_EQ(wcslen(u"Tamber"), 6u);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
    // The strings differ only at index 3, which a count of 3 never reaches.
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(_wcsicmp(u"DRIVERS\\Display", u"drivers\\DISPLAY"), 0);
    // É and é lie outside ASCII, so this passes only if Latin-1 letters are folded too.
    EXPECT_EQ(_wcsicmp(u"\u00c9cran", u"\u00e9CRAN"), 0);
    EXPECT_NE(_wcsicmp(u"a", u"b"), 0);
    EXPECT_EQ(_wcsnicmp(u"ShowImgDLL", u"SHOWIMG", 7), 0);
}

TEST(Widen, RoundTripsUtf8IncludingSurrogatePairs) {
    // Covers UTF-8 sequences of one to four bytes. The last character, U+1F5A5, needs two UTF-16
    // units, D83D and DDA5.
    const char* text = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x96\xA5";  // "Grüß € 🖥"
    std::u16string wide = platform::Widen(text);
    EXPECT_EQ(wide, u"Gr\u00fc\u00df \u20ac \U0001F5A5");
    EXPECT_EQ(platform::Narrow(wide), text);
    EXPECT_EQ(platform::Widen("\xC3"), u"\uFFFD");  // a cut sequence does not read past the end
}

TEST(MultiByteToWideChar, ConvertsTheAnsiMonitorNameWithinItsBuffer) {
    WCHAR name[14];
    // A length of -1 counts the terminator too: ten letters plus one give 11.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "SyncMaster", -1, name, 14), 11);
    EXPECT_EQ(std::u16string(name), u"SyncMaster");
    // 19 characters and a terminator need 20 places, but name has 14. The result is 0, and the
    // reason has to be read from the last error before another call can change it.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "A name far too long", -1, name, 14), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An explicit length adds no terminator, and an output size of 0 only asks for the size: three
    // bytes need three units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9t\xE9", 3, nullptr, 0), 3);
    char narrow[8];
    BOOL usedDefault = FALSE;
    // The euro sign has no Latin-1 code, so it becomes a question mark and sets usedDefault. The 4
    // includes the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u20acb", -1, narrow, 8, nullptr, &usedDefault), 4);
    EXPECT_STREQ(narrow, "a?b");
    EXPECT_TRUE(usedDefault);
}

}  // namespace

namespace {

// One input and format pair for both scanners. It holds no expected values, because the host
// library's result is the expectation.
struct ScanCase {
    const char* input;
    const char* format;  // up to three %d or %f, as the letters in `kinds` say
    const char* kinds;
};

// Widens byte by byte, which is enough for the ASCII rows here. The host's swscanf takes wchar_t,
// a different type from WCHAR.
std::wstring ToWchar(const char* text) { return std::wstring(text, text + std::strlen(text)); }

TEST(Swscanf, StoresAndStopsAsGlibcDoes) {
    // The rows include early stops: SA:x stores one field and leaves the other two alone, an empty
    // input gives EOF, and Y:1 gives 0 because the first letter does not match.
    const ScanCase cases[] = {
        {"HU:12 SA:-7 BR:300", "HU:%d SA:%d BR:%d", "ddd"},
        {"HU:12 SA:x BR:300", "HU:%d SA:%d BR:%d", "ddd"},
        {"HU:+5 SA:- 5", "HU:%d SA:%d", "dd"},
        {"A:99999999999 B:-99999999999 C:2147483648", "A:%d B:%d C:%d", "ddd"},
        {"A:-2147483648 B:2147483647", "A:%d B:%d", "dd"},
        {"GR:1.25 GG:0.5e1 GB:.5", "GR:%f GG:%f GB:%f", "fff"},
        {"GR:inf GG:-INFINITY GB:0x1.8p1", "GR:%f GG:%f GB:%f", "fff"},
        {"GR:1.5GG:   2.5 \t GB:3", "GR:%f GG:%f GB:%f", "fff"},
        {"GR:1e40 GG:1e-50", "GR:%f GG:%f", "ff"},
        {"50% 7", "%d%% %d", "dd"},
        {"", "X:%d", "d"},
        {"   ", "X:%d", "d"},
        {"X:", "X:%d", "d"},
        {"Y:1", "X:%d", "d"},
        {"X:1 Y", "X:%d Y:%d", "dd"},
    };
    for (const ScanCase& c : cases) {
        const std::u16string input = platform::Widen(c.input), format = platform::Widen(c.format);
        // Both sides start from the same distinct values, so fields that neither scanner stores
        // compare equal, while a stray or misplaced store shows up.
        int ours[3] = {-11, -22, -33}, theirs[3] = {-11, -22, -33};
        float oursF[3] = {-1.5f, -2.5f, -3.5f}, theirsF[3] = {-1.5f, -2.5f, -3.5f};
        void* oursArgs[3] = {};
        void* theirsArgs[3] = {};
        for (int i = 0; i < 3; ++i) {
            const bool f = c.kinds[i] == 'f';
            oursArgs[i] = f ? static_cast<void*>(&oursF[i]) : static_cast<void*>(&ours[i]);
            theirsArgs[i] = f ? static_cast<void*>(&theirsF[i]) : static_cast<void*>(&theirs[i]);
            // Stops at the end of kinds, before the next pass could read beyond its terminator.
            if (c.kinds[i + 1] == 0) break;
        }
        // Three pointers are passed whatever the format uses. The surplus ones are null and are
        // never read, since the format has no conversion for them.
        const int ourCount = swscanf(input.c_str(), format.c_str(), oursArgs[0], oursArgs[1], oursArgs[2]);
        const int theirCount = std::swscanf(ToWchar(c.input).c_str(), ToWchar(c.format).c_str(), theirsArgs[0],
                                            theirsArgs[1], theirsArgs[2]);
        EXPECT_EQ(ourCount, theirCount) << c.input;
        // Compares all slots of both arrays, including those the row does not use.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ours[i], theirs[i]) << c.input << " field " << i;
            // Exact equality also holds for the infinities. No row yields a nan, which would
            // compare unequal even to itself.
            EXPECT_EQ(oursF[i], theirsF[i]) << c.input << " field " << i;
        }
    }
}

}  // namespace
