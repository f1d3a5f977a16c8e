// What the host API knows of each family's writes and cache.
#include "host/reach.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "host/extents.h"
#include "host/module.h"

namespace tovrin::host {

bool IsTableRow(const Entry& entry) {
    if (!entry.module || !entry.module->table || entry.row < 0) return false;
    for (int i = 0; i <= entry.row; ++i)
        if (entry.module->table[i].scale == 0) return false;  // past the terminator
    const ScalerEntry& row = entry.module->table[entry.row];
    return row.routine == entry.routine && row.scale == entry.scale && entry.name == row.name;
}

WriteReach WriteReachOf(const Entry& entry) {
    if (!IsTableRow(entry)) return {};
    // Without a change cache: every 1x routine, and the edge-directed
    // filters (whose 4x forms use the cache as scratch).
    if (entry.scale == 1 || entry.name == "2xSaI" || entry.name == "Super 2xSaI" || entry.name == "Super Eagle") {
        WriteReach cacheless;
        cacheless.fixed = true;
        return cacheless;
    }
    WriteReach reach;
    reach.everywhere = false;
    // The routines that read a row above or below redraw the blocks there
    // too, and at 3x and 5x the second field of "Interleaved", drawn a row
    // lower, reaches into the next source row's output; the others redraw
    // only in the changed row. Every routine redraws the whole unit of a
    // change, at most a group of eight pixels, and a few blocks after it.
    const bool neighbourhood = entry.name == "HQ2X" || entry.name == "HQ3X" || entry.name == "HQ4X" ||
                               entry.name == "Blur" || entry.name == "Simple Smoothing" ||
                               entry.name == "Interleaved";
    reach.rows = neighbourhood ? 1 : 0;
    reach.columns = 8;
    // HQ draws the first three blocks of every row whatever changed.
    if (entry.name == "HQ2X" || entry.name == "HQ3X" || entry.name == "HQ4X") reach.leadColumns = 3 * entry.scale;
    // "Interpolated" and "Blur" compare the pixel after a row's end with
    // cache entries they never write (a spare, or the next row's first
    // pixel), so a row's last unit is redrawn on most calls; "Blur" also
    // redraws its last row, whose lower neighbours it never caches.
    if (entry.name.rfind("Interpolated", 0) == 0 || entry.name == "Blur") reach.trailColumns = 8 * entry.scale;
    if (entry.name == "Blur") reach.lastRow = true;
    return reach;
}

size_t CacheBytesOf(const Entry& entry, size_t width, size_t height, size_t srcRowBytes) {
    const CacheGeometry g{width, height, srcRowBytes};
    if (IsTableRow(entry)) {
        const auto scalar = CacheExtentOf(entry.name, entry.scale, false, g);
        const auto vector = CacheExtentOf(entry.name, entry.scale, true, g);
        if (scalar) return std::max(*scalar, vector.value_or(0));
    }
    // What every routine fits in: the 4x edge-directed intermediate picture,
    // or a cache with the source's row stride.
    return std::max((4 * width + 8) * 2 * height, srcRowBytes * height);
}

size_t CacheRowBytesOf(const Entry& entry, size_t width, size_t srcRowBytes) {
    // The replicating families with a cache: each 4-pixel block of the
    // output shows its own row's pixels, whatever the rows around hold.
    static constexpr std::string_view kRowsAlone[] = {
        "Plain",         "Horizontal", "Horizontal 25%", "Horizontal 50%", "Horizontal 75%",
        "Vertical",      "Vertical 25%", "Vertical 50%", "Vertical 75%",   "RGB Mode",
        "Arcade",        "Arcade 25%", "Arcade 50%",     "Arcade 75%"};
    if (!IsTableRow(entry) || entry.scale < 2) return 0;
    if (std::find(std::begin(kRowsAlone), std::end(kRowsAlone), entry.name) == std::end(kRowsAlone)) return 0;
    // Rows back to back, the same step in either form of the routine.
    size_t step = 0;
    for (const bool vectorTwin : {false, true}) {
        const auto at = [&](size_t rows) {
            return CacheExtentOf(entry.name, entry.scale, vectorTwin, CacheGeometry{width, rows, srcRowBytes});
        };
        const auto none = at(0), one = at(1), two = at(2);
        if (!none) continue;
        const size_t s = *one - *none;
        if (*two - *one != s || (step != 0 && s != step)) return 0;
        step = s;
    }
    return step;
}

Entry KnownEntry(const Entry& entry) {
    if (!entry.routine || IsTableRow(entry)) return entry;
    int index = -1;
    std::shared_ptr<const detail::Module> module;
    if (entry.module && entry.module->table)
        for (const ScalerEntry* r = entry.module->table; r->scale != 0 && index < 0; ++r)
            if (r->routine == entry.routine) index = int(r - entry.module->table), module = entry.module;
    if (index < 0) module = detail::LoadedModuleOf(entry.routine, &index);
    if (!module) return entry;
    const ScalerEntry& row = module->table[index];
    Entry known;
    known.name.assign(row.name, strnlen(row.name, sizeof row.name));
    known.scale = row.scale;
    known.row = index;
    known.routine = row.routine;
    known.module = std::move(module);
    return known;
}

// The field routine called once per frame draws half a picture, any other
// called twice draws one frame as two.
bool DrawsFields(const Entry& entry) { return KnownEntry(entry).name == "Interleaved"; }

}  // namespace tovrin::host
