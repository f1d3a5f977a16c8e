// One input of the host API fuzz target: a script of calls on a Scaler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::test {

// Runs the script; returns an empty string when every picture read back
// equalled a fresh single-threaded Scaler's and no call failed, otherwise
// what went wrong. `modulePath` is the scaler module to load.
std::string CheckHostInput(const uint8_t* data, size_t size, const char* modulePath);

}  // namespace tovrin::test
