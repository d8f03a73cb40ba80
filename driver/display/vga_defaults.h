// The standard VGA register set and the default 256-colour palette.
#pragma once

#include "platform/types.h"

constexpr DWORD DEFAULT_PALETTE_ENTRIES = 256;
// Entries 0x00RRGGBB with 6 bits per channel; also used by the display-mode escape.
extern const DWORD DefaultPalette[DEFAULT_PALETTE_ENTRIES];

// One palette entry into the DAC's data port, red, green, blue: each
// channel's byte as it is, or widened for a palette that may be read 8 bits
// wide: the six bits stay low, where the 6-bit DAC reads them, and the top
// two repeat the highest two.
void WriteDacEntry(DWORD entry, bool widened);

// Misc output, sequencer SR01-SR03, graphics controller and attribute
// controller defaults of a standard VGA.
void LoadStandardVGARegisters();

// The default palette into IGA2's palette (the DAC's second palette), each
// 6-bit channel widened to 8 bits; IGA1's palette stays as it was.
void LoadDefaultPalette();
