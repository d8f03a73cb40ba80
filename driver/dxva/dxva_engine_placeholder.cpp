// Placeholder until video decode acceleration is built: the decode engine is
// left stopped. It does not copy the firmware image or its table into the
// reserved memory or start the engine yet.
#include "driver/dxva/dxva_engine.h"

void dxvaInitEngineRK80() {}
