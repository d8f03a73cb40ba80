// The test scene the board program draws on each display, and the colours a
// correct picture of it shows at chosen points. The scene is drawn through the
// graphics subsystem on a display DC, so every part of it goes through the
// driver: a background fill, colour bars, a rectangle filled with a pattern
// brush inside a pen outline, a block of the bars copied screen to screen,
// and lines. Its parts are placed in fractions of the screen and use only
// colours that every depth shows (the 8-bit palette's own colours).
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"

// Draws the scene on the whole of a display (u"DISPLAY1" or u"DISPLAY2"), on
// a DC of its own, as large as the DC reports the display (*size); false when
// the display has no DC or a drawing call fails.
bool DrawTestScene(LPCWSTR device, SIZE* size);

struct SceneProbe {
    const char* what;  // the part of the scene the point lies in
    int x, y;
    COLORREF color;
    // A pixel of another colour lies next to the point: a scaled picture
    // blends the two there.
    bool nextToAnEdge = false;
};

// Points of a width x height picture of the scene and the colour each shows.
std::vector<SceneProbe> SceneProbes(int width, int height);
