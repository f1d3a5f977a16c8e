// tovrin scale: pictures, batches, animated GIFs and frame sequences
// through the Scaler.
#pragma once

#include "options.h"

namespace tool {

int Scale(const Options& options);

}  // namespace tool
