// The gallery: every scaler of the table applied to one picture, as PNG
// files, a contact sheet and a page to compare them.
#pragma once

#include <string>

#include "tovrin/host.hpp"

namespace tool {

struct GalleryRequest {
    std::string input;             // a picture file; empty: the built-in picture
    std::string outDir = "gallery";
};

// Writes one PNG per table row, original.png, contact-sheet.png and
// index.html into the folder; returns the page's path.
std::string WriteGallery(const tovrin::Library& lib, const GalleryRequest& request);

}  // namespace tool
