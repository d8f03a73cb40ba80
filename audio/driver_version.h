// The version lines the driver prints at every start and the version values
// it leaves in the registry for a control panel to show.
#pragma once

// Prints the driver and registry versions and writes VERSION and REGVER.
// Registry failures are ignored.
void LogDriverVersion();

// The value FailLog, written at every unload.
void WriteFailLog();
