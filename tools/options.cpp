// Parsing the command line, and the help texts.
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tool {
namespace {

// The general usage, which Usage returns for an empty command; the texts below are the per-command
// ones it returns by name.
constexpr const char* kGeneral =
    "usage: tovrin [OPTIONS] COMMAND [ARGUMENTS]\n"
    "  list                            the scalers, their scales and vector routines\n"
    "  scale IN OUT -s NAME [-x N]     one picture (PNG, GIF or JPEG in; .png or .gif out;\n"
    "                                  \"-\" for standard input or output)\n"
    "  scale IN... --out-dir DIR -s NAME [-x N]\n"
    "                                  several pictures or folders, in parallel\n"
    "  gallery [IN.png] [--out-dir DIR] [--region X,Y,W,H]\n"
    "                                  every scaler applied to one picture\n"
    "  help [COMMAND]                  a command's options\n"
    "options for every command:\n"
    "      --module PATH               the scaler module to load\n"
    "  -q, --quiet                     errors only: no messages, no progress\n"
    "      --verbose                   the module's path and banner on standard error\n"
    "  -h, --help                      this text, or the command's\n"
    "      --version                   the version\n";

constexpr const char* kList =
    "usage: tovrin list\n"
    "The table of the module: every scaler's row, name and scales, and whether\n"
    "the vector routines are in use.\n";

constexpr const char* kScale =
    "usage: tovrin scale IN OUT --scaler NAME [--scale N] [OPTIONS]\n"
    "       tovrin scale IN... --out-dir DIR --scaler NAME [--scale N] [OPTIONS]\n"
    "IN is a PNG, GIF (animated too) or JPEG file, a folder (its .png, .gif, .jpg\n"
    "and .jpeg files, sorted by name) or \"-\" for standard input. OUT is a .png or\n"
    ".gif file, or \"-\" for standard output. Several inputs are independent\n"
    "pictures, scaled in parallel; an animated GIF is one moving picture.\n"
    "  -s, --scaler NAME       the scaler (tovrin list); any case, spaces, dashes,\n"
    "                          underscores, \"%\" or \"pct\" alike: super-eagle, hq3x\n"
    "  -x, --scale N           its magnification (default: its only one, or its\n"
    "                          smallest above 1)\n"
    "  -o, --output OUT        the output of a single input\n"
    "      --out-dir DIR       outputs in DIR, named as their inputs (created with\n"
    "                          its parents); a JPEG input gives a .png\n"
    "      --format png|gif    the output format of \"-\" or of the outputs in DIR\n"
    "      --alpha filter|replicate\n"
    "                          transparency scaled with the colours' own filter,\n"
    "                          hidden colours replaced first (filter, the default),\n"
    "                          or by pixel replication\n"
    "  -j, --jobs N            pictures scaled at once (default: the cores)\n"
    "      --sequence          the inputs are the frames of one moving picture:\n"
    "                          one change cache, one output each, and a line per\n"
    "                          frame telling what the scaler rewrote\n"
    "      --overwrite         allow outputs that replace inputs\n"
    "  -q, --quiet             errors only\n";

constexpr const char* kGallery =
    "usage: tovrin gallery [IN.png] [--out-dir DIR] [--region X,Y,W,H]\n"
    "Every scaler of the table applied to a picture (the built-in one by default,\n"
    "or one of at most 128 pixels on a side): one PNG per row, original.png,\n"
    "contact-sheet.png and index.html in DIR (default: gallery).\n"
    "      --region X,Y,W,H    the part of the picture the page compares (default:\n"
    "                          its most detailed quarter)\n";

constexpr const char* kHelp =
    "usage: tovrin help [COMMAND]\n"
    "The usage of tovrin, or of one command: list, scale, gallery.\n";

// An option the command knows: its long name, its short letter (0 for
// none), and whether it takes a value.
struct Known {
    // The long name without its dashes; ParseOptions matches it against the whole text before any
    // "=", so "--scale" and "--scale=2" find it but "--sc" does not.
    const char* name;
    // ParseOptions skips entries whose letter is 0, so they can only be reached by their long
    // name.
    char shortName;
    // When true and the value is not attached ("-x2", "--scale=2"), the next argument is taken as
    // the value whatever it looks like, so "--scaler -q" sets the scaler to "-q".
    bool value;
};

// Every command accepts every option here; Set gives each one its meaning. The long names and
// letters are distinct, so each lookup loop finds at most one entry.
constexpr Known kOptions[] = {
    {"module", 0, true},      {"scaler", 's', true},     {"scale", 'x', true},    {"output", 'o', true},
    {"out-dir", 0, true},     {"format", 0, true},       {"alpha", 0, true},      {"jobs", 'j', true},
    {"sequence", 0, false},   {"overwrite", 0, false},   {"quiet", 'q', false},   {"verbose", 0, false},
    {"help", 'h', false},     {"version", 0, false},     {"region", 0, true},
};

// "x,y,w,h": four whole numbers, the size positive.
tovrin::Rect Region(const std::string& shown, const std::string& v) {
    // For "10,20,30,40", strtol reads 10 and stops at the comma, and p then moves past it; each of
    // the first three numbers must be followed by a comma and the fourth by the end of the string,
    // so "1,2,3" fails at the third number. The isdigit test refuses the signs and leading spaces
    // that strtol would accept. The 99999 cap also keeps each value within int.
    int n[4];
    const char* p = v.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        errno = 0;
        const long x = std::strtol(p, &end, 10);
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p)) || errno || x > 99999 ||
            (i < 3 ? *end != ',' : *end != 0))
            throw UsageError(shown + " takes x,y,w,h in pixels, not \"" + v + "\"", "gallery");
        n[i] = int(x);
        p = end + 1;
    }
    // x and y may be 0, but an empty area is refused; whether the area lies inside the picture is
    // not checked here.
    if (n[2] < 1 || n[3] < 1)
        throw UsageError(shown + " needs a width and height of at least 1, not \"" + v + "\"", "gallery");
    return {n[0], n[1], n[2], n[3]};
}

// With magnification, one trailing x is dropped, so "3x" and "3X" give 3 but a lone "x" is
// refused. The empty test comes before *end because end stays null when strtol is skipped. Signs
// are refused explicitly because strtol would accept "+2". The range is checked on the long value
// before the cast to int.
int Number(const std::string& option, const std::string& v, int max, bool magnification) {
    std::string digits = v;
    if (magnification && !digits.empty() && (digits.back() == 'x' || digits.back() == 'X')) digits.pop_back();
    char* end = nullptr;
    const long n = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end || digits[0] == '-' || digits[0] == '+' || n < 1 || n > max)
        throw UsageError(option + " takes a whole number from 1 to " + std::to_string(max) + ", not \"" + v + "\"");
    return int(n);
}

// shown is the option as it was typed ("-x" or "--scale"), so messages use the user's spelling.
// Options that take no value ignore v. A repeated option overwrites the earlier one, so "--scale 2
// --scale 3" leaves 3.
void Set(Options& o, const Known& option, const std::string& shown, const std::string& v) {
    const std::string name = option.name;
    if (name == "module") o.module = v;
    else if (name == "scaler") o.scaler = v;
    else if (name == "scale") o.scale = Number(shown, v, 99, true);
    else if (name == "output") o.output = v;
    else if (name == "out-dir") o.outDir = v;
    else if (name == "format") {
        if (v != "png" && v != "gif") throw UsageError(shown + " takes png or gif, not \"" + v + "\"");
        o.format = v;
    } else if (name == "alpha") {
        if (v == "filter") o.alpha = tovrin::AlphaMode::Filter;
        else if (v == "replicate") o.alpha = tovrin::AlphaMode::Replicate;
        else throw UsageError(shown + " takes filter or replicate, not \"" + v + "\"");
    } else if (name == "jobs") o.jobs = Number(shown, v, 1024, false);
    else if (name == "sequence") o.sequence = true;
    else if (name == "overwrite") o.overwrite = true;
    else if (name == "quiet") o.quiet = true;
    else if (name == "verbose") o.verbose = true;
    else if (name == "help") o.help = true;
    else if (name == "version") o.version = true;
    else if (name == "region") o.region = Region(shown, v);
}

}  // namespace

// Arguments are read left to right. The first one that is not an option becomes the command, and
// later ones are added to positional in order, so options may come before, between or after them.
Options ParseOptions(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" (standard input or output) and an empty argument count as positional. After
        // "--", every argument does, even "--scale".
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (o.command.empty()) o.command = arg;
            else o.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Known* known = nullptr;
        std::string shown, value;
        bool attached = false;
        // "--scale=2" gives shown "--scale" and the attached value "2". "--scale=" is also
        // attached, with an empty value that Set then refuses. "--quiet=1" is refused because a
        // flag takes no value.
        if (arg.compare(0, 2, "--") == 0) {
            const auto eq = arg.find('=');
            shown = arg.substr(0, eq);
            for (const Known& s : kOptions)
                if (shown == std::string("--") + s.name) known = &s;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                attached = true;
            }
        } else {
            // Only the first letter names a short option; the rest is its value, so "-x2" sets
            // scale 2. Flags cannot be grouped: "-qx2" reads as -q with the value "x2" and is
            // refused.
            shown = arg.substr(0, 2);
            for (const Known& s : kOptions)
                if (s.shortName && arg[1] == s.shortName) known = &s;
            if (arg.size() > 2) {
                value = arg.substr(2);
                attached = true;
            }
        }
        // The error carries whatever command has been seen so far, so an option placed before the
        // command is reported with the general usage.
        if (!known) throw UsageError("unknown option " + shown, o.command);
        if (known->value && !attached) {
            if (i + 1 >= argc) throw UsageError(shown + " needs a value", o.command);
            value = argv[++i];
        } else if (!known->value && attached) {
            throw UsageError(shown + " takes no value", o.command);
        }
        // Set's errors are rethrown with the current command attached, so the usage shown after
        // the message is that command's.
        try {
            Set(o, *known, shown, value);
        } catch (const UsageError& e) {
            throw UsageError(e.what(), o.command);
        }
    }
    return o;
}

// An empty command gives the general text. An unknown one throws a UsageError that names no
// command.
std::string Usage(const std::string& command) {
    if (command.empty()) return kGeneral;
    if (command == "list") return kList;
    if (command == "scale") return kScale;
    if (command == "gallery") return kGallery;
    if (command == "help") return kHelp;
    throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace tool
