// How many bytes of the change cache, from `cache` on, every routine of the
// table may use: the extent each family documents for its layout (0 for
// routines that ignore the cache). A host may hand exactly this much: the
// Scaler sizes its caches so, and the bounds test and the fuzz targets
// allocate exactly this much.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovrin::host {

struct CacheGeometry {
    size_t width, height, srcRowBytes;
};

using ExtentRule = size_t (*)(const CacheGeometry&);

struct RoutineExtent {
    std::string_view name;
    int scale;
    ExtentRule scalar;
    ExtentRule vector;  // of the vector twin; nullptr when the row has none
};

// Every row of the table, (name, scale) as the table lists them.
extern const RoutineExtent kRoutineExtents[105];

// The extent of the routine in row (name, scale): of its vector twin when
// `vectorTwin` is set. Nothing when the row or the twin is unknown.
std::optional<size_t> CacheExtentOf(std::string_view name, int scale, bool vectorTwin, const CacheGeometry& g);

}  // namespace tovrin::host
