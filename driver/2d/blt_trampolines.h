// The blit front end's trampolines: one device method per blit entry of
// BltRoutineTable, which only calls the entry. The selection always names a
// trampoline; the chip's routine set decides what runs behind it.
#pragma once

#include "driver/2d/blt_routines.h"
#include "driver/core/tamber.h"

template <BltEntry BltRoutineSet::*Entry>
SCODE Tamber::TableBlt(GPEBltParms* pBltParms) {
    return (BltRoutineTable.*Entry)(pBltParms);
}

namespace blt {

template <BltEntry BltRoutineSet::*Entry>
constexpr GPEBltFunction Trampoline() {
    return static_cast<GPEBltFunction>(&Tamber::TableBlt<Entry>);
}

struct TrampolineRow {
    GPEBltFunction routine;
    BltEntry BltRoutineSet::*entry;
    bool hostData;  // pushes source data through the command buffer: size-gated
    bool pattern;   // reads the realised pattern
};

template <BltEntry BltRoutineSet::*Entry, bool HostData, bool Pattern>
constexpr TrampolineRow Row() {
    return {Trampoline<Entry>(), Entry, HostData, Pattern};
}

inline const TrampolineRow Trampolines[] = {
    Row<&BltRoutineSet::vMonoXfer, true, false>(),
    Row<&BltRoutineSet::v8BppXfer, true, false>(),
    Row<&BltRoutineSet::XferFastCopy, false, false>(),
    Row<&BltRoutineSet::vNativeXfer, true, false>(),
    Row<&BltRoutineSet::BltCvt15To16, false, false>(),
    Row<&BltRoutineSet::BltCvt16To15, false, false>(),
    Row<&BltRoutineSet::BltCvt15To32, false, false>(),
    Row<&BltRoutineSet::BltCvt16To32, false, false>(),
    Row<&BltRoutineSet::vPatMonoXfer, true, true>(),
    Row<&BltRoutineSet::vPat8BppXfer, true, true>(),
    Row<&BltRoutineSet::vSolidFill, false, false>(),
    Row<&BltRoutineSet::vPatFill, false, true>(),
    Row<&BltRoutineSet::vScreenToScreenBlt, false, false>(),
    Row<&BltRoutineSet::vImagePatFill, true, false>(),
};

// The row of a trampoline; null for any other routine.
inline const TrampolineRow* FindTrampoline(GPEBltFunction routine) {
    for (const TrampolineRow& row : Trampolines)
        if (row.routine == routine) return &row;
    return nullptr;
}

}  // namespace blt
