// The board's window demo: a small dialog over the drawn scene, worked by a
// script as a user would, through the windowing stand-in.
#pragma once

#include <cstdio>
#include <string>

// Opens the demo dialog on the display, clicks its checkbox, moves its
// trackbar, writes the dialog alone to outDir/demo-window.png and closes it.
// The screen keeps its last frame, the dialog over the scene. Prints what
// happened; false (with the reason on stderr) when a step fails.
bool RunWindowDemo(std::FILE* out, const std::string& outDir);
