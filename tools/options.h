// The command line of tovrin: options in long form (--scale 2, --scale=2)
// and short (-x 2, -x2), anywhere among the arguments, "--" ending them.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace tool {

// Something wrong with the command line itself: exit status 2, with the
// usage of the command after the message.
struct UsageError : std::runtime_error {
    UsageError(const std::string& message, std::string command = "")
        : std::runtime_error(message), command(std::move(command)) {}
    std::string command;
};

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::string module;
    std::string scaler;
    int scale = 0;
    std::optional<std::string> output, outDir, format;
    tovrin::AlphaMode alpha = tovrin::AlphaMode::Filter;
    std::optional<tovrin::Rect> region;  // of the gallery's compare view
    int jobs = 0;  // 0: the number of cores
    bool sequence = false, overwrite = false;
    bool quiet = false, verbose = false;
    bool help = false, version = false;
};

Options ParseOptions(int argc, char** argv);

// The general usage, or one command's ("list", "scale", "gallery",
// "help"); throws a UsageError for an unknown command.
std::string Usage(const std::string& command = "");

}  // namespace tool
