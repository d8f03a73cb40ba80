// What the TV output's files share: the current mode's code, the embedded
// encoder's sense and programming, and the register-set lookups.
#pragma once

#include "driver/display/mode_table.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tv.h"
#include "driver/display/tv_tables.h"
#include "platform/types.h"

// The ResolutionCode of the current mode row.
ResolutionCode CurrentTvModeCode();

// The embedded encoder's load sense (fields 81-83 after a sense pulse).
bool SenseEmbeddedTv();
// The start image and the buffer fields, then the mode's fields and set.
void ProgramEmbeddedTv(TvDeviceInfo& r, const PipeGeometry& g, int pipe);

// The family's SD table or the TE10's HD table for a standard, and within a
// set the main list of a scale level; null where the tables have none. Scale
// levels and standards come from the registry, so every index is checked.
const WORD* TvMainList(const TvDeviceInfo& r, ResolutionCode code);
const WORD* TvSdList(const TvSdSet* set, DWORD group, DWORD level);
const TvSdSet* TvSdSetFor(const TvDeviceInfo& r, ResolutionCode code);
bool TvIsHdStandard(DWORD standard);
// How many scale levels the TE10's HD set of the record's standard has for a
// code (the vertical sizes the user can choose between).
DWORD TvHdLevelCount(const TvDeviceInfo& r, ResolutionCode code);
// The scale level of the record that selects its lists.
DWORD TvScaleLevel(const TvDeviceInfo& r);
