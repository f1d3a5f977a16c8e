// Names and text of the .filt files.
#include "retroarch/filter_files.h"

#include <cctype>

namespace tovrin::retroarch {

std::string FilterFileName(const Library& library, const Entry& entry) {
    std::string out = std::string(kShortIdent) + "-";
    for (char c : entry.name) {
        // The cast to unsigned char keeps std::tolower defined for bytes above 127, which a signed
        // char would pass as negative.
        if (c == ' ')
            out += '-';
        else if (c == '%')
            out += "pct";
        else
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The scale is added only when the name has several, so each row's file name stays distinct
    // while names with one scale stay short.
    if (library.scales(entry.name).size() > 1) {
        out += '-';
        out += std::to_string(entry.scale);
        out += 'x';
    }
    return out + ".filt";
}

std::string FilterFileText(const Entry& entry) {
    const std::string scale = std::to_string(entry.scale);
    // The name and scale lines are what the plug-in's Create reads back to find this entry in the
    // library.
    return "# Tovrin \"" + entry.name + "\" at " + scale + "x. Add `" + kShortIdent +
           "_threads = N` to use at most N\n"
           "# of the worker threads RetroArch offers (all of them by default).\n"
           "filter = \"" + kShortIdent + "\"\n" +
           kShortIdent + "_name = \"" + entry.name + "\"\n" +
           kShortIdent + "_scale = " + scale + "\n";
}

}  // namespace tovrin::retroarch
