// The forms of the host API's row functions this processor runs: the widest
// vectors it has, chosen once.
#pragma once

#include <cstdint>

#include "host/scan.h"

namespace tovrin::host {

struct Forms {
    decltype(&ScanRow_Vector) scan;
    decltype(&CopyColumns_Vector) copy;
    uint16_t (*xrgbIn)(const uint8_t* in, int count, uint16_t* rgb555);
    uint16_t (*rgbaIn)(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha);
    // Converts and writes only the changes; null where the general way,
    // a piece at a time through a buffer, is the fastest there is.
    bool (*xrgbChanges)(const uint8_t* in, int count, uint16_t* rgb555, int* first, int* last);
};

const Forms& Chosen();

}  // namespace tovrin::host
