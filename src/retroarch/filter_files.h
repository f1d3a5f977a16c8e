// The .filt files that offer every row of the table to RetroArch, one file
// per row: their names and their text, shared by the generator and the tests.
#pragma once

#include <string>

#include "tovrin/host.hpp"

namespace tovrin::retroarch {

// What the plug-in calls itself in `filter =` lines, and the prefix of its
// parameters there.
inline constexpr const char* kShortIdent = "tovrin";

// "tovrin-hq3x.filt" for a name with one scale, "tovrin-horizontal-50pct-3x.filt"
// otherwise: lower case, spaces as '-', '%' as "pct".
std::string FilterFileName(const Library& library, const Entry& entry);

// The file's text: the plug-in, the entry's name and its scale.
std::string FilterFileText(const Entry& entry);

}  // namespace tovrin::retroarch
