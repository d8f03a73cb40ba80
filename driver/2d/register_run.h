// What the command-run builds of both 2D engines share: one register run
// reserved from the command-buffer manager, filled pair by pair, and closed
// with a flush or, before the data run of a host-data routine, without one.
#pragma once

#include "platform/types.h"

class RegisterRun {
public:
    // False when the command-buffer manager refused the run: nothing is open.
    bool Open(DWORD reserve);
    // Closes the run with a flush.
    void Close();
    // Closes the set-up run of a two-phase sequence: queued without a flush,
    // the manager's lock kept for the data run that follows it.
    void CloseForData();

protected:
    // One pair; a pair past the reserve is dropped after a DEBUGCHK.
    void Put(DWORD first, DWORD value);

private:
    DWORD* start_ = nullptr;
    DWORD* next_ = nullptr;
    DWORD* limit_ = nullptr;
};
