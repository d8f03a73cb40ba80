// Inside the windowing stand-in: what the test actions and queries reach in
// each system control.
#pragma once

#include "platform/windowing/window_internal.h"

namespace windowing::internal {

void RegisterButtonClass();
void RegisterStaticAndEditClasses();
void RegisterComboBoxClass();
void RegisterTrackbarClass();

// The user's actions; false when the window is not of the kind.
bool ClickButton(Window* w);
bool TypeInto(Window* edit, std::u16string_view text);
bool ChooseComboItem(Window* combo, int index);
bool DragThumb(Window* trackbar, int position);
bool StepThumb(Window* trackbar, int direction);

int ButtonCheck(Window* w);
bool IsEdit(const Window* w);
const std::vector<std::u16string>* ComboItemsOf(Window* w);
int ComboSelectionOf(Window* w);
bool TrackbarOf(Window* w, testing::TrackbarState* state);

}  // namespace windowing::internal
