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

}  // namespace tovrin::detail
