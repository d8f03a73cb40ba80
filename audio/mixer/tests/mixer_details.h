// Control values through the mixer client, as an application reads and sets
// them: DWORD items, cChannels times cMultipleItems of them, in a heap array
// exactly as large as the record says.
#pragma once

#include <memory>
#include <vector>

#include "platform/devmgr/audio_api.h"
#include "platform/mmsystem.h"

inline MIXERCONTROLDETAILS DetailsRecord(DWORD controlId, DWORD channels, DWORD items, DWORD itemBytes, void* array) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = channels;
    details.cMultipleItems = items;
    details.cbDetails = itemBytes;
    details.paDetails = array;
    return details;
}

// The control's values; the result of the call in *result.
inline std::vector<DWORD> GetControlValues(DWORD controlId, DWORD channels, DWORD items = 0,
                                           MMRESULT* result = nullptr, HMIXEROBJ mixer = nullptr) {
    const size_t count = size_t{channels ? channels : 1} * (items ? items : 1);
    auto array = std::make_unique<DWORD[]>(count);
    for (size_t i = 0; i < count; ++i) array[i] = 0xDEADBEEF;
    MIXERCONTROLDETAILS details = DetailsRecord(controlId, channels, items, sizeof(DWORD), array.get());
    const MMRESULT r = mixerGetControlDetails(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (result) *result = r;
    return std::vector<DWORD>(array.get(), array.get() + count);
}

inline MMRESULT SetControlValues(DWORD controlId, const std::vector<DWORD>& values, DWORD channels, DWORD items = 0,
                                 HMIXEROBJ mixer = nullptr) {
    auto array = std::make_unique<DWORD[]>(values.size());
    for (size_t i = 0; i < values.size(); ++i) array[i] = values[i];
    MIXERCONTROLDETAILS details = DetailsRecord(controlId, channels, items, sizeof(DWORD), array.get());
    return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}
