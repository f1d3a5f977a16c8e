// The gallery: every scaler of the table applied to one picture, as PNG
// files, a contact sheet and a page that helps choose one: the same region
// of the picture through every filter side by side at one display size.
#pragma once

#include <optional>
#include <string>

#include "files.h"
#include "tovrin/host.hpp"

namespace tool {

struct GalleryRequest {
    std::string input;             // a picture file; empty: the built-in picture
    std::string outDir = "gallery";
    // The part of the input the compare view shows, in input pixels; by
    // default the most detailed quarter.
    std::optional<tovrin::Rect> region;
};

// Writes one PNG per table row, original.png, contact-sheet.png and
// index.html into the folder; returns the page's path.
std::string WriteGallery(const tovrin::Library& lib, const GalleryRequest& request);

// The window of half the picture's width and half its height (rounded up)
// that holds the most edges: neighbouring pixels of visibly different colour
// (a channel apart by 4 of 31 levels or more), or one transparent and one
// not. The topmost, then leftmost, of equals.
tovrin::Rect MostDetailedQuarter(const Picture& picture);

}  // namespace tool
