// One input of the command path fuzz target: a picture file through the
// tovrin command's readers, a Scaler and its writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::test {

// Runs the input; returns an empty string when it was refused with a
// one-line Error or every round trip held, otherwise what went wrong.
// `modulePath` is the scaler module to load.
std::string CheckCommandInput(const uint8_t* data, size_t size, const char* modulePath);

}  // namespace tovrin::test
