// The loaded scaler module as the host API keeps it.
#pragma once

#include <string>

#include "tovrin.h"

namespace tovrin::detail {

// One per loaded module in the process, shared by every Library, Entry and
// Scaler that uses it; the module is unloaded when the last goes.
struct Module {
    std::string path;
    void* handle = nullptr;
    const ScalerEntry* table = nullptr;
    bool vectorUnit = false;
    ~Module();
};

// The table row of any module loaded through a Library whose routine is
// `routine`, or null when none is.
const ScalerEntry* LoadedRowOf(BlitProc routine);

}  // namespace tovrin::detail
