// The formats by name, and the encoder for each.
#include <algorithm>
#include <cctype>

#include "formats.h"

namespace tool {

// Declared here and not in formats.h; NewEncoder is their caller in this file.
std::unique_ptr<Encoder> NewPngEncoder(OutputFile& out, const EncoderSetup& setup);
std::unique_ptr<Encoder> NewGifEncoder(OutputFile& out, const EncoderSetup& setup);

const char* FormatName(Format format) {
    switch (format) {
        case Format::Png: return "PNG";
        case Format::Gif: return "GIF";
        case Format::Jpeg: return "JPEG";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

std::optional<Format> ParseOutputFormat(std::string_view name) {
    std::string n(name);
    // Lower-cased first so "PNG" and "Png" match; the unsigned char cast keeps tolower defined for
    // bytes above 127.
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (n == "png") return Format::Png;
    if (n == "gif") return Format::Gif;
    return std::nullopt;
}

std::optional<Format> OutputFormatOfName(const std::string& path) {
    const auto dot = path.rfind('.');
    // A dot followed by a '/' belongs to a folder name, so "out.d/pic" has no extension; "pic."
    // gives an empty one and so no format.
    if (dot == std::string::npos || (path.find('/', dot) != std::string::npos)) return std::nullopt;
    return ParseOutputFormat(path.substr(dot + 1));
}

std::unique_ptr<Encoder> NewEncoder(Format format, OutputFile& out, const EncoderSetup& setup) {
    if (format == Format::Gif) return NewGifEncoder(out, setup);
    if (format == Format::Png) return NewPngEncoder(out, setup);
    // JPEG reaches this: it is read but never written.
    throw tovrin::Error(std::string("cannot write ") + FormatName(format) + " files");
}

// About one mebibyte divided by the row's bytes, at least one row: width 1024 gives 1048576 / 4096
// = 256 rows; a width of zero is treated as one byte per row, and rows over a mebibyte give 1.
int BandRows(int width) { return std::max(1, (1 << 20) / std::max(1, width * 4)); }

}  // namespace tool
