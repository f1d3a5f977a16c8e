// The cache extent of every row (kept with the host API, which sizes its
// caches by it), and every routine of the loaded table with its extent.
#pragma once

#include "host/extents.h"

namespace tovrin::test {

using host::CacheExtentOf;
using host::CacheGeometry;
using host::ExtentRule;
using host::kRoutineExtents;
using host::RoutineExtent;

}  // namespace tovrin::test

#include <string>
#include <vector>

#include "tovrin.h"

namespace tovrin::test {

// A routine the table can hand a host, with the cache extent it may use.
struct TableRoutine {
    std::string name;
    int scale;
    BlitProc routine;
    bool vectorTwin;   // a vector routine standing in for its scalar twin
    ExtentRule extent;  // nullptr when the row is missing from kRoutineExtents
};

// Every routine of the loaded table (which loads it), and the scalar routine
// of every row that took a vector twin at load, so that both are covered on
// any processor.
const std::vector<TableRoutine>& TableRoutines();

// Whether the routine is one of the "Interleaved" ones, which draw one field
// per call and keep a parity bit between calls.
bool DrawsFields(const TableRoutine& r);

}  // namespace tovrin::test
