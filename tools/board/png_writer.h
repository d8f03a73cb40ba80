// PNG files of RGB pictures, as a monitor shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Writes width x height pixels given as red, green, blue bytes row by row
// (rgb holds width * height * 3 bytes). False on any failure, with the reason
// in *error.
bool WriteRgbPng(const std::string& path, DWORD width, DWORD height, const std::vector<BYTE>& rgb,
                 std::string* error);
