// The control panel's private requests through WAV_IOControl, as the device
// manager passes them: one table of codes with each buffer missing, one
// byte short, exact and longer; what each request reads from and changes on
// the board and in the device key; and the codecs that serve none of them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "audio/band_parameters.h"
#include "audio/tests/driver_rig.h"
#include "platform/registry.h"

namespace {

// Each test drives the private requests against a driver loaded on a simulated board, then
// compares the reply bytes with the board's node state, the verb log and the registry. The fixture
// owns the rig, and Start must run before any other helper because they all reach through it.
// Requests go out through one path that turns byte vectors into pointer and length pairs, with
// DWORD shortcuts on top; the table test bypasses it to pair a null pointer with a non-zero
// length. Tests that count verbs or registry writes clear those logs just before the request, so
// that loading and earlier requests do not count.
constexpr DWORD kUntouched = 0xCCCCCCCC;
// Output buffers are prefilled with this non-zero byte, so that a reply which should be zero is
// told apart from one never written.
constexpr BYTE kFill = 0xA5;

// In each row exactly one of the two sizes is non-zero, and the table test relies on that to
// choose the direction of the buffer.
struct Request {
    DWORD code;
    DWORD in;   // payload bytes read
    DWORD out;  // payload bytes filled
};

// Every request and the buffer it names. The S/PDIF requests name output
// (or input) 0, which model 0 has.
constexpr Request kRequests[] = {
    {0x26201C, 4, 0},  {0x262020, 0, 4},  {0x262024, 0, 4},  {0x262028, 0, 8},  {0x26202C, 8, 0},
    {0x262030, 0, 4},  {0x262034, 4, 0},  {0x262038, 0, 12}, {0x26203C, 12, 0}, {0x262044, 0, 16},
    {0x262048, 16, 0}, {0x26204C, 0, 4},  {0x262050, 4, 0},  {0x262054, 0, 244}, {0x262058, 244, 0},
    {0x26205C, 4, 0},  {0x262060, 0, 4},  {0x262064, 4, 0},  {0x262068, 0, 4},
};

// Missing means a null pointer with the full payload length still claimed, not a length of zero.
enum class Size { Missing, Short, Exact, Longer };

const char* Name(Size size) {
    switch (size) {
    case Size::Missing: return "missing";
    case Size::Short: return "one byte short";
    case Size::Exact: return "exact";
    default: return "longer";
    }
}

class PrivateIoctl : public ::testing::Test {
protected:
    void Start(unsigned model) { Start(sim::hda::ModelFixture(model)); }
    // Returns void because the ASSERT macros can only be used in a function that does. A rig left
    // from an earlier call is destroyed by emplace before the new one is built.
    void Start(sim::hda::CodecModel codec) {
        rig_.emplace(std::move(codec));
        ASSERT_TRUE(rig_->Load());
        ASSERT_TRUE(rig_->Open());
    }
    // A request with buffers exactly as large as given (none for 0 bytes).
    BOOL Send(DWORD code, std::vector<BYTE>* in, std::vector<BYTE>* out, DWORD* returned = nullptr) {
        // A null vector and an empty one both become a null pointer with length 0.
        return rig_->IoControl(code, in && !in->empty() ? in->data() : nullptr, in ? static_cast<DWORD>(in->size()) : 0,
                               out && !out->empty() ? out->data() : nullptr, out ? static_cast<DWORD>(out->size()) : 0,
                               returned);
    }
    BOOL SetDword(DWORD code, DWORD value) {
        std::vector<BYTE> in(4);
        std::memcpy(in.data(), &value, 4);
        return Send(code, &in, nullptr);
    }
    // `at` counts DWORDs in the reply, not bytes, and `out` must hold at least at + 1 of them.
    // `out` is also what the driver sees on entry, so a caller can put an index in its first
    // DWORD: {0, kUntouched} with at = 1 asks about output 0 and returns bytes 4 to 7. A refused
    // request gives nullopt, which equals no expected value.
    std::optional<DWORD> GetDword(DWORD code, unsigned at = 0, std::vector<BYTE> out = std::vector<BYTE>(4)) {
        if (!Send(code, nullptr, &out)) return std::nullopt;
        DWORD value;
        std::memcpy(&value, out.data() + 4 * at, 4);
        return value;
    }
    sim::hda::Codec& Board() { return *rig_->Hda().Codecs().At(0); }
    size_t VerbsSent() { return rig_->Hda().Codecs().Log().size(); }

    // Optional because the codec model is chosen inside each test, and so that a test can tear one
    // board down before starting the next.
    std::optional<DriverRig> rig_;
};

// Packs the values in native byte order without gaps, so {0, 1} becomes an 8-byte record with the
// index at offset 0 and the value at offset 4.
std::vector<BYTE> Dwords(std::initializer_list<DWORD> values) {
    std::vector<BYTE> bytes(values.size() * 4);
    size_t at = 0;
    for (DWORD v : values) std::memcpy(bytes.data() + 4 * at++, &v, 4);
    return bytes;
}

// A missing or short buffer fails before anything is read or written; an
// exact or longer one succeeds with 4 bytes returned, except that the
// front-headphone request takes exactly four bytes and reports none.
TEST_F(PrivateIoctl, EachRequestTakesABufferOfAtLeastItsPayload) {
    Start(0);
    for (const Request& r : kRequests) {
        for (Size size : {Size::Missing, Size::Short, Size::Exact, Size::Longer}) {
            SCOPED_TRACE(testing::Message() << std::hex << r.code << " with its buffer " << Name(size));
            const DWORD payload = r.in ? r.in : r.out;
            // For a 4-byte payload this gives 3 bytes when short, 8 when longer, and 4 when exact
            // or missing.
            const DWORD bytes = size == Size::Short ? payload - 1 : size == Size::Longer ? payload + 4 : payload;
            // Heap buffers of exactly that size, so a read or write past them is seen.
            auto buffer = std::make_unique<BYTE[]>(bytes);
            std::memset(buffer.get(), 0, bytes);
            BYTE* data = size == Size::Missing ? nullptr : buffer.get();
            if (r.out) std::memset(buffer.get(), 0, bytes);  // index 0 where the request names one
            const std::vector<BYTE> before(buffer.get(), buffer.get() + bytes);
            DWORD returned = kUntouched;
            const BOOL ok = r.in ? rig_->IoControl(r.code, data, bytes, nullptr, 0, &returned)
                                 : rig_->IoControl(r.code, nullptr, 0, data, bytes, &returned);
            const bool accepted = size == Size::Exact || (size == Size::Longer && r.code != 0x26201C);
            EXPECT_EQ(ok, accepted ? TRUE : FALSE);
            // The count is 4 whatever the payload, even for the 244-byte block. A refused request
            // must leave the caller's variable alone, which the preset value shows.
            EXPECT_EQ(returned, accepted && r.code != 0x26201C ? 4u : kUntouched);
            if (!accepted) {
                EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.get()));
            }
        }
    }
}

TEST_F(PrivateIoctl, RightAfterLoadTheBandsAreTwelveDisabledPeaksAtOneKilohertz) {
    Start(0);
    std::vector<BYTE> out(244, kFill);
    DWORD returned = 0;
    ASSERT_TRUE(Send(0x262054, nullptr, &out, &returned));
    EXPECT_EQ(returned, 4u);
    // 244 bytes are 61 LONGs: the band count, then 12 bands of 5 LONGs. Band b starts at word 1 +
    // 5 * b, so band 11 fills words 56 to 60.
    LONG words[61];
    std::memcpy(words, out.data(), sizeof words);
    EXPECT_EQ(words[0], 12);
    for (int b = 0; b < 12; ++b) {
        SCOPED_TRACE(b);
        // The first three are the enable flag (off), the type (peak) and the frequency in hertz.
        const LONG expected[5] = {0, 0, 1000, 500, 0};
        EXPECT_TRUE(std::equal(expected, expected + 5, words + 1 + 5 * b));
    }
    EXPECT_EQ(GetDword(0x26204C), std::optional<DWORD>(0));
    EXPECT_EQ(GetDword(0x262060), std::optional<DWORD>(0));
    EXPECT_EQ(GetDword(0x262068), std::optional<DWORD>(0));
}

TEST_F(PrivateIoctl, TheRenderSettingsAreTakenWholeAndReadBack) {
    Start(0);
    std::vector<BYTE> block(244);
    // 7 is odd, so the pattern repeats only after 256 bytes and all 244 values differ; a shifted
    // or swapped byte cannot go unnoticed. The sequence starts 3, 10, 17 and makes no sensible
    // band block, yet it must come back unchanged.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7 + 3);
    ASSERT_TRUE(Send(0x262058, &block, nullptr));
    std::vector<BYTE> out(244);
    ASSERT_TRUE(Send(0x262054, nullptr, &out));
    EXPECT_EQ(out, block);
    // Neither range nor type is checked.
    for (DWORD code : {0x262050u, 0x26205Cu, 0x262064u}) {
        // The low digit of the code makes each value unique: 0xFFFFFFF0, 0xFFFFFFFC and
        // 0xFFFFFFF4. A value stored in another request's setting would therefore show.
        ASSERT_TRUE(SetDword(code, 0xFFFFFFF0 + code % 16));
        // The band switch is read by the code 4 below its setter, the other two by the code 4
        // above.
        EXPECT_EQ(GetDword(code == 0x262050 ? 0x26204C : code + 4), std::optional<DWORD>(0xFFFFFFF0 + code % 16));
    }
}

TEST_F(PrivateIoctl, TheHeadphonePinsConnectionCountIsTheOneTheBoardReports) {
    Start(0);
    // The expected count comes from the simulated pin's own parameters, so the test follows the
    // model data instead of a fixed number.
    const DWORD length = Board().Node(sim::hda::ModelRoleNode(0, 4))->parameters.at(sim::hda::kConnectionListLength);
    EXPECT_EQ(GetDword(0x262024), std::optional<DWORD>(length));
}

// Model 0: S/PDIF output converter 0x14, S/PDIF input converter 0x16.
TEST_F(PrivateIoctl, SpdifSwitchesReachTheConvertersDigitalEnableAndTheDeviceKey) {
    Start(0);
    const BYTE output = sim::hda::ModelRoleNode(0, 25), input = sim::hda::ModelRoleNode(0, 29);
    // Off comes after on, so the second pass has to clear the bit and the registry value that the
    // first one set.
    for (DWORD on : {1u, 0u}) {
        SCOPED_TRACE(on);
        std::vector<BYTE> set = Dwords({0, on});
        ASSERT_TRUE(Send(0x26202C, &set, nullptr));
        // The node state is indexed by the get verb; 0xF0D is the digital converter control, whose
        // bit 0 is the digital enable. The other bits are masked out since they are not under
        // test.
        EXPECT_EQ(Board().Node(output)->state[0xF0D] & 1, on);
        EXPECT_EQ(platform::GetRegistryDword(kSonoriaDeviceKey, u"EnableSpdifOut0"), std::optional<DWORD>(on));
        EXPECT_EQ(GetDword(0x262028, 1, Dwords({0, kUntouched})), std::optional<DWORD>(on));

        ASSERT_TRUE(SetDword(0x262034, on));
        EXPECT_EQ(Board().Node(input)->state[0xF0D] & 1, on);
        EXPECT_EQ(platform::GetRegistryDword(kSonoriaDeviceKey, u"EnableSpdifIn0"), std::optional<DWORD>(on));
        // Only zero against non-zero is compared, so the exact value reported for an enabled input
        // is not fixed here.
        EXPECT_EQ(GetDword(0x262030).value_or(kUntouched) != 0, on != 0);
    }
}

TEST_F(PrivateIoctl, TheCopyFlagIsTakenEvenWhenTheDeviceKeyCannotKeepIt) {
    Start(0);
    std::vector<BYTE> set = Dwords({0, kUntouched, 1});
    ASSERT_TRUE(Send(0x26203C, &set, nullptr));
    EXPECT_EQ(platform::GetRegistryDword(kSonoriaDeviceKey, u"CopyToSpdifOut0"), std::optional<DWORD>(1));
    std::vector<BYTE> out = Dwords({0, kUntouched, kUntouched});
    ASSERT_TRUE(Send(0x262038, nullptr, &out));
    EXPECT_EQ(out, Dwords({0, kUntouched, 1})) << "the middle DWORD is left as it was";

    // From here the stored value and the driver's own can part: the request to clear the flag
    // still succeeds, the key keeps the earlier 1, and the get below answers 0, so it does not
    // read the key.
    platform::SetRegistryWriteFault(kSonoriaDeviceKey);
    set = Dwords({0, 0, 0});
    DWORD returned = 0;
    EXPECT_TRUE(rig_->IoControl(0x26203C, set.data(), 12, nullptr, 0, &returned));
    EXPECT_EQ(returned, 4u);
    platform::SetRegistryWriteFault(u"");
    EXPECT_EQ(platform::GetRegistryDword(kSonoriaDeviceKey, u"CopyToSpdifOut0"), std::optional<DWORD>(1))
        << "the write failed";
    EXPECT_EQ(GetDword(0x262038, 2, Dwords({0, 0, kUntouched})), std::optional<DWORD>(0));
}

// Model 0 has one S/PDIF output: index 1 is refused before the codec is asked.
TEST_F(PrivateIoctl, AnSpdifOutputIndexAtOrAboveTheCountIsRefusedWithoutTouchingTheCodec) {
    Start(0);
    // 1 is the first index past the end, and 0xFFFFFFFF would slip through a signed comparison as
    // -1.
    for (DWORD index : {1u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        rig_->Hda().Codecs().ClearLog();
        platform::ClearRegistryWriteLog();
        std::vector<BYTE> out8 = Dwords({index, kUntouched}), out12 = Dwords({index, kUntouched, kUntouched});
        // The records have the exact size and ordinary values, which leaves the index as the only
        // reason for refusal.
        std::vector<BYTE> in8 = Dwords({index, 1}), in12 = Dwords({index, 0, 1});
        const std::vector<BYTE> out8Before = out8, out12Before = out12;
        EXPECT_FALSE(Send(0x262028, nullptr, &out8));
        EXPECT_FALSE(Send(0x26202C, &in8, nullptr));
        EXPECT_FALSE(Send(0x262038, nullptr, &out12));
        EXPECT_FALSE(Send(0x26203C, &in12, nullptr));
        EXPECT_EQ(out8, out8Before);
        EXPECT_EQ(out12, out12Before);
        EXPECT_EQ(VerbsSent(), 0u);
        EXPECT_TRUE(platform::RegistryWriteLog().empty());
    }
}

TEST_F(PrivateIoctl, TheFrontHeadphoneRequestTakesExactlyFourBytes) {
    Start(0);
    rig_->Hda().Codecs().ClearLog();
    std::vector<BYTE> in = Dwords({1, 0});
    EXPECT_FALSE(Send(0x26201C, &in, nullptr));
    EXPECT_EQ(VerbsSent(), 0u);
    // 0xF01 is the connection select get verb: the pin must still select entry 0 although the
    // record's first DWORD was 1.
    EXPECT_EQ(Board().Node(sim::hda::ModelRoleNode(0, 4))->state[0xF01], 0u);
}

// The other vendor's codecs (models 12 and 13) serve no private request.
TEST_F(PrivateIoctl, EveryRequestFailsOnTheOtherVendorsCodecs) {
    for (unsigned model : {12u, 13u}) {
        Start(model);
        for (const Request& r : kRequests) {
            SCOPED_TRACE(testing::Message() << "model " << model << " code " << std::hex << r.code);
            std::vector<BYTE> in(r.in), out(r.out, kFill);
            const std::vector<BYTE> outBefore = out;
            DWORD returned = kUntouched;
            EXPECT_FALSE(Send(r.code, r.in ? &in : nullptr, r.out ? &out : nullptr, &returned));
            EXPECT_EQ(returned, kUntouched);
            EXPECT_EQ(out, outBefore);
        }
        rig_.reset();
    }
}

// ---- Microphone boost ------------------------------------------------------

void PutBoost(std::vector<BYTE>& record, unsigned entry, DWORD present, WORD gain) {
    // An entry is 8 bytes: the present DWORD at offset 0, the gain WORD at offset 4, and two last
    // bytes that are not touched. Entry 1 thus has its gain at byte 12, and the record needs 16
    // bytes for both.
    std::memcpy(record.data() + 8 * entry, &present, 4);
    std::memcpy(record.data() + 8 * entry + 4, &gain, 2);
}

// The first input's boost node is 0x1A on AU11 (model 7), 0x2B on the other
// newer codecs (model 9); the second 0x1E or 0x29.
TEST_F(PrivateIoctl, BoostSendsGainThreeForANonZeroGainAndZeroForZero) {
    struct Case {
        unsigned model;
        BYTE first, second;
    };
    for (const Case& c : {Case{7, 0x1A, 0x1E}, Case{9, 0x2B, 0x29}}) {
        SCOPED_TRACE(c.model);
        Start(c.model);
        std::vector<BYTE> record(16);
        PutBoost(record, 0, 1, 5);
        PutBoost(record, 1, 1, 0);
        rig_->Hda().Codecs().ClearLog();
        ASSERT_TRUE(Send(0x262048, &record, nullptr));
        std::vector<sim::hda::VerbLogEntry> sets;
        // Only verb 0x3, set amplifier gain, is collected; any other traffic the request causes
        // does not affect the count.
        for (const sim::hda::VerbLogEntry& e : rig_->Hda().Codecs().Log())
            if (e.verb == 0x3) sets.push_back(e);
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].nid, c.first);
        // 0x7003 addresses the input amplifier, left and right, at index 0, unmuted with gain 3.
        // The requested gain of 5 only matters as being non-zero.
        EXPECT_EQ(sets[0].payload, 0x7003);
        EXPECT_EQ(sets[1].nid, c.second);
        EXPECT_EQ(sets[1].payload, 0x7000);

        // An entry not marked present is left alone.
        PutBoost(record, 0, 0, 5);
        rig_->Hda().Codecs().ClearLog();
        ASSERT_TRUE(Send(0x262048, &record, nullptr));
        size_t sent = 0;
        for (const sim::hda::VerbLogEntry& e : rig_->Hda().Codecs().Log())
            if (e.verb == 0x3) {
                EXPECT_EQ(e.nid, c.second);
                ++sent;
            }
        // Without this count the loop above would also pass if nothing had been sent.
        EXPECT_EQ(sent, 1u);

        // The get reads the gain the board holds: bits 6:0 of the first input's left amplifier.
        Board().Node(c.first)->amps[sim::hda::AmpKey(false, false, 0)] = 0x80 | 0x25;
        Board().Node(c.second)->amps[sim::hda::AmpKey(false, false, 0)] = 0x07;
        std::vector<BYTE> out(16, kFill);
        ASSERT_TRUE(Send(0x262044, nullptr, &out));
        std::vector<BYTE> expected(16);
        // The first amplifier holds 0xA5, with mute bit 7 set, and 0xA5 & 0x7F leaves 0x25. The
        // two bytes after each gain are expected as zero, so the get must overwrite the fill there
        // too.
        PutBoost(expected, 0, 1, 0x25);
        PutBoost(expected, 1, 1, 0x07);
        EXPECT_EQ(out, expected);
        rig_.reset();
    }
}

TEST_F(PrivateIoctl, BoostOnACodecWithoutBoostNodesReadsSixteenZeroBytesAndWritesNothing) {
    Start(2);
    std::vector<BYTE> out(16, kFill);
    DWORD returned = 0;
    ASSERT_TRUE(Send(0x262044, nullptr, &out, &returned));
    EXPECT_EQ(out, std::vector<BYTE>(16, 0));
    EXPECT_EQ(returned, 4u);
    std::vector<BYTE> record(16);
    PutBoost(record, 0, 1, 5);
    PutBoost(record, 1, 1, 5);
    rig_->Hda().Codecs().ClearLog();
    // The set reports success although no verb follows, so a caller cannot tell from the result
    // that the codec has no boost.
    EXPECT_TRUE(Send(0x262048, &record, nullptr));
    EXPECT_EQ(VerbsSent(), 0u);
}

}  // namespace
