// The loaded scaler module as the host API keeps it.
#pragma once

#include <memory>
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

// The module loaded through a Library whose table has a row with
// `routine`, and that row's index; null when none has.
std::shared_ptr<const Module> LoadedModuleOf(BlitProc routine, int* row);

}  // namespace tovrin::detail
