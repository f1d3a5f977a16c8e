// What the subcommands of the tovrin command share: file names, output
// folders, the progress bar and one picture through a Scaler.
#pragma once

#include <string>

#include "files.h"
#include "tovrin/host.hpp"

namespace tool {

std::string BaseName(const std::string& path);

// Creates the output folder and its parents when missing; a folder that
// exists must be writable.
void PrepareDir(const std::string& dir);

// A bar on standard error, only when it is a terminal and not silenced.
class Progress {
public:
    // --quiet: no bar anywhere.
    static void Silence();
    Progress(std::string what, int total);
    ~Progress();
    void Show(int done);
    // Clears the bar so a line can go to standard output under it.
    void Clear();

private:
    std::string what_;
    int total_;
    bool on_, shown_ = false;
};

// One picture through the Scaler (resized to it); the output as RGBA.
Picture Run(tovrin::Scaler& scaler, const Picture& in, tovrin::FrameReport* report);

}  // namespace tool
