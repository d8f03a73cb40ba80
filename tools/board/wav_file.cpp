/*
 * Turns a WAV file into a WavAudio and back, with the whole file held in memory. ReadWav loads the
 * bytes, walks the chunks after the RIFF header, checks the format, copies the samples out and
 * stops at the first fault with a reason that starts with the path. WriteWav builds the complete
 * file in a buffer before it opens the output. Both go through byte-wise little-endian helpers, so
 * neither depends on struct layout or on the host's byte order.
 */
#include "tools/board/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr WORD kPcm = 1;
constexpr WORD kExtensible = 0xFFFE;
// 268,435,456 bytes. ReadWav compares after adding each block, so a file of exactly this size
// passes and a larger one is given up at most 64 KB past it.
constexpr size_t kLargestFile = 256u << 20;
// The PCM sub-format's GUID after its first two bytes (the format tag).
constexpr BYTE kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The top byte is widened to DWORD first, since as an int a value of 0x80 or more shifted by 24
// would reach the sign bit. Bytes 10 00 00 80 give 0x80000010.
DWORD Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD{p[3]} << 24; }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void Put32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

// The result is false in every case, so a bool function can report and leave in one statement. The
// error pointer must not be null.
bool Fail(std::string* error, const std::string& path, const std::string& why) {
    *error = path + ": " + why;
    return false;
}

}  // namespace

std::optional<WavAudio> ReadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, path, "cannot read the file");
        return std::nullopt;
    }
    std::vector<BYTE> file;
    char block[65536];
    // A short last block makes read fail but still leaves its bytes, hence the gcount test: 70,000
    // bytes arrive as 65,536 and then 4,464, and the third read gets 0 and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        file.insert(file.end(), block, block + in.gcount());
        if (file.size() > kLargestFile) {
            Fail(error, path, "larger than the 256 MB a WAV file may have here");
            return std::nullopt;
        }
    }
    // The loop ends alike at the end of the file and on a read error; bad() tells them apart, so a
    // partly read file is not parsed.
    if (in.bad()) {
        Fail(error, path, "cannot read the file");
        return std::nullopt;
    }
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        Fail(error, path, "not a WAV file (no RIFF WAVE header)");
        return std::nullopt;
    }
    WavAudio audio;
    bool haveFormat = false, haveData = false;
    // The condition keeps the eight-byte chunk header readable; fewer bytes than that at the end
    // are ignored. Format and data may come in either order, and unknown chunks are stepped over.
    for (size_t at = 12; at + 8 <= file.size();) {
        const DWORD size = Le32(&file[at + 4]);
        const size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap.
        if (size > file.size() - body) {
            Fail(error, path, "a chunk runs past the end of the file");
            return std::nullopt;
        }
        const BYTE* p = &file[body];
        if (std::memcmp(&file[at], "fmt ", 4) == 0) {
            if (size < 16) {
                Fail(error, path, "the format chunk is too short");
                return std::nullopt;
            }
            const WORD tag = Le16(p);
            audio.channels = Le16(p + 2);
            audio.rate = Le32(p + 4);
            const WORD blockAlign = Le16(p + 12);
            audio.bits = Le16(p + 14);
            // The extensible form holds the real format tag at offset 24, as the start of a GUID
            // whose other 14 bytes run from 26 up to 40; that is why 40 bytes are required.
            if (tag == kExtensible) {
                if (size < 40 || Le16(p + 16) < 22 || Le16(p + 24) != kPcm ||
                    std::memcmp(p + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0) {
                    Fail(error, path, "an extensible format that is not PCM");
                    return std::nullopt;
                }
                audio.extensible = true;
            } else if (tag != kPcm) {
                Fail(error, path, "format tag " + std::to_string(tag) + " is not PCM");
                return std::nullopt;
            }
            if (audio.bits != 8 && audio.bits != 16 && audio.bits != 24) {
                Fail(error, path, std::to_string(audio.bits) + "-bit samples (8, 16 or 24 bits are read)");
                return std::nullopt;
            }
            if (audio.channels < 1 || audio.channels > 8) {
                Fail(error, path, std::to_string(audio.channels) + " channels (1 to 8 are read)");
                return std::nullopt;
            }
            // Two channels of 24 bits need a block align of 6. The checks above also leave
            // FrameBytes non-zero, which the modulo at the end relies on.
            if (audio.rate == 0 || blockAlign != audio.FrameBytes()) {
                Fail(error, path, "an inconsistent format (rate or block align)");
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(&file[at], "data", 4) == 0 && !haveData) {
            // The first data chunk counts; later ones are skipped like unknown chunks.
            audio.data.assign(p, p + size);
            haveData = true;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData) {
        Fail(error, path, haveFormat ? "no data chunk" : "no format chunk");
        return std::nullopt;
    }
    // Drops an incomplete last frame: with 4-byte frames, 10 bytes become 8. This waits until
    // after the loop because the data may come before the format.
    audio.data.resize(audio.data.size() - audio.data.size() % audio.FrameBytes());
    return audio;
}

bool WriteWav(const std::string& path, const WavAudio& audio, std::string* error) {
    const bool extensible = audio.channels > 2 || audio.bits > 16;
    const DWORD formatSize = extensible ? 40 : 16;
    const DWORD dataSize = static_cast<DWORD>(audio.data.size());
    std::vector<BYTE> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows its own field, pad byte included. Four bytes of 16-bit
    // mono give 4 + 8 + 16 + 8 + 4 = 40, in a file of 48 bytes.
    Put32(out, 4 + 8 + formatSize + 8 + dataSize + (dataSize & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, formatSize);
    Put16(out, extensible ? kExtensible : kPcm);
    Put16(out, audio.channels);
    Put32(out, audio.rate);
    Put32(out, audio.rate * audio.FrameBytes());
    Put16(out, static_cast<WORD>(audio.FrameBytes()));
    Put16(out, audio.bits);
    if (extensible) {
        // The extension's length: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
        Put16(out, 22);
        Put16(out, audio.bits);
        // One bit per channel from the lowest up: 2 channels give 3, 6 give 0x3F. Shifting a
        // 32-bit 1 by 32 or more is undefined, hence the separate case.
        Put32(out, audio.channels >= 32 ? 0xFFFFFFFF : (1u << audio.channels) - 1);
        Put16(out, kPcm);
        out.insert(out.end(), std::begin(kPcmGuidTail), std::end(kPcmGuidTail));
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataSize);
    out.insert(out.end(), audio.data.begin(), audio.data.end());
    // The pad byte is left out of the data chunk's own size, so a reader does not take it for a
    // sample.
    if (dataSize & 1) out.push_back(0);
    std::ofstream file(path, std::ios::binary);
    // A stream that did not open fails this write too, so one test covers both.
    if (!file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())))
        return Fail(error, path, "cannot write the file");
    return true;
}
