/*
 * Builds the list of table routines once: it walks the loaded scaler table, finds each row's cache
 * extent by name and scale, and where the table holds a vector routine from the substitution list,
 * records both it and its scalar twin, each with its own extent.
 */
#include "cache_extents.h"

#include "frame/table.h"

namespace tovrin::test {

namespace {
const RoutineExtent* FindRow(std::string_view name, int scale) {
    for (const RoutineExtent& e : kRoutineExtents)
        if (e.name == name && e.scale == scale) return &e;
    return nullptr;
}
}  // namespace

const std::vector<TableRoutine>& TableRoutines() {
    // Filled on the first call only, and kept in a function-local static.
    static const std::vector<TableRoutine> routines = [] {
        std::vector<TableRoutine> out;
        // The table ends at an entry whose scale is 0.
        for (const ScalerEntry* e = LoadScalerTable(); e->scale != 0; ++e) {
            const std::string name(e->name);
            const RoutineExtent* row = FindRow(name, e->scale);
            BlitProc scalar = nullptr;
            // The list ends at a pair with a null scalar; if several pairs name this vector
            // routine, the last one wins.
            for (const VectorPair* p = VectorSubstitutionList(); p->scalar; ++p)
                if (p->vector == e->routine) scalar = p->scalar;
            if (scalar) {
                out.push_back({name, e->scale, e->routine, true, row ? row->vector : nullptr});
                out.push_back({name, e->scale, scalar, false, row ? row->scalar : nullptr});
            } else {
                out.push_back({name, e->scale, e->routine, false, row ? row->scalar : nullptr});
            }
        }
        return out;
    }();
    return routines;
}

bool DrawsFields(const TableRoutine& r) { return r.name == "Interleaved"; }

}  // namespace tovrin::test
