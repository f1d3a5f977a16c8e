// Which destination rows a routine of the module's table can write in a
// frame, so that the Scaler scans only those for the pixels written.
#pragma once

#include <cstddef>
#include <string>

#include "tovrin/host.hpp"

namespace tovrin::host {

struct WriteReach {
    // The routine keeps no change cache and may write anywhere every call
    // (and so does any routine the host API does not know).
    bool everywhere = true;
    // It writes the same pixels on every call whatever the picture, so that
    // once known they need not be found again: only a cacheless routine of
    // the module's own table is known to.
    bool fixed = false;
    // Source rows and columns on either side of a changed source pixel whose
    // blocks the routine may rewrite.
    int rows = 0;
    int columns = 0;
    // Destination columns at the start and at the end of every row that the
    // routine may rewrite on any call, changed or not.
    int leadColumns = 0;
    int trailColumns = 0;
    // Whether it may rewrite the whole last source row on any call.
    bool lastRow = false;
};

// Only for an entry that is the module's own table row, unchanged.
WriteReach WriteReachOf(const Entry& entry);

// Bytes of cache the entry's routine uses for a picture of this geometry:
// the larger of its scalar and vector forms' extents, or the largest extent
// of any routine when the entry is not the module's own row.
size_t CacheBytesOf(const Entry& entry, size_t width, size_t height, size_t srcRowBytes);

// Bytes from one source row's cache entries to the next's, for a routine
// that draws every row alone: what it writes in a row and what it caches
// for it depend on that row and its place in a group of four from the top
// of the call, nothing else. A call over some rows of the picture, the
// cache taken in by this much a row skipped, then draws them exactly as a
// call over the whole picture does. 0 for every other routine.
size_t CacheRowBytesOf(const Entry& entry, size_t width, size_t srcRowBytes);

// The module's own table row whose routine the entry calls, for a
// host-made Entry too (renamed, or without its row or module): the routine
// decides how it is driven, not the name. The entry itself for a routine of
// the host's that is no loaded module's.
Entry KnownEntry(const Entry& entry);

// Whether the entry's routine draws one field of alternate rows per call.
bool DrawsFields(const Entry& entry);

// Whether the entry is the module's own table row, unchanged.
bool IsTableRow(const Entry& entry);

}  // namespace tovrin::host
