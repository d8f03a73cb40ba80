// The header queue driven as a stream drives it: chunks taken by the DMA
// side, bytes completed by the interrupt thread, flushes on reset; what the
// client sees is the callback log and the headers' own fields.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/wave/wave_hdr_queue.h"

namespace {

// With both flags set, a single header is a whole loop by itself.
constexpr DWORD LOOP = WHDR_BEGINLOOP | WHDR_ENDLOOP;
// Used as a loop count. In the endless case four takes in a row succeed and no "-" appears, where
// a count of 3 gives "-" on the fourth.
constexpr DWORD ENDLESS = 0xFFFFFFFF;

struct HeaderSetup {
    DWORD length;
    DWORD flags = 0;
    DWORD loops = 0;
};

// TAKE, PEEK and POS write to the log themselves. COMPLETE and FLUSH leave a trace only through
// the "done" entries that Callback adds while they run.
enum OpKind { TAKE, COMPLETE, FLUSH, PEEK, POS };

struct Op {
    OpKind kind;
    DWORD amount = 0;  // TAKE: chunk maximum; COMPLETE: bytes; PEEK: header index
    // Repeats the whole operation, so {COMPLETE, 1500, 4} is four separate completions of 1500
    // bytes and not one of 6000.
    int times = 1;
};

// Owns the headers and their data and logs what the queue does with them:
// "h1@500:500" a chunk of header 1 from byte 500, "-" no chunk,
// "done h0:1000@1500" header 0 returned with dwBytesRecorded 1000 at
// position 1500, "h1[rec=500 INQUEUE]" the fields a PEEK shows, "pos=0" the
// position.
class QueueRig {
public:
    explicit QueueRig(const std::vector<HeaderSetup>& setups) {
        // Both vectors get their final size before any address is taken. The headers point into
        // data_ and the queue is given pointers into headers_, so neither may grow afterwards.
        data_.resize(setups.size());
        headers_.resize(setups.size());
        for (size_t i = 0; i < setups.size(); ++i) {
            data_[i].resize(setups[i].length);
            WAVEHDR& h = headers_[i];
            h = WAVEHDR{};
            h.lpData = data_[i].data();
            h.dwBufferLength = setups[i].length;
            h.dwFlags = setups[i].flags;
            h.dwLoops = setups[i].loops;
        }
        WAVEOPENDESC desc{};
        // An arbitrary handle value that is only compared in Callback, to show that the queue
        // passes it on unchanged.
        desc.hWave = reinterpret_cast<HWAVE>(0x5150);
        desc.dwCallback = reinterpret_cast<DWORD_PTR>(&QueueRig::Callback);
        // The callback finds its rig through this pointer, so a rig has to stay at the address
        // where it was constructed.
        desc.dwInstance = reinterpret_cast<DWORD_PTR>(this);
        queue.SetCallback(desc, MM_WOM_DONE);
    }

    // Queues the headers in index order, which is the order the logs expect. Tests that need a
    // header to arrive later call queue.Enqueue themselves.
    void EnqueueAll() {
        for (WAVEHDR& h : headers_) EXPECT_TRUE(queue.Enqueue(&h));
    }

    void Run(const std::vector<Op>& ops) {
        for (const Op& op : ops)
            for (int t = 0; t < op.times; ++t) Apply(op);
    }

    std::string Log() const { return log_.str(); }
    WAVEHDR& Header(size_t i) { return headers_[i]; }

    CWaveHdrQueue queue;

private:
    // Maps a chunk pointer back to the header whose data holds it. The end is included because an
    // empty header's range has its start equal to its end, and an exclusive test would never match
    // the "h0@0:0" chunk.
    int IndexOf(const BYTE* data) const {
        for (size_t i = 0; i < headers_.size(); ++i) {
            const BYTE* start = reinterpret_cast<const BYTE*>(data_[i].data());
            if (data >= start && data <= start + data_[i].size()) return static_cast<int>(i);
        }
        return -1;
    }

    void Apply(const Op& op) {
        switch (op.kind) {
        case TAKE: {
            BYTE* data = nullptr;
            DWORD length = 0;
            if (!queue.GetNextChunk(op.amount, &data, &length)) {
                // A refused take is logged too, so a case shows exactly where the queue ran out of
                // data.
                log_ << "- ";
                break;
            }
            const int i = IndexOf(data);
            log_ << "h" << i << "@" << (data - reinterpret_cast<BYTE*>(data_[i].data())) << ":" << length << " ";
            break;
        }
        case COMPLETE: queue.CompleteBytes(op.amount); break;
        case FLUSH: queue.Flush(); break;
        case POS: log_ << "pos=" << queue.GetBytesCompleted() << " "; break;
        case PEEK: {
            // Reads the header directly and not through the queue, because a client has only these
            // fields to look at.
            const WAVEHDR& h = headers_[op.amount];
            log_ << "h" << op.amount << "[rec=" << h.dwBytesRecorded << (h.dwFlags & WHDR_DONE ? " DONE" : "")
                 << (h.dwFlags & WHDR_INQUEUE ? " INQUEUE" : "") << (h.dwFlags & WHDR_ENDLOOP ? " ENDLOOP" : "")
                 << "] ";
            break;
        }
        }
    }

    // Runs inside CompleteBytes or Flush. By then the header must be unlinked and no longer marked
    // as queued, since the client may reuse or free it from here on.
    static void Callback(HANDLE hWave, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR zero) {
        auto* rig = reinterpret_cast<QueueRig*>(instance);
        EXPECT_EQ(hWave, reinterpret_cast<HWAVE>(0x5150));
        EXPECT_EQ(message, MM_WOM_DONE);
        EXPECT_EQ(zero, 0u);
        const auto* h = reinterpret_cast<const WAVEHDR*>(header);
        EXPECT_FALSE(h->dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(h->lpNext, nullptr);
        // The position is read during the callback. A completion has already added its full
        // amount, so 1500 bytes that finish a 1000-byte header log @1500. A flush has not yet
        // cleared it, so "done h0:0@4000" comes before "pos=0".
        rig->log_ << "done h" << (h - rig->headers_.data()) << ":" << h->dwBytesRecorded << "@"
                  << rig->queue.GetBytesCompleted() << " ";
    }

    std::vector<std::vector<char>> data_;
    std::vector<WAVEHDR> headers_;
    std::ostringstream log_;
};

struct QueueCase {
    const char* name;
    std::vector<HeaderSetup> headers;
    std::vector<Op> ops;
    // The exact log, including the space after each entry.
    const char* log;
    // Handing everything out is not enough: the case that takes all 1300 bytes and completes none
    // expects false.
    bool drained;  // IsDrained at the end
};

// In the partly completed loop, two passes over three 1000-byte headers make 6000 bytes. Header 0
// ends its last pass at byte 4000, but completions come in steps of 1500, so it returns at 4500;
// headers 1 and 2 end at 5000 and 6000 and both return at 6000. Completions are capped at what was
// handed out: after a take of 300, completing 1000 records 300. Likewise two passes of 100 + 200
// and one of 300 + 400 make 1300, so completing 1600 stops at 1300.
const QueueCase kQueueCases[] = {
    {"CompletionSplitsAcrossHeaders",
     {{1000}, {1000}},
     {{TAKE, 4096, 3}, {COMPLETE, 1500}, {PEEK, 1}, {COMPLETE, 500}},
     "h0@0:1000 h1@0:1000 - done h0:1000@1500 h1[rec=500 INQUEUE] done h1:1000@2000 ",
     true},
    {"ChunksNeverExceedTheMaximum",
     {{1000}, {300}},
     {{TAKE, 400, 5}},
     "h0@0:400 h0@400:400 h0@800:200 h1@0:300 - ",
     false},
    {"FiniteLoopIsHandedOutForEachPassAndReturnedOnce",
     {{1000, LOOP, 3}},
     {{TAKE, 4096, 4}, {COMPLETE, 1000, 2}, {PEEK, 0}, {COMPLETE, 1000}},
     "h0@0:1000 h0@0:1000 h0@0:1000 - h0[rec=0 INQUEUE ENDLOOP] done h0:1000@3000 ",
     true},
    {"EndlessLoopRunsUntilFlush",
     {{1000, LOOP, ENDLESS}},
     {{TAKE, 4096, 4}, {COMPLETE, 4000}, {PEEK, 0}, {FLUSH}, {POS}},
     "h0@0:1000 h0@0:1000 h0@0:1000 h0@0:1000 h0[rec=0 INQUEUE ENDLOOP] done h0:0@4000 pos=0 ",
     true},
    {"LoopCountZeroRepeatsLikeAnEndlessLoopUntilFlush",
     {{1000, LOOP, 0}},
     {{TAKE, 4096, 4}, {COMPLETE, 4000}, {PEEK, 0}, {FLUSH}, {POS}},
     "h0@0:1000 h0@0:1000 h0@0:1000 h0@0:1000 h0[rec=0 INQUEUE ENDLOOP] done h0:0@4000 pos=0 ",
     true},
    {"LoopLeftOpenAtTheTailWaitsForFlushWithItsPassesCounted",
     {{1000, WHDR_BEGINLOOP, 3}},
     {{TAKE, 4096, 4}, {COMPLETE, 1000, 3}, {POS}, {PEEK, 0}, {FLUSH}},
     "h0@0:1000 h0@0:1000 h0@0:1000 - pos=3000 h0[rec=0 INQUEUE] done h0:0@3000 ",
     true},
    // Callers take chunks until none is left and completions walk until the
    // bytes are counted; a loop of empty headers would keep either going for
    // ever on the interrupt thread.
    {"LoopThatHandsOutNothingEndsAfterOnePass",
     {{0, LOOP, ENDLESS}, {500}},
     {{TAKE, 4096, 3}, {COMPLETE, 500}},
     "h0@0:0 h1@0:500 - done h0:0@500 done h1:500@500 ",
     true},
    {"NewLoopClosesTheOpenOneAtTheTail",
     {{100, WHDR_BEGINLOOP, 2}, {200}, {300, WHDR_BEGINLOOP, 1}, {400}},
     {{PEEK, 1}, {TAKE, 4096, 6}, {COMPLETE, 1600}},
     "h1[rec=0 INQUEUE ENDLOOP] h0@0:100 h1@0:200 h0@0:100 h1@0:200 h2@0:300 h3@0:400 "
     "done h0:100@1300 done h1:200@1300 done h2:300@1300 done h3:400@1300 ",
     true},
    {"CompletionWithNothingInFlightReturnsNothing",
     {{1000}},
     {{COMPLETE, 1000}, {PEEK, 0}, {TAKE, 300}, {COMPLETE, 1000}, {PEEK, 0}},
     "h0[rec=0 INQUEUE] h0@0:300 h0[rec=300 INQUEUE] ",
     false},
    {"FlushReturnsEveryHeaderDoneInQueueOrder",
     {{1000}, {1000}, {1000}},
     {{TAKE, 1500, 2}, {COMPLETE, 700}, {FLUSH}, {POS}, {PEEK, 0}, {PEEK, 2}, {TAKE, 100}},
     "h0@0:1000 h1@0:1000 done h0:700@700 done h1:0@700 done h2:0@700 pos=0 h0[rec=700 DONE] h2[rec=0 DONE] - ",
     true},
    // Completions arrive in amounts that do not line up with headers: each
    // header of a loop is counted once per pass, and the last ones come
    // back only when their last pass is complete.
    {"PartlyCompletedLoopHeaderCountsEachPassWhole",
     {{1000, WHDR_BEGINLOOP, 2}, {1000}, {1000, WHDR_ENDLOOP}},
     {{TAKE, 1000, 7}, {COMPLETE, 1500, 4}},
     "h0@0:1000 h1@0:1000 h2@0:1000 h0@0:1000 h1@0:1000 h2@0:1000 - "
     "done h0:1000@4500 done h1:1000@6000 done h2:1000@6000 ",
     true},
};

class WaveHdrQueueCases : public testing::TestWithParam<QueueCase> {};

// Comparing the whole log at once checks order, offsets and positions together, and a surplus or
// repeated callback fails the case as well.
TEST_P(WaveHdrQueueCases, HandsOutAndReturnsHeadersAsTheClientExpects) {
    const QueueCase& c = GetParam();
    QueueRig rig(c.headers);
    rig.EnqueueAll();
    rig.Run(c.ops);
    EXPECT_EQ(rig.Log(), c.log);
    EXPECT_EQ(rig.queue.IsDrained(), c.drained);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, WaveHdrQueueCases, testing::ValuesIn(kQueueCases),
                         [](const testing::TestParamInfo<QueueCase>& info) { return info.param.name; });

// The second Enqueue must also leave the queue intact: the log shows the header handed out once
// and returned once, where a double link would show it again.
TEST(WaveHdrQueue, RefusesAHeaderAlreadyQueued) {
    QueueRig rig(std::vector<HeaderSetup>{{1000}});
    rig.EnqueueAll();
    EXPECT_FALSE(rig.queue.Enqueue(&rig.Header(0)));
    rig.Run({{TAKE, 4096, 2}, {COMPLETE, 1000}});
    EXPECT_EQ(rig.Log(), "h0@0:1000 - done h0:1000@1000 ");
    EXPECT_TRUE(rig.queue.IsEmpty());
}

// The second take of the first Run finds nothing left. A header queued at that point must still be
// found by the next take, although the first header is not completed yet. Completing 1500 bytes
// then returns both at position 1500.
TEST(WaveHdrQueue, HeaderQueuedAfterEverythingWasHandedOutIsNext) {
    QueueRig rig({{1000}, {500}});
    ASSERT_TRUE(rig.queue.Enqueue(&rig.Header(0)));
    rig.Run({{TAKE, 4096, 2}});
    ASSERT_TRUE(rig.queue.Enqueue(&rig.Header(1)));
    rig.Run({{TAKE, 4096, 2}, {COMPLETE, 1500}});
    EXPECT_EQ(rig.Log(), "h0@0:1000 - h1@0:500 - done h0:1000@1500 done h1:500@1500 ");
}

// A client may free a header as soon as it comes back. A loop header comes
// back on its last pass before the rest of its loop, and an unterminated loop
// header may come back before anything else is queued; neither may be read or
// written once returned (AddressSanitizer sees it when it is).
struct FreedLoopCase {
    const char* name;
    DWORD firstFlags;
    bool secondQueuedLater;  // the second header arrives after the first came back
    DWORD secondFlags;
};

class FreedLoopHeader : public testing::TestWithParam<FreedLoopCase> {};

TEST_P(FreedLoopHeader, IsNotTouchedAfterItCameBack) {
    const FreedLoopCase& c = GetParam();
    // Done is static because the queue gets it as a plain function address; the client itself
    // travels in the instance value.
    struct Client {
        std::vector<char> data[2] = {std::vector<char>(1000), std::vector<char>(1000)};
        // Allocated separately so that deleting it inside the callback, the earliest moment a
        // client could, exposes a later access. The second header lives on to be inspected at the
        // end.
        WAVEHDR* first = new WAVEHDR{};
        WAVEHDR second{};
        std::vector<const WAVEHDR*> returned;
        static void Done(HANDLE, UINT, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR) {
            auto* client = reinterpret_cast<Client*>(instance);
            auto* h = reinterpret_cast<WAVEHDR*>(header);
            client->returned.push_back(h);
            if (h == client->first) {
                delete client->first;
                client->first = nullptr;
            }
        }
    } client;
    *client.first = WAVEHDR{client.data[0].data(), 1000, 0, 0, c.firstFlags, 1, nullptr, 0};
    client.second = WAVEHDR{client.data[1].data(), 1000, 0, 0, c.secondFlags, 0, nullptr, 0};
    // Done sets client.first to null, so the address is kept here. It is only compared after that,
    // never dereferenced.
    WAVEHDR* first = client.first;

    CWaveHdrQueue queue;
    WAVEOPENDESC desc{};
    desc.dwCallback = reinterpret_cast<DWORD_PTR>(&Client::Done);
    desc.dwInstance = reinterpret_cast<DWORD_PTR>(&client);
    queue.SetCallback(desc, MM_WOM_DONE);

    BYTE* data;
    DWORD length;
    ASSERT_TRUE(queue.Enqueue(client.first));
    // Either the rest of the loop is already queued when the first header comes back, or the queue
    // holds nothing else at that moment.
    if (!c.secondQueuedLater) {
        ASSERT_TRUE(queue.Enqueue(&client.second));
    }
    ASSERT_TRUE(queue.GetNextChunk(1000, &data, &length));
    // The first header has a loop count of 1, so its only pass is also its last and these 1000
    // bytes return it.
    queue.CompleteBytes(1000);
    ASSERT_EQ(client.returned, std::vector<const WAVEHDR*>{first});
    if (c.secondQueuedLater) {
        ASSERT_TRUE(queue.Enqueue(&client.second));
    }
    // The second header has to be reached without going through the first, which is freed by now.
    ASSERT_TRUE(queue.GetNextChunk(1000, &data, &length));
    queue.CompleteBytes(1000);
    EXPECT_EQ(client.returned, (std::vector<const WAVEHDR*>{first, &client.second}));
    EXPECT_EQ(client.second.dwBytesRecorded, 1000u);
    EXPECT_TRUE(queue.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, FreedLoopHeader,
                         testing::Values(FreedLoopCase{"LastPassOfATwoHeaderLoop", WHDR_BEGINLOOP, false, WHDR_ENDLOOP},
                                         FreedLoopCase{"UnterminatedLoopAtTheTail", WHDR_BEGINLOOP, true, 0}),
                         [](const testing::TestParamInfo<FreedLoopCase>& info) { return info.param.name; });

// A client that opened without a callback polls WHDR_DONE instead.
TEST(WaveHdrQueue, WithoutACallbackHeadersStillComeBackDone) {
    std::vector<char> data(64);
    WAVEHDR h{data.data(), 64, 0, 0, 0, 0, nullptr, 0};
    CWaveHdrQueue queue;
    // An all-zero description has a null callback address, and SetCallback must accept it.
    ASSERT_TRUE(queue.SetCallback(WAVEOPENDESC{}, MM_WOM_DONE));
    ASSERT_TRUE(queue.Enqueue(&h));
    BYTE* p;
    DWORD n;
    ASSERT_TRUE(queue.GetNextChunk(64, &p, &n));
    queue.CompleteBytes(64);
    EXPECT_TRUE(queue.IsEmpty());
    // Masking both flags checks in one comparison that DONE is set and INQUEUE is cleared.
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

TEST(WaveHdrQueue, CallbackCarriesTheOpenDescriptionAndTheDoneMessage) {
    struct Seen {
        HANDLE hWave;
        UINT message;
        DWORD_PTR header;
        DWORD_PTR param2;
    };
    // Static because the callback below is a lambda without captures, which is what allows its
    // conversion to a plain function pointer.
    static std::vector<Seen> seen;
    std::vector<char> data(64);
    WAVEHDR h{data.data(), 64, 0, 0, 0, 0, nullptr, 0};
    CWaveHdrQueue queue;
    WAVEOPENDESC desc{};
    desc.hWave = reinterpret_cast<HWAVE>(0x77);
    desc.dwCallback = reinterpret_cast<DWORD_PTR>(+[](HANDLE w, UINT m, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2) {
        EXPECT_EQ(instance, 0xABCDu);
        seen.push_back({w, m, p1, p2});
    });
    desc.dwInstance = 0xABCD;
    // The input message is used here, unlike the other queue tests, so a queue that sent a fixed
    // output message would fail.
    ASSERT_TRUE(queue.SetCallback(desc, MM_WIM_DATA));
    ASSERT_TRUE(queue.Enqueue(&h));
    BYTE* p;
    DWORD n;
    ASSERT_TRUE(queue.GetNextChunk(64, &p, &n));
    EXPECT_EQ(p, reinterpret_cast<BYTE*>(data.data()));
    queue.CompleteBytes(64);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hWave, reinterpret_cast<HWAVE>(0x77));
    // The number of MM_WIM_DATA is written out, so the check does not depend on the constant that
    // was passed in.
    EXPECT_EQ(seen[0].message, 0x3C0u);
    EXPECT_EQ(seen[0].header, reinterpret_cast<DWORD_PTR>(&h));
    EXPECT_EQ(seen[0].param2, 0u);
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

}  // namespace
