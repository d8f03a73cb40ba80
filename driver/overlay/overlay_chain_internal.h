// What the chain services share among themselves.
#pragma once

#include "driver/overlay/overlay_items.h"

// Gives the item's engine object back to its owner, freeing the buffers
// the driver core made for it.
void ReleaseChainItemEngine(OverlayChainItem* item);
