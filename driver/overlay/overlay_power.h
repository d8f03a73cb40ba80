// The video overlay's share of a power change.
#pragma once

class Tamber;

// Traces the change; on power-on (off 0) applies the active overlay chains again.
void PowerHandler_Overlay(Tamber* device, int off);
