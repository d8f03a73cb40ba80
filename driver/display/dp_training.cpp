// DisplayPort link training: the set-up that decides at each mode set whether
// a port is usable, the sink's own report of a trained link, and the two ways
// of training: in software (clock recovery, then channel equalisation, over
// the DPCD) or by the chip itself.
#include <algorithm>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/dp_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/dp.h"
#include "driver/display/mode_table.h"
#include "driver/display/pipe_geometry.h"
#include "platform/ddk.h"
#include "platform/debug.h"

namespace {

using namespace dp_regs;

constexpr DWORD CAPS_HW_TRAINING = 0x10000;
constexpr DWORD LINK_RATE_2_7 = 2;
constexpr DWORD LINK_RATE_1_62 = 1;
constexpr DWORD LANES = 4;
// This and the other delays are counts of port writes made by DpDelay, not units of time.
constexpr DWORD CR_DELAY = 100;
constexpr DWORD EQ_DELAY = 400;
constexpr DWORD HW_POLL_DELAY = 1000;
constexpr DWORD HW_POLLS = 10;
constexpr DWORD PREPARE_DELAY = 375;
constexpr DWORD SAME_SWING_LIMIT = 5;
constexpr DWORD EQ_LOOPS = 5;
// 720 x 480, 720 x 576 and 848 x 480 are not sent over the link as they are.
constexpr DWORD UNSENT_CODES[] = {8, 9, 12};

// The analog drive of Dp1's lane 0 by pre-emphasis (rows) and swing
// (columns); 0 for the combinations the link does not use.
constexpr DWORD PHY_DRIVE[4][4] = {
    {0x110, 0x132, 0x192, 0x0B0},
    {0x702, 0x972, 0x11F2, 0},
    {0x1132, 0x1A00, 0, 0},
    {0x1F92, 0, 0, 0},
};

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}
DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(Mmio(offset));
}
void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(Mmio(offset), value);
}
// The bits in keep survive and set is ORed in, so a register shared by several fields keeps the
// others.
void UpdateMmio(DWORD offset, DWORD keep, DWORD set) {
    WriteMmio(offset, (ReadMmio(offset) & keep) | set);
}

unsigned PortOf(BYTE kind) {
    return kind == DP_KIND_DP2 ? 1 : 0;
}
// A port-1 register in the bank of the kind's port.
DWORD Reg(BYTE kind, DWORD port1Offset) {
    return dp_regs::PortRegister(PortOf(kind), port1Offset);
}
const char16_t* PortName(BYTE kind) {
    return kind == DP_KIND_DP2 ? u"Dp2" : u"Dp1";
}

BYTE RateCode(const DpDeviceInfo& r) {
    // A LinkRate other than 2 is announced to the sink as 1.62 Gbps.
    return r.LinkRate == LINK_RATE_2_7 ? DPCD_RATE_2_7 : DPCD_RATE_1_62;
}

// Lanes the status and requests are read for, at most the four a record has.
DWORD MaxLanes() {
    return std::min(DpMaxLaneCount, LANES);
}

DpDeviceInfo* RecordOf(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    return i < 0 ? nullptr : &DpDevices[i];
}

bool IsUnsentCode(DWORD code) {
    return std::find(std::begin(UNSENT_CODES), std::end(UNSENT_CODES), code) != std::end(UNSENT_CODES);
}

// The mode may be sent as it is, or the port shows the native mode shrunk.
bool MayTrain(const DpDeviceInfo& r, bool shrink) {
    // A shrunk port sends its native timing, so the size and code of the current mode do not
    // matter.
    if (shrink) return true;
    // Both dimensions must fit the panel: 1920 x 1080 on a 1366 x 768 sink is refused unless the
    // port shrinks.
    return ModeWidth <= r.nativeWidth && ModeHeight <= r.nativeHeight && !IsUnsentCode(ModeTimingId) &&
           SmallModeFlag == 0;
}

DWORD WriteTrainingPattern(BYTE kind, BYTE pattern) {
    DpAuxClearData(kind);
    return DpAuxWriteDpcd(DPCD_TRAINING_PATTERN_SET, 1, &pattern, kind);
}

DWORD RunHwTraining(DWORD mask, BYTE kind) {
    RETAILMSG(1, (u"SetDpInfo: %s use HW link training!.\n", PortName(kind)));
    return DpLinkTrainingHW(mask);
}

}  // namespace

DWORD DpLinkIsTrained(DWORD mask) {
    const DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    BYTE status[3] = {};
    // One failed read counts as an untrained link, which makes SetDpInfo train again.
    for (DWORD k = 0; k < 3; ++k)
        if (!DpAuxReadDpcd(DPCD_LANE0_1_STATUS + k, 1, &status[k], r->kind)) return 0;
    // Each status byte holds two lanes, a nibble each, and 7 means clock recovered, equalised and
    // symbol locked. Asking for 0x77 twice requires all four lanes, besides the alignment between
    // them.
    return (status[2] & INTERLANE_ALIGN_DONE) && status[0] == 0x77 && status[1] == 0x77 ? 1 : 0;
}

// Resets the port's PHY and loads the values for the record's LinkRate. A change of rate therefore
// takes effect only if LinkRate is set before this call, as the fallback in DpLinkTrainingSW does.
void DpPrepareTraining(DWORD mask) {
    const DpDeviceInfo* r = RecordOf(mask);
    if (!r) return;
    const bool fast = r->LinkRate == LINK_RATE_2_7;
    if (r->kind == DP_KIND_DP1) {
        UpdateMmio(PHY_CONTROL, ~0u, PHY_CONTROL_RESET);
        UpdateMmio(PHY_CONTROL, ~PHY_CONTROL_RESET, 0);
        // Bits 8 to 18 and 30 to 31 are cleared before the rate's value goes in; the other bits
        // keep their state, save that bit 0 is set.
        UpdateMmio(PHY_WORD_0, 0x3FF800FF, fast ? 0x29E01 : 0x4BE01);
        UpdateMmio(LINK_CONTROL, LINK_PREPARE_KEEP, LINK_PREPARE | (fast ? LINK_PREPARE_2_7 : 0));
        UpdateMmio(PHY_WORD_3, ~1u, 0);
        // The top byte is stepped through three levels, each a write of its own; the loop ends
        // with it at 0.
        for (DWORD level : {0xFFu, 0xAAu, 0x00u}) UpdateMmio(PHY_WORD_1, 0x00FFFFFF, level << 24);
        // Clears bits 25 and 26, which are set again only after the delay.
        UpdateMmio(PHY_WORD_0, 0xF9FFFFFF, 0);
        DpDelay(PREPARE_DELAY);
        UpdateMmio(PHY_WORD_0, ~0u, 0x06000000);
        UpdateMmio(CONTROL_2, ~0u, 1);
    } else {
        UpdateMmio(PHY2_CONTROL, ~0u, PHY_CONTROL_RESET);
        UpdateMmio(PHY2_CONTROL, ~PHY_CONTROL_RESET, 0);
        UpdateMmio(PHY2_WORD_3, 0x0C7000FF, 0xF1080001 | (fast ? 0x19E00 : 0x2BE00));
        UpdateMmio(Reg(r->kind, LINK_CONTROL), LINK_PREPARE_KEEP, LINK_PREPARE | (fast ? LINK_PREPARE_2_7 : 0));
        // PHY_WORD_3 is one register for both ports: the Dp1 branch clears this bit and Dp2 sets
        // it, so the port prepared last decides it.
        UpdateMmio(PHY_WORD_3, ~0u, 1);
        for (DWORD level : {0xFFu, 0xAAu, 0x00u}) UpdateMmio(PHY2_LEVELS, 0xFFFFFF00, level);
        UpdateMmio(Reg(r->kind, CONTROL_2), ~0u, 1);
    }
}

// Applies one set of levels in three places: the chip's lane fields, the sink's lane bytes and,
// for Dp1, the analog drive. The record is updated first and keeps the new levels even when the
// sink's write fails and 0 is returned.
DWORD SetDpTrainingData(DWORD mask, BYTE kind, const BYTE swing[4], const BYTE preEmphasis[4]) {
    DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    DWORD fields = 0;
    BYTE lanes[LANES] = {};
    // Lanes past LaneCount get 0 in the chip's fields and in the bytes sent, while their levels in
    // the record stay as they were.
    for (DWORD i = 0; i < std::min(r->LaneCount, LANES); ++i) {
        const BYTE s = std::min(swing[i], MAX_LEVEL);
        const BYTE p = std::min(preEmphasis[i], MAX_LEVEL);
        // The field holds the sum, so swing 1 with pre-emphasis 2 and swing 3 with 0 both give 3.
        fields |= static_cast<DWORD>(s + p) << (LINK_LANE_BITS * i);
        // The sink must be told when a level is at its maximum. In the DPCD layout, swing 3
        // without pre-emphasis is sent as 0x07.
        const BYTE swingBits = s == MAX_LEVEL ? (s | LANE_SET_MAX_REACHED) : s;
        const BYTE preBits = p == MAX_LEVEL ? (p | LANE_SET_MAX_REACHED) : p;
        lanes[i] = static_cast<BYTE>(swingBits | preBits << LANE_SET_PRE_SHIFT);
        r->laneSwing[i] = s;
        r->lanePreEmphasis[i] = p;
    }
    UpdateMmio(Reg(kind, LINK_CONTROL), ~LINK_LANES_MASK, fields << LINK_LANE_SHIFT);
    if (!DpAuxWriteDpcd(DPCD_TRAINING_LANE0_SET, LANES, lanes, kind)) return 0;
    if (kind == DP_KIND_DP1) {
        const BYTE s = std::min(swing[0], MAX_LEVEL);
        const BYTE p = std::min(preEmphasis[0], MAX_LEVEL);
        // Lane 0's pair picks the drive: swing 1 with pre-emphasis 1 gives 0x972. The clamps above
        // keep both indices inside the table.
        UpdateMmio(PHY_WORD_2, PHY_DRIVE_KEEP, PHY_DRIVE[p][s]);
    }
    return 1;
}

DWORD DpReadLaneStatus(BYTE kind, BYTE laneStatus[4], BYTE* aligned, BYTE swing[4], BYTE preEmphasis[4]) {
    BYTE b[6] = {};
    // One read fetches lane status in bytes 0 and 1, alignment in byte 2 and the sink's requests
    // in bytes 4 and 5. If it fails, the caller's arrays are left untouched.
    if (!DpAuxReadDpcd(DPCD_LANE0_1_STATUS, 6, b, kind)) return 0;
    for (DWORD lane = 0; lane < LANES; ++lane) {
        const BYTE status = b[lane / 2];
        const BYTE request = b[4 + lane / 2];
        // Even lanes use the low nibble and odd lanes the high one. A request byte of 0x61 asks
        // for swing 1, pre-emphasis 0 on lane 0 and swing 2, pre-emphasis 1 on lane 1.
        const unsigned shift = 4 * (lane % 2);
        laneStatus[lane] = (status >> shift) & 0xF;
        swing[lane] = (request >> shift) & 0x3;
        preEmphasis[lane] = (request >> (shift + 2)) & 0x3;
    }
    *aligned = b[2] & INTERLANE_ALIGN_DONE;
    for (DWORD lane = 0; lane < MaxLanes(); ++lane) {
        // Pre-emphasis gives way and swing is kept: a request of 2 and 2 becomes 2 and 1. This
        // keeps the pair within the combinations PHY_DRIVE has values for.
        while (swing[lane] + preEmphasis[lane] > MAX_LEVEL) {
            --preEmphasis[lane];
            RETAILMSG(1, (u"RequestVoltage + RequestPreEmph > 3 \n"));
        }
    }
    return 1;
}

// Starts every lane at level 0, then repeats: send the levels, wait, read the status. The read
// overwrites swing and pre with the sink's requests, which the next pass sends.
DWORD DpLinkTrainingSW_CR(DWORD mask, BYTE kind) {
    const DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    const char16_t* port = PortName(kind);
    DpAuxClearData(kind);
    DpPrepareTraining(mask);
    UpdateMmio(Reg(kind, LINK_CONTROL), ~LINK_LANES_MASK, LINK_PATTERN_1);
    // Three adjacent DPCD bytes written in one transaction: rate, lane count and pattern. The chip
    // has been set to pattern 1 just before.
    const BYTE configuration[3] = {RateCode(*r), DPCD_FOUR_LANES_ENHANCED, DPCD_PATTERN_1};
    if (!DpAuxWriteDpcd(DPCD_LINK_BW_SET, 3, configuration, kind)) return 0;

    BYTE swing[LANES] = {};
    BYTE pre[LANES] = {};
    // Indexed by swing level, not by lane: it counts the passes made at each of the four levels.
    DWORD sameLevel[LANES] = {};
    bool maxSwing = false;
    // The loop is bounded: a level may fail four times and the fifth ends it, while level 3 gets a
    // single pass. Levels 0 to 2 allow 12 passes, so the 13th is the last.
    for (;;) {
        if (!SetDpTrainingData(mask, kind, swing, pre)) {
            RETAILMSG(1, (u"DpLinkTrainingSW_CR: %s set DpTrainingData failed\n", port));
            return 0;
        }
        // The levels just sent, not the drive fields read back: a field holds
        // swing plus pre-emphasis, which does not give the swing alone.
        BYTE sent[LANES];
        std::copy(std::begin(r->laneSwing), std::end(r->laneSwing), sent);
        // Lane 0's swing stands for all lanes in both limits. It must be taken before the read
        // below replaces swing with the next request.
        const BYTE current = sent[0];
        DpDelay(CR_DELAY);
        BYTE status[LANES] = {};
        BYTE aligned = 0;
        if (!DpReadLaneStatus(kind, status, &aligned, swing, pre)) {
            RETAILMSG(1, (u"DpLinkTrainingSW_CR: %s get current lane status fail.\n", port));
            return 0;
        }
        if (current == MAX_LEVEL) maxSwing = true;
        ++sameLevel[current];
        bool done = true;
        for (DWORD lane = 0; lane < MaxLanes(); ++lane) {
            if (status[lane] & LANE_CR_DONE) continue;
            done = false;
            RETAILMSG(1, (u"DpLinkTrainingSW_CR: %s CurrentVoltage[%d] = %d, RequestVoltage[%d] = %d.\n", port,
                          static_cast<int>(lane), static_cast<int>(sent[lane]), static_cast<int>(lane),
                          static_cast<int>(swing[lane])));
        }
        // Success is tested before the limits, so a link that locks at full swing or on the fifth
        // pass still counts.
        if (done) return 1;
        if (maxSwing) {
            RETAILMSG(1, (u"DpLinkTrainingSW_CR: %s check max swing voltage settings failed.\n", port));
            return 0;
        }
        if (sameLevel[current] >= SAME_SWING_LIMIT) {
            RETAILMSG(1, (u"DpLinkTrainingSW_CR: %s same voltage swing settings over 5 times FAIL!\n", port));
            return 0;
        }
    }
}

// Runs after clock recovery has succeeded, on the levels it left in the record. A failure here
// returns 0, and DpLinkTrainingSW decides whether to start over at the lower rate.
DWORD DpLinkTrainingSW_EQ(DWORD mask, BYTE kind) {
    const DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    UpdateMmio(Reg(kind, LINK_CONTROL), ~LINK_PATTERN_2_MASK, LINK_PATTERN_2);
    if (!WriteTrainingPattern(kind, DPCD_PATTERN_2)) {
        RETAILMSG(1, (u"DpLinkTrainingSW_EQ: Write to DPCD 102 failed.\n"));
        return 0;
    }
    // Equalisation starts from the levels clock recovery ended with.
    BYTE swing[LANES] = {};
    BYTE pre[LANES] = {};
    for (DWORD lane = 0; lane < MaxLanes(); ++lane) {
        swing[lane] = r->laneSwing[lane];
        pre[lane] = r->lanePreEmphasis[lane];
    }
    for (DWORD loop = 1; loop <= EQ_LOOPS; ++loop) {
        if (!SetDpTrainingData(mask, kind, swing, pre)) {
            RETAILMSG(1, (u"DpLinkTrainingSW_EQ: Set Lane Status/ Voltage Swing/ Pre-Emphasis FAIL!\n"));
            return 0;
        }
        DpDelay(EQ_DELAY);
        BYTE status[LANES] = {};
        BYTE aligned = 0;
        if (!DpReadLaneStatus(kind, status, &aligned, swing, pre)) {
            RETAILMSG(1, (u"DpLinkTrainingSW_EQ: Get Lane Status/ Voltage Swing/ Pre-Emphasis FAIL!\n"));
            return 0;
        }
        // Success needs alignment between the lanes as well as equalisation and symbol lock on
        // each lane checked.
        bool equalised = aligned != 0;
        for (DWORD lane = 0; lane < MaxLanes(); ++lane) {
            // A lane that has lost its clock cannot be equalised, so the remaining loops are given
            // up at once.
            if (!(status[lane] & LANE_CR_DONE)) {
                RETAILMSG(1, (u"DpLinkTrainingSW_EQ: CR_DONE bits lost when EQ!\n"));
                return 0;
            }
            const BYTE eq = LANE_CHANNEL_EQ_DONE | LANE_SYMBOL_LOCKED;
            if ((status[lane] & eq) != eq) equalised = false;
        }
        if (equalised) return 1;
    }
    RETAILMSG(1, (u"DpLinkTrainingSW_EQ: EQ can't be done within 5 loop!\n"));
    return 0;
}

DWORD DpLinkTrainingSW(DWORD mask, BYTE kind) {
    DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    // Cleared first, so that each failing path leaves the link marked untrained.
    r->LinkTrained = 0;
    bool trained = DpLinkTrainingSW_CR(mask, kind) && DpLinkTrainingSW_EQ(mask, kind);
    if (!trained && r->LinkRate == LINK_RATE_2_7) {
        RETAILMSG(1, (u"DpLinkTrainingSW: Link training Fail at link speed 2.7 Gbps!\n"));
        RETAILMSG(1, (u"DpLinkTrainingSW: Try to training at speed 1.62 Gbps!\n"));
        // The lower rate goes into the record because both training steps read it there. It stays
        // after success, and SetDpTiming then computes the stream for 1.62 Gbps. There is one such
        // retry.
        r->LinkRate = LINK_RATE_1_62;
        trained = DpLinkTrainingSW_CR(mask, kind) && DpLinkTrainingSW_EQ(mask, kind);
    }
    if (!trained) {
        RETAILMSG(1, (u"DpLinkTrainingSW: Unsuccessful Link Training by SW!!\n"));
        r->LinkTrained = 0;
        return 0;
    }
    // Training patterns are ended on the chip and then at the sink; only when the sink's write
    // succeeds is the link marked trained.
    UpdateMmio(Reg(kind, LINK_CONTROL), ~LINK_PATTERN_2_MASK, LINK_PATTERN_OFF);
    if (!WriteTrainingPattern(kind, DPCD_PATTERN_OFF)) {
        RETAILMSG(1, (u"DpLinkTrainingSW: Write to DPCD 102 failed.\n"));
        return 0;
    }
    RETAILMSG(1, (u"DpLinkTrainingSW: Successful Link Training by SW!!\n"));
    r->LinkTrained = 1;
    return 1;
}

// Makes one attempt at the record's LinkRate and leaves that rate alone on failure; a retry at a
// lower rate is up to the caller.
DWORD DpLinkTrainingHW(DWORD mask) {
    DpDeviceInfo* r = RecordOf(mask);
    if (!r) return 0;
    const BYTE kind = r->kind;
    r->LinkTrained = 0;
    DpAuxClearData(kind);
    DpPrepareTraining(mask);
    // Only rate and lane count are sent; unlike the software path, no pattern is written to the
    // sink here.
    const BYTE configuration[2] = {RateCode(*r), DPCD_FOUR_LANES_ENHANCED};
    if (!DpAuxWriteDpcd(DPCD_LINK_BW_SET, 2, configuration, kind)) return 0;
    // The start bit is pulsed: set, then cleared, before polling begins.
    UpdateMmio(Reg(kind, LINK_CONTROL), ~0u, LINK_TRAINING_START);
    UpdateMmio(Reg(kind, LINK_CONTROL), ~LINK_TRAINING_START, 0);
    for (DWORD poll = 0; poll < HW_POLLS; ++poll) {
        // All bits of STREAM_HW_TRAINED must be set together. The first poll comes without a
        // delay, and ten failed polls give up.
        if ((ReadMmio(Reg(kind, STREAM_CONTROL)) & STREAM_HW_TRAINED) == STREAM_HW_TRAINED) {
            r->LinkTrained = 1;
            DpAuxIdle(kind);
            return 1;
        }
        DpDelay(HW_POLL_DELAY);
    }
    DpAuxIdle(kind);
    return 0;
}

// Decides which ports can be offered: detect the sinks, keep or train each link, then test the
// mode against the link's capacity. The training functions leave their result in LinkTrained,
// which is what counts at the end.
void SetDpInfo() {
    DetectDp();
    GetDpNativeSizes();
    for (DWORD i = 0; i < DpDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        DpDeviceInfo& r = DpDevices[i];
        const DWORD bit = InstanceBit(DP_BIT, i);
        r.PortPowerMask = 0;
        r.PortSourceMask = r.kind == DP_KIND_DP2 ? 0x20 : 0x10;
        const bool shrink = GetShrinkDevice(bit) != 0;
        const bool mayTrain = MayTrain(r, shrink);
        const DWORD row = shrink ? static_cast<DWORD>(FindResolutionRow(r.nativeCode)) : DisplayModeNum;
        // A row outside the table gives clock 0, which fails the test for carrying a stream below.
        const DWORD clockHz = row < MODE_TIMING_ROWS ? ModeTimingTable[row].pixelClockHz : 0;

        // Support is withdrawn first and granted again only after the checks at the end of the
        // loop.
        SupportedDevices &= ~bit;
        // A link the sink still reports as trained is left running, with its PHY and recorded rate
        // untouched.
        r.LinkTrained = DpLinkIsTrained(bit);
        if (!r.LinkTrained) {
            // Each new training starts from the highest rate, even if an earlier one had fallen
            // back to 1.62 Gbps.
            r.LinkRate = DpMaxLinkRate;
            DpPhyInit(r.kind, r.LinkRate);
            UpdateMmio(ENCODER_ENABLE, ~0u, ENCODER_ENABLE_BIT);
            if (mayTrain && (ChipCaps & CAPS_HW_TRAINING)) {
                if (!RunHwTraining(bit, r.kind) && r.LinkRate == LINK_RATE_2_7) {
                    r.LinkRate = LINK_RATE_1_62;
                    // The retry bits are cleared before the second hardware attempt, which runs at
                    // the lower rate now in the record.
                    UpdateMmio(Reg(r.kind, LINK_CONTROL), ~LINK_RETRY_CLEAR, 0);
                    DpLinkTrainingHW(bit);
                }
            } else if (mayTrain) {
                DpLinkTrainingSW(bit, r.kind);
            }
        }
        // A port without lanes or whose mode has no clock cannot carry a
        // stream (its timing would divide by zero).
        const bool carries = r.LaneCount != 0 && clockHz >= 10000;
        if (r.LinkTrained && carries) SupportedDevices |= bit;
        // Checked after training because the ratio depends on the final LinkRate: a 148.5 MHz mode
        // on four lanes is 13471 at 2.7 Gbps but 22452 at 1.62.
        if (DpBandwidthRatio(bit, clockHz) > DP_RATIO_LIMIT) SupportedDevices &= ~bit;
    }
}
