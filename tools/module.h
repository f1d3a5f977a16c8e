// Loading the scaler module for the command.
#pragma once

#include <string>

#include "tovrin/host.hpp"

namespace tool {

// The module named by --module (`path`, made absolute), else the one
// Library::DefaultModulePath() finds. The banner the module prints on
// standard output while it loads is caught, so that standard output carries
// nothing but data; with `verbose` it goes to standard error.
tovrin::Library LoadLibrary(const std::string& path, bool verbose);

}  // namespace tool
