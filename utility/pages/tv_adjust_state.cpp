/*
 * Builds the starting state of a device's adjustments and compares two such states by value,
 * without calling the driver or keeping anything between calls. Support is judged by the current
 * state alone.
 */
#include "utility/pages/tv_adjust_state.h"

TvAdjustState FreshTvAdjustState() {
    TvAdjustState state;
    state.position.verticalValue = 5;
    state.position.horizontalValue = 5;
    return state;
}

namespace {

bool ArrowsChanged(const TvAdjustState::Arrows& now, const TvAdjustState::Arrows& saved) {
    // Only the two values count, not ranges or enabled flags: moving from 5 to 6 and back to 5
    // reads as unchanged.
    return now.supported &&
           (now.horizontalValue != saved.horizontalValue || now.verticalValue != saved.verticalValue);
}

}  // namespace

bool TvAdjustChanged(const TvAdjustState& current, const TvAdjustState& saved) {
    if (ArrowsChanged(current.size, saved.size) || ArrowsChanged(current.position, saved.position)) return true;
    if (current.dotCrawl.supported && current.dotCrawl.value != saved.dotCrawl.value) return true;
    const TvAdjustState::Filters& f = current.filters;
    const TvAdjustState::Filters& s = saved.filters;
    if (f.flickerSupported && (f.flickerValue != s.flickerValue || f.flickerOn != s.flickerOn)) return true;
    if (f.adaptiveSupported && (f.adaptiveValue != s.adaptiveValue || f.adaptiveOn != s.adaptiveOn)) return true;
    for (int i = 0; i < 4; ++i)
        if (current.levels.supported[i] && current.levels.level[i].value != saved.levels.level[i].value) return true;
    return false;
}
