// The registry image file: the whole tree in one binary file.
//
//   "ORVREGIM"  magic, 8 bytes
//   u32         version (1)
//   u32         payload length
//   payload     the four roots, each a key record
//   u32         FNV-1a checksum of the payload
// key record: name, u32 value count, values {name, u32 type, u32 size, bytes},
// u32 subkey count, subkey records. A name is a u32 count of UTF-16 units and
// the units. All numbers little-endian.
//
// Reading checks every length against what is left, so a truncated or damaged
// file is refused before anything changes.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/registry/store.h"

namespace platform {
namespace {

// Turns the registry tree into one checksummed block of bytes and back. Saving runs Writer over
// the four roots under the store's lock, then wraps the payload with header and checksum and
// writes the file. Loading checks header, length and checksum first, lets Reader build a separate
// set of roots, and swaps them into the store only when the whole payload has been read.
// Writer::Key and Reader::Key must keep the same field order, and a change to it calls for a new
// kVersion.
constexpr char kMagic[8] = {'O', 'R', 'V', 'R', 'E', 'G', 'I', 'M'};
constexpr uint32_t kVersion = 1;
constexpr unsigned kMaxDepth = 256;  // deeper trees are refused rather than overflowing the reader's stack

// The product wraps modulo 2^32, which the hash relies on. An empty range gives the starting
// value.
uint32_t Checksum(const std::vector<BYTE>& bytes, size_t from, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = from; i < from + count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

class Writer {
public:
    void U32(uint32_t v) {
        // Shifting sends the low byte first whatever the host's byte order: 0x01020304 becomes 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    void Name(const std::u16string& s) {
        U32(static_cast<uint32_t>(s.size()));
        for (WCHAR c : s) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
    }
    // Writes a key before its subkeys, depth first, with each count ahead of its items so that the
    // reader knows how many to expect.
    void Key(const registry::Key& key) {
        Name(key.name);
        U32(static_cast<uint32_t>(key.values.size()));
        for (const registry::Value& v : key.values) {
            Name(v.name);
            U32(v.type);
            U32(static_cast<uint32_t>(v.data.size()));
            bytes.insert(bytes.end(), v.data.begin(), v.data.end());
        }
        U32(static_cast<uint32_t>(key.subkeys.size()));
        for (const auto& k : key.subkeys) Key(*k);
    }
    std::vector<BYTE> bytes;
};

// A cursor over part of a byte vector that it only refers to, so the vector must outlive it. at_
// never passes end_, which keeps the subtraction end_ - at_ from wrapping. After a failed read the
// outputs may be partly filled and are to be thrown away.
class Reader {
public:
    Reader(const std::vector<BYTE>& bytes, size_t from, size_t end) : bytes_(bytes), at_(from), end_(end) {}

    bool U32(uint32_t* v) {
        if (end_ - at_ < 4) return false;
        *v = bytes_[at_] | (bytes_[at_ + 1] << 8) | (bytes_[at_ + 2] << 16) |
             (static_cast<uint32_t>(bytes_[at_ + 3]) << 24);
        at_ += 4;
        return true;
    }
    bool Name(std::u16string* s) {
        uint32_t units = 0;
        // Halving what is left, instead of doubling the count, avoids overflow for a huge count.
        // The check also comes before the loop, so a false length costs no memory.
        if (!U32(&units) || (end_ - at_) / 2 < units) return false;
        for (uint32_t i = 0; i < units; ++i, at_ += 2)
            s->push_back(static_cast<WCHAR>(bytes_[at_] | (bytes_[at_ + 1] << 8)));
        return true;
    }
    // A root (no parent) has an empty name; any other key a non-empty one
    // without backslashes.
    bool Key(registry::Key& key, const registry::Key* parent, unsigned depth) {
        uint32_t count = 0;
        // Roots are read at depth 0, so keys up to 256 levels below a root are accepted.
        if (depth > kMaxDepth || !Name(&key.name)) return false;
        if ((parent == nullptr) != key.name.empty() || key.name.find(u'\\') != std::u16string::npos) return false;
        // Paths are not in the file but rebuilt from the parent, so this must be set before the
        // subkeys below are read, as they build on it.
        if (parent != nullptr) key.path = parent->path.empty() ? key.name : parent->path + u"\\" + key.name;
        if (!U32(&count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            registry::Value v;
            uint32_t size = 0;
            if (!Name(&v.name) || !U32(&v.type) || !U32(&size) || end_ - at_ < size) return false;
            v.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
            at_ += size;
            key.SetValue(v.name, v.type, std::move(v.data));
        }
        if (!U32(&count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto sub = std::make_shared<registry::Key>();
            // The root index is handed down from the parent too, since the record does not hold
            // it.
            sub->root = key.root;
            if (!Key(*sub, &key, depth + 1)) return false;
            key.AddSubkey(std::move(sub));
        }
        return true;
    }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::vector<BYTE>& bytes_;
    size_t at_;
    size_t end_;
};

// Returns false in each case so that callers can report and leave in one statement; a null error
// drops the text.
bool Fail(std::string* error, const std::string& path, const char* what) {
    if (error != nullptr) *error = path + ": " + what;
    return false;
}

}  // namespace

bool SaveRegistryImage(const std::string& path, std::string* error) {
    Writer payload;
    {
        // The lock is held only while the tree is copied into bytes, so slow file writing does not
        // block other registry calls.
        registry::Store& store = registry::TheStore();
        std::lock_guard<std::mutex> guard(store.lock);
        for (const auto& root : store.roots) payload.Key(*root);
    }
    Writer file;
    file.bytes.assign(std::begin(kMagic), std::end(kMagic));
    file.U32(kVersion);
    file.U32(static_cast<uint32_t>(payload.bytes.size()));
    file.bytes.insert(file.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    file.U32(Checksum(payload.bytes, 0, payload.bytes.size()));
    // The flush is part of the test because buffered bytes may fail to reach the file only then.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out ||
        !out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size())) ||
        !out.flush())
        return Fail(error, path, "cannot write the registry image");
    return true;
}

bool LoadRegistryImage(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path, "cannot read the registry image");
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Magic 8, version 4 and length 4 make 16 bytes.
    constexpr size_t kHeader = sizeof kMagic + 8;
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Fail(error, path, "not a registry image");
    Reader header(bytes, sizeof kMagic, kHeader);
    uint32_t version = 0, length = 0, checksum = 0;
    // These two reads cannot fail, as the size check above guarantees all 16 header bytes.
    header.U32(&version);
    header.U32(&length);
    if (version != kVersion) return Fail(error, path, "registry image of another version");
    // The payload and its 4 checksum bytes must both be there: a length of 100 needs a file of at
    // least 120 bytes. This must precede the trailer read and the checksum, which index by length.
    if (bytes.size() - kHeader < static_cast<size_t>(length) + 4)
        return Fail(error, path, "registry image is truncated");
    Reader trailer(bytes, kHeader + length, kHeader + length + 4);
    trailer.U32(&checksum);
    if (checksum != Checksum(bytes, kHeader, length)) return Fail(error, path, "registry image is damaged");

    // The new tree is built apart from the store, so a bad record returns with the registry
    // untouched.
    std::array<std::shared_ptr<registry::Key>, registry::kRootCount> roots = registry::EmptyRoots();
    Reader payload(bytes, kHeader, kHeader + length);
    for (const auto& root : roots) {
        if (!payload.Key(*root, nullptr, 0)) return Fail(error, path, "registry image is damaged");
    }
    // Bytes left over after the fourth root mean that the counts and the payload length disagree.
    if (!payload.AtEnd()) return Fail(error, path, "registry image is damaged");

    registry::Store& store = registry::TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The old keys are marked while the store still points to them, so that handles opened before
    // the load report a deleted key. The marking and the swap share one lock, so no other call
    // sees the state between.
    for (const auto& root : store.roots) registry::MarkDeleted(*root);
    store.roots = roots;
    return true;
}

}  // namespace platform
