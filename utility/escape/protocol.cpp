// The two numberings: device bits, TV-type bits and the request numbers each
// global client keeps, and the clients themselves.
#include "utility/escape/escape_client.h"

// Starts at 0, which SetDeviceBits treats like 1: both stand for the old numbering.
DWORD ProtocolVersion = 0;
// All zero until SetDeviceBits runs, so a mask tested against an entry before then matches
// nothing.
DWORD DeviceBits[DEVICE_BIT_COUNT] = {};

namespace {

// One position's bit in each numbering. A 0 means that numbering has no such bit, so a mask test
// with it finds nothing; DEV_HDTV, for instance, exists only as old bit 0x10.
struct BitRow {
    DWORD newBit;
    DWORD oldBit;
};

// In DeviceIndex order.
constexpr BitRow DeviceBitRows[DEVICE_BIT_COUNT] = {
    {0x1, 0x1},       {0x2, 0x2},       {0x4, 0x4},       {0x8, 0x8},     {0x10, 0x400},
    {0x20, 0x2000},   {0x100, 0x800},   {0x200, 0x80},    {0x400, 0x20},  {0x800, 0x100},
    {0x1000, 0x1000}, {0x2000, 0x4000}, {0, 0x10},        {0, 0x40},      {0x1000000, 0x200},
};

// In TvTypeIndex order.
constexpr BitRow TvTypeBitRows[TV_TYPE_COUNT] = {
    {0x1, 0x1},         {0x2, 0x2},          {0x4, 0x4},          {0x8, 0x8},          {0x10, 0x20},
    {0x20, 0x100},      {0x40, 0x1000},      {0x1000, 0x20000},   {0x2000, 0x40000},   {0x4000, 0x80000},
    {0x8000, 0x100000}, {0x10000, 0x200000}, {0x20000, 0},        {0x1000000, 0x1},
};

// In these tables the new number stands first and the old one second. A row's position is its
// slot, so the order must stay in step with the slot enums in utility_client.cpp.
constexpr RequestSlot InfoSlots[] = {{2, 36}, {3, 104}};
constexpr RequestSlot DeviceConfigSlots[] = {{10, 60}, {11, 7}, {12, 59}, {13, 1}, {14, 2}, {15, 11}};
// The numbers missing between the level pairs (39, 42, 45, 48) are the new range requests, which
// GetTvLevelRange works out itself.
constexpr RequestSlot TvAdjustSlots[] = {{30, 100}, {31, 122}, {32, 123}, {36, 94}, {40, 78}, {41, 79},
                                         {43, 69},  {44, 70},  {46, 72},  {47, 73}, {49, 75}, {50, 76},
                                         {52, 17},  {53, 18},  {55, 134}, {56, 135}};
constexpr RequestSlot TvStandardSlots[] = {{80, 33}, {81, 34}, {82, 35}, {83, 131}, {84, 132}, {85, 133}};
constexpr RequestSlot PanelSlots[] = {{100, 0}, {101, 3}, {102, 4}};

template <size_t N>
constexpr unsigned Count(const RequestSlot (&)[N]) {
    return static_cast<unsigned>(N);
}

}  // namespace

// Must run again whenever the version changes, since the bits are copied. DEV_DP, for example,
// becomes 0x2000 for version 1 and 0x20 for version 2.
void SetDeviceBits(DWORD version) {
    for (unsigned i = 0; i < DEVICE_BIT_COUNT; ++i)
        DeviceBits[i] = version <= 1 ? DeviceBitRows[i].oldBit : DeviceBitRows[i].newBit;
}

UtilityEscapeClient::UtilityEscapeClient() { escapeCode_ = UtilityEscape; }

// Keeps the pointer and not a copy, so the slot table must live as long as the client.
UtilityEscapeClient::UtilityEscapeClient(const RequestSlot* slots, unsigned count, bool holdsTvTypes)
    : slots_(slots), count_(count), holdsTvTypes_(holdsTvTypes) {
    escapeCode_ = UtilityEscape;
}

// Copies the numbers of the protocol in force, so it has to run once the version is known and
// before a slot request is sent. Slot 0 of TvAdjustClient becomes 100 under the old protocol and
// 30 under the new one.
void UtilityEscapeClient::LoadRequestNumbers() {
    for (unsigned i = 0; i < count_ && i < numbers_.size(); ++i)
        numbers_[i] = OldProtocol() ? slots_[i].oldNumber : slots_[i].newNumber;
    if (!holdsTvTypes_) return;
    // Under the old protocol TV_640X480 gets 0x1, the same bit as TV_NTSC, and TV_720P_50HZ gets
    // 0, so neither can be told apart by its bit there.
    for (unsigned i = 0; i < TV_TYPE_COUNT; ++i)
        tvTypeBits_[i] = OldProtocol() ? TvTypeBitRows[i].oldBit : TvTypeBitRows[i].newBit;
}

UtilityEscapeClient InfoClient(InfoSlots, Count(InfoSlots));
UtilityEscapeClient DeviceConfigClient(DeviceConfigSlots, Count(DeviceConfigSlots));
UtilityEscapeClient TvAdjustClient(TvAdjustSlots, Count(TvAdjustSlots));
UtilityEscapeClient TvStandardClient(TvStandardSlots, Count(TvStandardSlots), true);
UtilityEscapeClient PanelClient(PanelSlots, Count(PanelSlots));

// Compares the whole value, so an id with bits set above the low 16 ends as "Unknown". The result
// is a literal: it is never null and must not be freed.
const WCHAR* GetChipTypeName(DWORD chipId) {
    switch (chipId) {
        case 0x1122: return u"Zentrel QZ IGP";
        case 0x3118:
        case 0x3343:
        case 0x3344: return u"Ostrana Pro IGP";
        case 0x3122: return u"Ostrana IGP";
        case 0x3157:
        case 0x3225: return u"Ostrana Pro II IGP";
        case 0x3371: return u"Zentrel QX IGP";
        case 0x5122: return u"Zentrel QK IGP";
        case 0x7122: return u"Tamber Zentrel HD IGP";
        default: return u"Unknown";
    }
}
