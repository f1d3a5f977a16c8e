// The gallery page, its pictures and the contact sheet.
#include "gallery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common.h"
#include "picture.h"

namespace tool {
namespace {

std::string Anchor(const std::string& name) {
    std::string slug;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += char(std::tolower(static_cast<unsigned char>(c)));
        else if (c == '%')
            slug += "pct";
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    return slug;
}

std::string FileName(const tovrin::Entry& e) {
    const std::string slug = Anchor(e.name);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%03d-%s-%dx.png", e.row, slug.c_str(), e.scale);
    return buf;
}

std::string Html(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// All scaled pictures of one display name, for the page and the sheet.
struct Group {
    std::string name;
    std::vector<const tovrin::Entry*> entries;
    std::vector<Picture> pictures;
};

Picture ContactSheet(const std::vector<Group>& groups) {
    constexpr int kPad = 8, kLabel = 20, kCaption = 12;
    int width = 0, height = kPad;
    for (const auto& g : groups) {
        int w = kPad, h = 0;
        for (const auto& p : g.pictures) {
            w += p.width + kPad;
            h = std::max(h, p.height);
        }
        width = std::max(width, w);
        height += kLabel + kCaption + h + kPad;
    }
    Picture sheet = Canvas(width, height, 0x202428);
    int y = kPad;
    for (const auto& g : groups) {
        DrawText(sheet, kPad, y + 2, g.name, 0xF0F0F0, 2);
        y += kLabel;
        int x = kPad, h = 0;
        for (size_t i = 0; i < g.pictures.size(); ++i) {
            DrawText(sheet, x, y + 2, std::to_string(g.entries[i]->scale) + "X", 0xA0A8B0);
            Blit(sheet, g.pictures[i], x, y + kCaption);
            x += g.pictures[i].width + kPad;
            h = std::max(h, g.pictures[i].height);
        }
        y += kCaption + h + kPad;
    }
    return sheet;
}

std::string IndexPage(const std::vector<Group>& groups, const Picture& original, const std::string& source) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Tovrin gallery</title>\n<style>\n"
        "body { background: #202428; color: #e8e8e8; font: 14px/1.4 sans-serif; margin: 16px; }\n"
        "h1 { font-size: 20px; margin: 0 0 4px; } h2 { font-size: 16px; margin: 20px 0 6px; }\n"
        "img { image-rendering: pixelated; display: block;\n"
        "      background: repeating-conic-gradient(#3a3f44 0 25%, #2c3034 0 50%) 0 0 / 16px 16px; }\n"
        ".row { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }\n"
        "figure { margin: 0; } figcaption { color: #a8b0b8; margin-top: 4px; }\n"
        "a { color: #8cc8ff; } nav a { margin-right: 10px; white-space: nowrap; }\n"
        "</style>\n</head>\n<body>\n<h1>Tovrin gallery</h1>\n<p>Every scaler of the table applied to " +
        Html(source) +
        ". Pictures are shown at 1:1 pixel size; only the enlarged view of the original is scaled for "
        "viewing. <a href=\"contact-sheet.png\">Contact sheet</a>.</p>\n";
    html += "<nav>";
    for (const auto& g : groups) html += "<a href=\"#" + Anchor(g.name) + "\">" + Html(g.name) + "</a> ";
    html += "</nav>\n";
    const std::string w = std::to_string(original.width), h = std::to_string(original.height);
    html += "<h2>Original</h2>\n<div class=\"row\">\n<figure><img src=\"original.png\" width=\"" + w + "\" height=\"" +
            h + "\" alt=\"original\"><figcaption>" + w + "&times;" + h + ", 1:1</figcaption></figure>\n" +
            "<figure><img src=\"original.png\" width=\"" + std::to_string(original.width * 4) + "\" height=\"" +
            std::to_string(original.height * 4) +
            "\" alt=\"original enlarged\"><figcaption>enlarged 4&times; for viewing</figcaption></figure>\n</div>\n";
    for (const auto& g : groups) {
        html += "<h2 id=\"" + Anchor(g.name) + "\">" + Html(g.name) + "</h2>\n<div class=\"row\">\n";
        for (size_t i = 0; i < g.entries.size(); ++i) {
            const auto& e = *g.entries[i];
            const auto& p = g.pictures[i];
            html += "<figure><img src=\"" + FileName(e) + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
                    std::to_string(p.height) + "\" alt=\"" + Html(e.name) + " " + std::to_string(e.scale) +
                    "x\"><figcaption>" + Html(e.name) + " " + std::to_string(e.scale) + "&times;</figcaption></figure>\n";
        }
        html += "</div>\n";
    }
    return html + "</body>\n</html>\n";
}

// The gallery keeps every scaled picture for its contact sheet, which holds
// them all side by side: it is for small pixel art.
constexpr int kGalleryMaxSide = 128;

}  // namespace

std::string WriteGallery(const tovrin::Library& lib, const GalleryRequest& request) {
    const std::string& dir = request.outDir;
    const Picture original = request.input.empty() ? BuiltinPicture() : ReadPng(request.input);
    if (original.width > kGalleryMaxSide || original.height > kGalleryMaxSide)
        throw tovrin::Error(request.input + " is " + std::to_string(original.width) + "x" +
                            std::to_string(original.height) + " pixels; the gallery takes pictures up to " +
                            std::to_string(kGalleryMaxSide) + " on a side (use scale for larger ones)");
    PrepareDir(dir);

    std::vector<Group> groups;
    std::optional<tovrin::Scaler> scaler;
    Progress progress("gallery", int(lib.entries().size()));
    int done = 0;
    for (const tovrin::Entry& e : lib.entries()) {
        progress.Show(done++);
        if (groups.empty() || groups.back().name != e.name) groups.push_back({e.name, {}, {}});
        if (scaler)
            scaler->setEntry(e);
        else
            scaler.emplace(e, original.width, original.height);
        Picture out = Run(*scaler, original, nullptr);
        WritePng(dir + "/" + FileName(e), out);
        groups.back().entries.push_back(&e);
        groups.back().pictures.push_back(std::move(out));
    }
    progress.Clear();
    WritePng(dir + "/original.png", original);
    WritePng(dir + "/contact-sheet.png", ContactSheet(groups));
    WriteText(dir + "/index.html",
                    IndexPage(groups, original, request.input.empty() ? "the built-in picture" : BaseName(request.input)));
    return dir + "/index.html";
}

}  // namespace tool
