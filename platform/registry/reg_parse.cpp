// Reading the .reg text format. The whole text is parsed into a list of
// changes first and applied only when every line was good, so a bad file
// changes nothing.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/registry/encoding.h"
#include "platform/registry/store.h"
#include "platform/text.h"

namespace platform {
namespace {

// Turns the text of a .reg file into an ordered list of Change records and replays them on the
// registry store. LoadRegFile reads the bytes and hands them to LoadRegText, which decodes them to
// UTF-8, splits them into lines and runs a Parser over them. The parser remembers the last key
// line, and each value line becomes a Change under that key. The store's lock is taken once for
// the whole replay, so other holders see the file applied completely or not at all. List order
// matters: a key may be deleted and then created again.
struct Change {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    int root;
    // Key names from below the root downwards; empty means the root key itself.
    std::vector<std::u16string> path;
    // Empty for the default value, written as @, and for the two key changes.
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct ParseError {
    size_t line;  // 1-based
    std::string what;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds s alone, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

// The text before a ';' comment that lies outside quotes, trimmed.
std::string_view WithoutComment(std::string_view s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Inside quotes a backslash hides the next character, so in "a\";b" neither the inner
        // quote nor the semicolon ends anything. Outside quotes a backslash is the line
        // continuation and hides nothing.
        if (quoted && s[i] == '\\') {
            ++i;
        } else if (s[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && s[i] == ';') {
            return Trim(s.substr(0, i));
        }
    }
    return Trim(s);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts 1 to maxDigits digits and writes *value only on success. maxDigits must not exceed 8,
// because each digit shifts in 4 bits and a DWORD holds 32.
bool ParseHexNumber(std::string_view s, size_t maxDigits, DWORD* value) {
    if (s.empty() || s.size() > maxDigits) return false;
    DWORD v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *value = v;
    return true;
}

class Parser {
public:
    // The parser owns the lines because Run and its helpers work on views into them; lines_ must
    // stay unchanged during a run.
    explicit Parser(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Throws nothing; returns the first error, if any.
    std::optional<ParseError> Run(std::vector<Change>* changes) {
        bool seenContent = false;
        // The position is a member because JoinContinued moves it past continuation lines; the
        // increment here then goes on after the last line consumed.
        for (line_ = 0; line_ < lines_.size(); ++line_) {
            std::string_view text = Trim(lines_[line_]);
            if (text.empty() || text.front() == ';') continue;
            bool first = !seenContent;
            seenContent = true;
            // A header counts only as the first line that is neither blank nor a comment. It may
            // be absent, and further down it is unexpected text.
            if (first && (text == "REGEDIT4" || text == "Windows Registry Editor Version 5.00")) continue;
            // Kept apart from line_ so that an error in a value spread over several lines is
            // reported at the line where the value starts.
            size_t startLine = line_;
            std::optional<std::string> what;
            if (text.front() == '[')
                what = ParseKeyLine(text, changes);
            else if (text.front() == '"' || text.front() == '@')
                what = ParseValueLine(text, changes);
            else
                what = "unexpected text";
            if (what) return ParseError{startLine + 1, *what};
        }
        return std::nullopt;
    }

private:
    std::optional<std::string> ParseKeyLine(std::string_view text, std::vector<Change>* changes) {
        // Searching from the end lets a key name contain ']' itself.
        size_t close = text.rfind(']');
        if (close == std::string_view::npos) return "missing ']' after the key";
        std::string_view after = Trim(text.substr(close + 1));
        if (!after.empty() && after.front() != ';') return "unexpected text after the key";
        // Key names may begin or end with spaces: the text inside the brackets
        // is taken as it stands, as the writer writes it.
        std::string_view inside = text.substr(1, close - 1);
        // A leading '-' asks for deletion: [-HKLM\A\B] removes B with everything below it.
        bool remove = !inside.empty() && inside.front() == '-';
        if (remove) inside.remove_prefix(1);
        // Without a backslash this is npos, the substr calls below take the whole text as the root
        // name, and the path stays empty.
        size_t slash = inside.find('\\');
        int root = registry::RootIndexByName(inside.substr(0, slash));
        if (root < 0) return "unknown root key '" + std::string(inside.substr(0, slash)) + "'";
        std::vector<std::u16string> path;
        if (slash != std::string_view::npos && !registry::SplitPath(Widen(inside.substr(slash + 1)), &path))
            return "empty key name in the path";
        // SplitPath accepts an empty path, so [HKLM\] has to be refused here.
        if (slash != std::string_view::npos && path.empty()) return "empty key name in the path";
        // Apply takes the last name off the path of a DeleteKey, so that path must not be empty.
        if (remove && path.empty()) return "a root key cannot be deleted";
        changes->push_back(Change{remove ? Change::DeleteKey : Change::CreateKey, root, path, {}, REG_NONE, {}});
        // The current key changes only after the whole line was accepted. The value lines that
        // follow read these four members.
        haveKey_ = true;
        keyDeleted_ = remove;
        root_ = root;
        path_ = path;
        return std::nullopt;
    }

    std::optional<std::string> ParseValueLine(std::string_view text, std::vector<Change>* changes) {
        if (!haveKey_) return "value outside a key";
        // A value here would bring the key back, since applying SetValue creates missing keys.
        if (keyDeleted_) return "value under a deleted key";
        std::u16string name;
        if (text.front() == '@') {
            text.remove_prefix(1);
        } else {
            std::string raw;
            // ReadQuoted also moves text past the closing quote, which leaves the '=' next.
            if (auto what = ReadQuoted(text, &raw)) return what;
            name = Widen(raw);
        }
        text = Trim(text);
        if (text.empty() || text.front() != '=') return "missing '=' after the value name";
        text = Trim(text.substr(1));
        // Starts as SetValue without a type; ParseData fills in type and data, or turns it into
        // DeleteValue.
        Change change{Change::SetValue, root_, path_, name, REG_NONE, {}};
        if (auto what = ParseData(text, &change)) return what;
        changes->push_back(std::move(change));
        return std::nullopt;
    }

    // Reads "..." from the front of text (escapes \\ and \"), leaving text
    // after the closing quote.
    static std::optional<std::string> ReadQuoted(std::string_view& text, std::string* out) {
        if (text.empty() || text.front() != '"') return "expected '\"'";
        for (size_t i = 1; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                text.remove_prefix(i + 1);
                return std::nullopt;
            }
            if (c == '\\') {
                // A backslash as the last character escapes nothing, so the string counts as
                // unclosed.
                if (i + 1 >= text.size()) break;
                char e = text[++i];
                if (e != '\\' && e != '"') return std::string("unknown escape '\\") + e + "'";
                c = e;
            }
            out->push_back(c);
        }
        return "missing closing '\"'";
    }

    static std::optional<std::string> ExpectEnd(std::string_view rest) {
        if (!WithoutComment(rest).empty()) return "unexpected text after the value";
        return std::nullopt;
    }

    // The data text with lines joined where a line ends in a backslash.
    std::optional<std::string> JoinContinued(std::string_view first, std::string* joined) {
        std::string_view part = WithoutComment(first);
        for (;;) {
            if (part.empty() || part.back() != '\\') {
                *joined += part;
                return std::nullopt;
            }
            part.remove_suffix(1);
            *joined += part;
            if (++line_ >= lines_.size()) return "the value continues past the end of the file";
            part = WithoutComment(lines_[line_]);
        }
    }

    // The form is chosen by how the text begins: a lone '-', a quote, dword:, hex: or hex(type):,
    // multi_sz:. The hex and multi_sz forms can run over several lines.
    std::optional<std::string> ParseData(std::string_view text, Change* change) {
        if (WithoutComment(text) == "-") {
            change->kind = Change::DeleteValue;
            return std::nullopt;
        }
        if (!text.empty() && text.front() == '"') {
            std::string raw;
            if (auto what = ReadQuoted(text, &raw)) return what;
            change->type = REG_SZ;
            change->data = registry::StringBytes(Widen(raw));
            return ExpectEnd(text);
        }
        if (StartsWithNoCase(text, "dword:")) {
            DWORD v = 0;
            if (!ParseHexNumber(WithoutComment(text.substr(6)), 8, &v)) return "dword needs 1 to 8 hex digits";
            change->type = REG_DWORD;
            // Lowest byte first: dword:1f becomes 1f 00 00 00.
            change->data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                            static_cast<BYTE>(v >> 24)};
            return std::nullopt;
        }
        if (StartsWithNoCase(text, "hex:") || StartsWithNoCase(text, "hex(")) {
            change->type = REG_BINARY;
            // Index 3 exists because both prefixes are four characters long.
            if (text[3] == '(') {
                // For "hex(7):" close is 5, so the type is the one digit at index 4 and 7
                // characters are removed. "hex():" leaves no digits and is refused.
                size_t close = text.find("):");
                if (close == std::string_view::npos || !ParseHexNumber(text.substr(4, close - 4), 8, &change->type))
                    return "hex(type) needs a hex type and '):'";
                text.remove_prefix(close + 2);
            } else {
                text.remove_prefix(4);
            }
            std::string list;
            if (auto what = JoinContinued(text, &list)) return what;
            return ParseHexList(list, &change->data);
        }
        if (StartsWithNoCase(text, "multi_sz:")) {
            std::string list;
            if (auto what = JoinContinued(text.substr(9), &list)) return what;
            change->type = REG_MULTI_SZ;
            return ParseStringList(list, &change->data);
        }
        return "unknown value data";
    }

    static std::optional<std::string> ParseHexList(std::string_view list, std::vector<BYTE>* data) {
        // An empty list is valid and means a value with no bytes.
        if (Trim(list).empty()) return std::nullopt;
        for (;;) {
            size_t comma = list.find(',');
            DWORD byte = 0;
            // Trimming each item drops the indentation of joined lines. After a trailing comma the
            // next item is empty, so "01," is refused.
            if (!ParseHexNumber(Trim(list.substr(0, comma)), 2, &byte)) return "bad hex byte in the list";
            data->push_back(static_cast<BYTE>(byte));
            if (comma == std::string_view::npos) return std::nullopt;
            list.remove_prefix(comma + 1);
        }
    }

    // Each string gets a zero unit and the list one more at the end, so two strings carry three
    // zero units in all. With no strings only the closing one is stored.
    static std::optional<std::string> ParseStringList(std::string_view list, std::vector<BYTE>* data) {
        list = Trim(list);
        while (!list.empty()) {
            std::string raw;
            if (auto what = ReadQuoted(list, &raw)) return what;
            // An empty string would be a lone zero unit, which looks the same as the end of the
            // list.
            if (raw.empty()) return "empty string in a multi_sz list";
            registry::AppendWideBytes(*data, Widen(raw));
            data->insert(data->end(), {0, 0});
            list = Trim(list);
            if (list.empty()) break;
            if (list.front() != ',') return "expected ',' between strings";
            list = Trim(list.substr(1));
            if (list.empty()) return "multi_sz list ends with ','";
        }
        data->insert(data->end(), {0, 0});
        return std::nullopt;
    }

    std::vector<std::string> lines_;
    size_t line_ = 0;
    bool haveKey_ = false;
    bool keyDeleted_ = false;
    int root_ = 0;
    std::vector<std::u16string> path_;
};

// Accepts both LF and CRLF. "a\nb\n" gives "a", "b" and an empty last line, which Run skips as
// blank.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// UTF-8 text from the file's bytes: UTF-16LE with its mark is converted, a
// UTF-8 mark dropped.
std::string DecodeFileText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // The two bytes of the mark are left out, so they do not end up as a character in the
        // first line.
        std::vector<BYTE> raw(bytes.begin() + 2, bytes.end());
        return Narrow(registry::UnitsOf(raw));
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

// The caller must hold store.lock. Deleting something absent does nothing, while creating and
// setting make the missing keys on the way.
void Apply(registry::Store& store, const Change& change) {
    const std::shared_ptr<registry::Key>& root = store.roots[change.root];
    switch (change.kind) {
        case Change::CreateKey: registry::Walk(root, change.path, true, nullptr); break;
        case Change::DeleteKey: {
            // The removal is done on the parent, so the last name is split off. ParseKeyLine
            // ensures there is one.
            std::vector<std::u16string> parentPath(change.path.begin(), change.path.end() - 1);
            std::shared_ptr<registry::Key> parent = registry::Walk(root, parentPath, false, nullptr);
            if (parent != nullptr) registry::RemoveSubkey(*parent, change.path.back());
            break;
        }
        case Change::SetValue:
            // With create set Walk does not return null, so the result can be used directly.
            registry::Walk(root, change.path, true, nullptr)->SetValue(change.name, change.type, change.data);
            break;
        case Change::DeleteValue: {
            std::shared_ptr<registry::Key> key = registry::Walk(root, change.path, false, nullptr);
            if (key != nullptr) key->DeleteValue(change.name);
            break;
        }
    }
}

}  // namespace

bool LoadRegText(std::string_view text, const std::string& sourceName, std::string* error) {
    std::vector<Change> changes;
    // Parsing finishes before the lock is taken. The message reads like "a.reg:3: value outside a
    // key".
    if (std::optional<ParseError> failure = Parser(SplitLines(DecodeFileText(text))).Run(&changes)) {
        if (error != nullptr) *error = sourceName + ":" + std::to_string(failure->line) + ": " + failure->what;
        return false;
    }
    registry::Store& store = registry::TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    for (const Change& change : changes) Apply(store, change);
    return true;
}

bool LoadRegFile(const std::string& path, std::string* error) {
    // Returns false so that each failure can be reported and returned in one statement; error may
    // be null.
    auto fail = [&](const char* what) {
        if (error != nullptr) *error = path + ": " + what;
        return false;
    };
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return fail("cannot read the file");
    // The limit holds while reading, so an endless device or a huge file is
    // refused after at most kMaxRegFileBytes, not after it filled memory.
    std::string bytes;
    char chunk[64 * 1024];
    bool tooLarge = false;
    while (size_t got = std::fread(chunk, 1, sizeof chunk, file)) {
        // Checked before appending, so bytes stays within the limit and a file of exactly that
        // size is accepted.
        if (bytes.size() + got > kMaxRegFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, got);
    }
    // A read error and the end of the file both make fread return 0. The stream has to be asked
    // before fclose, after which it may not be used.
    bool readError = std::ferror(file) != 0;  // a directory reads as an error
    std::fclose(file);
    if (tooLarge) return fail("larger than the 16 MB a .reg file may have");
    if (readError) return fail("cannot read the file");
    return LoadRegText(bytes, path, error);
}

}  // namespace platform
