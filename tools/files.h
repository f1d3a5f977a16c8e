// Pictures and files of the tovrin command: whole pictures in memory, for
// the gallery and for tests; the scale command streams through formats.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// An RGBA picture, four bytes per pixel in the order R, G, B, A.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool hasAlpha = false;  // the file had an alpha channel or transparency
};

// Reads any PNG (every colour type and bit depth). Throws tovrin::Error with
// a one-line message naming the file.
Picture ReadPng(const std::string& path);
// Reads a PNG, a JPEG or a GIF of one frame ("-": standard input).
Picture ReadPicture(const std::string& path);

// Writes `picture` as 8-bit RGB, or RGBA when it has alpha, and `text`, each
// under a temporary name renamed into place, so a failure leaves nothing.
void WritePng(const std::string& path, const Picture& picture);
void WriteText(const std::string& path, const std::string& text);

}  // namespace tool
