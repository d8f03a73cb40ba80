// UtilityEscape's request table: 48 rows sorted by request number, found by
// halving. Each row names the bytes its request reads and its answer writes,
// so that a short buffer is refused before the handler runs.
#include "driver/display/utility_escape.h"

#include <iterator>

#include "driver/display/output_adjustments.h"
#include "driver/display/utility_requests.h"

namespace {

// inBytes and outBytes are minimums, so longer buffers pass. inBytes is also the length copied
// into the handler's words, so it may not exceed 16, the size of UTILITY_INPUT_WORDS DWORDs.
struct UtilityRequestRow {
    DWORD number;
    UtilityHandler handler;
    ULONG inBytes;
    ULONG outBytes;
};

// The input sizes count the request number itself: ONE_VALUE is three DWORDs, 3 * 4 = 12 bytes.
constexpr ULONG NUMBER = 4;         // {request}
constexpr ULONG DEVICE = 8;         // {request, dev}
constexpr ULONG ONE_VALUE = 12;     // {request, dev, value}
constexpr ULONG TWO_VALUES = 16;    // {request, dev, value, value}
// A word here is one DWORD of the escape buffer, not the 2-byte WORD type; rows that answer WORDs
// give their size with sizeof(WORD).
constexpr ULONG WORD_ANSWER = 4;
constexpr ULONG PAIR_ANSWER = 8;

// A new row must go at its number's place, since FindRequest relies on the order. The numbers have
// gaps (3 to 10, 15 to 30, 58 to 80, 85 to 100), so a number cannot serve as an index.
constexpr UtilityRequestRow UtilityRequestTable[] = {
    {GetProtocolVersionRequest, GetProtocolVersion, NUMBER, sizeof(WORD)},
    {GetChipIdRequest, GetChipIdAnswer, NUMBER, sizeof(WORD)},
    {GetVideoMemorySizeRequest, GetVideoMemorySize, NUMBER, WORD_ANSWER},
    {GetDriverVersionRequest, GetDriverVersion, NUMBER, sizeof(DRIVER_VERSION_TEXT)},
    {GetPresentDevicesRequest, GetPresentDevicesAnswer, NUMBER, WORD_ANSWER},
    {GetConnectedDevicesRequest, GetConnectedDevices, NUMBER, WORD_ANSWER},
    {DetectSupportedDevicesRequest, DetectSupportedDevices, NUMBER, WORD_ANSWER},
    {GetActiveDevicesRequest, GetActiveDevices, NUMBER, WORD_ANSWER},
    {SetActiveDevicesRequest, SetActiveDevices, DEVICE, 0},
    {RestartRequest, RestartMachine, NUMBER, 0},
    {GetTvAdjustCapsRequest, GetTvAdjustCapsAnswer, DEVICE, WORD_ANSWER},
    {GetRotationRequest, GetRotationAnswer, NUMBER, PAIR_ANSWER},
    {SetRotationRequest, SetRotationAnswer, ONE_VALUE, 0},
    {GetTvPositionRangeRequest, GetPositionRange, DEVICE, PAIR_ANSWER},
    {GetTvPositionRequest, GetPosition, DEVICE, PAIR_ANSWER},
    {SetTvPositionRequest, SetPosition, TWO_VALUES, 0},
    {GetTvSizeRangeRequest, GetSizeRange, DEVICE, PAIR_ANSWER},
    {GetTvSizeRequest, GetSize, DEVICE, PAIR_ANSWER},
    {SetTvSizeRequest, SetSize, TWO_VALUES, 0},
    {GetTvBrightnessRangeRequest, AnswerOfDevice<GetTvBrightnessRange>, DEVICE, WORD_ANSWER},
    {GetTvBrightnessRequest, AnswerOfDevice<GetTvBrightness>, DEVICE, WORD_ANSWER},
    {SetTvBrightnessRequest, SetOfDevice<SetTvBrightness>, ONE_VALUE, 0},
    {GetTvContrastRangeRequest, AnswerOfDevice<GetTvContrastRange>, DEVICE, WORD_ANSWER},
    {GetTvContrastRequest, AnswerOfDevice<GetTvContrast>, DEVICE, WORD_ANSWER},
    {SetTvContrastRequest, SetOfDevice<SetTvContrast>, ONE_VALUE, 0},
    {GetTvColorRangeRequest, AnswerOfDevice<GetTvColorRange>, DEVICE, WORD_ANSWER},
    {GetTvColorRequest, AnswerOfDevice<GetTvColor>, DEVICE, WORD_ANSWER},
    {SetTvColorRequest, SetOfDevice<SetTvColor>, ONE_VALUE, 0},
    {GetTvTintRangeRequest, AnswerOfDevice<GetTvTintRange>, DEVICE, WORD_ANSWER},
    {GetTvTintRequest, AnswerOfDevice<GetTvTint>, DEVICE, WORD_ANSWER},
    {SetTvTintRequest, SetOfDevice<SetTvTint>, ONE_VALUE, 0},
    {GetFlickerFilterRangeRequest, AnswerOfDevice<GetFlickerFilterRange>, DEVICE, WORD_ANSWER},
    {GetFlickerFilterRequest, PairOfDevice<GetFlickerFilter>, DEVICE, PAIR_ANSWER},
    {SetFlickerFilterRequest, SetFlickerFilterAnswer, TWO_VALUES, 0},
    {GetAdaptiveFlickerFilterRangeRequest, AnswerOfDevice<GetAdaptiveFlickerFilterRange>, DEVICE, WORD_ANSWER},
    {GetAdaptiveFlickerFilterRequest, PairOfDevice<GetAdaptiveFlickerFilter>, DEVICE, PAIR_ANSWER},
    {SetAdaptiveFlickerFilterRequest, SetAdaptiveFlickerFilterAnswer, TWO_VALUES, 0},
    {GetDotCrawlRequest, AnswerOfDevice<GetDotCrawl>, DEVICE, WORD_ANSWER},
    {SetDotCrawlRequest, SetOfDevice<SetDotCrawl>, ONE_VALUE, 0},
    {GetTvTypeCapsRequest, GetTvTypeCaps, DEVICE, WORD_ANSWER},
    {GetTvTypeRequest, GetTvType, DEVICE, WORD_ANSWER},
    {SetTvTypeRequest, SetTvType, ONE_VALUE, 0},
    {GetTvOutputCapsRequest, AnswerOfDevice<GetTvOutputCaps>, DEVICE, WORD_ANSWER},
    {GetTvOutputRequest, AnswerOfDevice<GetTvSignalType>, DEVICE, WORD_ANSWER},
    {SetTvOutputRequest, SetOfDevice<SetTvSignalType>, ONE_VALUE, 0},
    {GetPanelInfoRequest, GetPanelInfo, DEVICE, 3 * sizeof(WORD)},
    {GetExpansionRequest, GetExpansion, DEVICE, WORD_ANSWER},
    {SetExpansionRequest, SetExpansion, ONE_VALUE, 0},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(UtilityRequestTable) == 48);

// The comparison is strict, so a repeated number fails as well as a misplaced one; with a repeat,
// the search could reach only one of the two rows.
constexpr bool SortedByNumber() {
    for (size_t i = 1; i < std::size(UtilityRequestTable); ++i)
        if (UtilityRequestTable[i - 1].number >= UtilityRequestTable[i].number) return false;
    return true;
}
static_assert(SortedByNumber(), "the search halves the table");

// For 31 the first probe is row 23 (number 43), which lowers high to 22; the next is row 11, the
// match. For 20, which has no row, the probes narrow until low is 10 and high is 9, and the result
// is null.
const UtilityRequestRow* FindRequest(DWORD number) {
    int low = 0;
    int high = static_cast<int>(std::size(UtilityRequestTable)) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const UtilityRequestRow& row = UtilityRequestTable[mid];
        if (row.number == number) return &row;
        if (number < row.number)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

}  // namespace

int HandleUtilityEscape(ULONG inSize, const void* in, ULONG outSize, void* out) {
    // EscapeBuffer takes a non-const pointer, hence the cast; the object itself is const and is
    // only read from.
    const EscapeBuffer input(const_cast<void*>(in), inSize);
    EscapeBuffer output(out, outSize);
    // The number must be known to be present before Word(0) reads it; the row's own size can be
    // checked only after the lookup.
    if (!input.HoldsWords(1)) return RefuseEscape();
    const UtilityRequestRow* row = FindRequest(input.Word(0));
    // An unknown number is answered with 1 before either size check, and the output stays
    // untouched.
    if (!row) return 1;
    // With outBytes 0 the output is not checked at all, so a set request may come without an
    // output buffer.
    if (!input.Holds(row->inBytes) || (row->outBytes && !output.Holds(row->outBytes))) return RefuseEscape();
    // The handlers work on a copy: they never write into the caller's input.
    DWORD words[UTILITY_INPUT_WORDS] = {};
    // Only the row's bytes are copied, so extra input never reaches the handler:
    // SetRotationRequest copies 12 bytes, and words[3] stays 0 even if the caller sent a fourth
    // DWORD.
    input.Get(0, words, row->inBytes);
    // The handler's result goes back unchanged, so a handler can still answer -1 after the sizes
    // have passed.
    return row->handler(words, output);
}
