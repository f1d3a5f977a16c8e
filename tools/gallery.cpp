// The gallery page, its pictures and the contact sheet.
//
// The page is a chooser: the families with one sentence each on what they do
// and what they suit, and one region of the input through every entry at one
// display size. Zoom, magnification and region/whole switches are radio
// buttons styled by CSS alone, so the page needs no script; every picture is
// one of the full outputs, cropped to the region by its frame.
#include "gallery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common.h"
#include "picture.h"

namespace tool {
namespace {

// Keeps letters and digits lower-cased, turns '%' into "pct" and any other run of characters into
// one '-', never at the start: "Interpolated 25%" gives "interpolated-25pct" and "Super 2xSaI"
// gives "super-2xsai"; a trailing '-' can remain.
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
    // Table row, slug and scale: row 7, "HQ2X", scale 2 gives "007-hq2x-2x.png"; the zero-padded
    // row keeps the files in table order. snprintf cuts names over 127 characters.
    std::snprintf(buf, sizeof buf, "%03d-%s-%dx.png", e.row, slug.c_str(), e.scale);
    return buf;
}

// Escapes the four characters that matter in text and double-quoted attributes; single quotes pass
// through, so attributes built here use double quotes.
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

std::string Str(int v) { return std::to_string(v); }

// The page's sections, in page order: the filters people compare first, so
// that they share the first screen.
enum class Kind { Smoothing, Soft, Sharp };

// id is both the section's element id and the target of its "Go to" link; the title's part before
// ':' is that link's text.
struct KindInfo {
    Kind kind;
    const char* id;
    const char* title;
};

constexpr KindInfo kKinds[] = {
    {Kind::Smoothing, "smoothing", "Edge smoothing: HQ, edge-directed and Simple Smoothing"},
    {Kind::Soft, "soft", "Soft: interpolation and blur"},
    {Kind::Sharp, "sharp", "Sharp: pixel replication and screen effects"},
};

// names are exact entry names, matched by FamilyOf; id becomes the family card's element id.
struct Family {
    const char* id;
    const char* title;
    Kind kind;
    const char* sentence;  // the effect, and what it suits
    std::vector<std::string_view> names;
};

// Built once on first call; the order here is the order of the cards within each section.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"hq", "HQ", Kind::Smoothing,
         "Blends every pixel with those of its eight neighbours whose colour differs visibly, by a fixed rule "
         "table: outlines of flat-coloured pixel art come out smooth and anti-aliased, and large text rounded; "
         "dithered, noisy or photographic pictures gain little.",
         {"HQ2X", "HQ3X", "HQ4X"}},
        {"2xsai", "2xSaI", Kind::Smoothing,
         "Continues colours along the diagonal edges it finds in a 4\xC3\x97" "4 window and blends where it finds "
         "none: smooth diagonals with soft edges, for pixel art and console games.",
         {"2xSaI"}},
        {"super-2xsai", "Super 2xSaI", Kind::Smoothing,
         "2xSaI that blends more, three to one where no diagonal is found: softer edges and dithering, for pixel "
         "art with many colours and gradients.",
         {"Super 2xSaI"}},
        {"super-eagle", "Super Eagle", Kind::Smoothing,
         "Follows diagonals like 2xSaI but blends only two or three colours at a time: smooth outlines a little "
         "crisper than Super 2xSaI's, for pixel art with thin lines.",
         {"Super Eagle"}},
        {"simple-smoothing", "Simple Smoothing", Kind::Smoothing,
         "Rounds the staircase corners of pixel art by copying a neighbour's colour, never mixing colours, so "
         "the palette stays exact: for pixel art and small text.",
         {"Simple Smoothing"}},
        {"interpolated", "Interpolated", Kind::Soft,
         "Blends each pixel into its right neighbour along the row, over scanlines (dark rows black, or the row "
         "dimmed to 25, 50 or 75 %): soft horizontal edges, for video and photographs rather than crisp pixel art.",
         {"Interpolated", "Interpolated 25%", "Interpolated 50%", "Interpolated 75%"}},
        {"blur", "Blur", Kind::Soft,
         "Every pixel opens a block that runs smoothly towards its right and lower neighbours: a soft enlargement "
         "without scanlines that hides dithering, for video and photographs; text and pixel art lose their edges.",
         {"Blur"}},
        {"plain", "Plain", Kind::Sharp,
         "Repeats every pixel as a square: sharp and exact, the reference for the others; for pixel art and text "
         "when the blocks are wanted.",
         {"Plain"}},
        {"horizontal", "Horizontal", Kind::Sharp,
         "Plain with every second output row dark (black, or the row dimmed to 25, 50 or 75 %): the scanlines of "
         "a television, for console and arcade games at 2\xC3\x97 and above.",
         {"Horizontal", "Horizontal 25%", "Horizontal 50%", "Horizontal 75%"}},
        {"vertical", "Vertical", Kind::Sharp,
         "Plain with every second output column dark (black, or dimmed to 25, 50 or 75 %): vertical stripes like "
         "a monitor's grille, for games at 2\xC3\x97 and above.",
         {"Vertical", "Vertical 25%", "Vertical 50%", "Vertical 75%"}},
        {"interleaved", "Interleaved", Kind::Sharp,
         "Horizontal's bright rows drawn as two alternating fields, one per call, as on an interlaced screen; a "
         "frame of both fields looks like Plain: for hosts that refresh half the rows per call.",
         {"Interleaved"}},
        {"rgb-mode", "RGB Mode", Kind::Sharp,
         "Plain under a fixed mask of tinted pixels (green, blue and red runs with dark gaps): a colour monitor's "
         "shadow mask, for games at 3\xC3\x97 and above.",
         {"RGB Mode"}},
        {"arcade", "Arcade", Kind::Sharp,
         "Plain under a coarse dot pattern (dark positions black, or dimmed to 25, 50 or 75 %): an arcade "
         "monitor seen close, for arcade games at large sizes.",
         {"Arcade", "Arcade 25%", "Arcade 50%", "Arcade 75%"}},
    };
    return families;
}

// A table row this page does not know yet still gets a card.
const Family kOther = {"other", "Other", Kind::Sharp, "", {}};

// Linear search in Families order, so the first family listing a name wins; an unknown name gets
// kOther. IndexPage compares the returned address with each card's, so this must return the
// objects themselves.
const Family& FamilyOf(const std::string& name) {
    for (const Family& f : Families())
        if (std::find(f.names.begin(), f.names.end(), name) != f.names.end()) return f;
    return kOther;
}

// The compare view draws the region at this many screen pixels per input
// pixel (times the zoom) when every magnification is shown: 2× and 4×
// outputs land on whole screen pixels.
constexpr int kDisplayFactor = 4;
// Each becomes one radio button of the "zoom" group and one CSS rule setting --zoom.
constexpr int kZooms[] = {1, 2, 4};

// A word of only letters, digits and - . _ / is used bare; anything else, such as "Super Eagle",
// is wrapped in double quotes.
std::string ShellWord(const std::string& s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '/';
    });
    return plain ? s : "\"" + s + "\"";
}

// The command that writes the same picture from original.png in the
// gallery's folder.
std::string Command(const tovrin::Library& lib, const tovrin::Entry& e) {
    std::string cmd = "tovrin scale original.png " + FileName(e) + " --scaler " + ShellWord(e.name);
    // --scale is added only when the scaler's name has more than one scale in the library.
    if (lib.scales(e.name).size() > 1) cmd += " --scale " + Str(e.scale);
    return cmd;
}

// The img's width and height attributes are the original's size × kDisplayFactor, while CSS sets
// the displayed size; a scale of 0 leaves out data-scale, so the magnification rules never hide
// that figure. `label` goes into the caption as HTML as given.
std::string Figure(const std::string& file, const std::string& label, const std::string& command, int scale,
                   const Picture& original) {
    std::string html = "<figure";
    if (scale) html += " data-scale=\"" + Str(scale) + "\"";
    html += "><a class=\"clip\" href=\"" + file + "\" title=\"the whole picture\"><img src=\"" + file + "\" width=\"" +
            Str(original.width * kDisplayFactor) + "\" height=\"" + Str(original.height * kDisplayFactor) +
            "\" alt=\"" + Html(label) + "\"></a><figcaption><span class=\"name\">" + label + "</span>";
    if (!command.empty()) html += " <code>" + Html(command) + "</code>";
    return html + "</figcaption></figure>\n";
}

// Space-separated, the form the CSS [data-scales~="…"] word selectors test.
std::string Scales(const std::vector<int>& scales) {
    std::string s;
    for (int v : scales) {
        if (!s.empty()) s += ' ';
        s += Str(v);
    }
    return s;
}

// Sizes come from custom properties: body carries the picture (--pw, --ph) and the region
// (--qx…--qh); main starts with --zoom 1, --k 4 (the same as kDisplayFactor) and --rx…--rh at the
// region. Each .clip box is region × k × zoom, and its img is the whole picture at the same scale,
// shifted by negative margins so only the region shows. #view-whole sets the region to the whole
// picture.
const char* kStyle = R"(
body { background: #202428; color: #e8e8e8; font: 14px/1.4 sans-serif; margin: 0 16px 16px; }
h1 { font-size: 18px; margin: 0; display: inline; }
h2 { font-size: 15px; margin: 14px 0 6px; color: #c8d0d8; }
h3 { font-size: 14px; margin: 0; }
a { color: #8cc8ff; }
header { padding: 10px 0 8px; border-bottom: 1px solid #3a4046; display: flex; gap: 16px;
         align-items: flex-start; }
header p { margin: 2px 0; color: #b8c0c8; font-size: 13px; }
.thumb { position: relative; flex: none; line-height: 0; }
.thumb img { image-rendering: pixelated; }
.mark { position: absolute; outline: 2px solid #ffd040; outline-offset: -1px;
        left: calc(var(--qx) * var(--t) * 1px); top: calc(var(--qy) * var(--t) * 1px);
        width: calc(var(--qw) * var(--t) * 1px); height: calc(var(--qh) * var(--t) * 1px); }
.controls { display: flex; flex-wrap: wrap; gap: 4px 14px; margin-top: 6px; font-size: 13px; }
.controls span { color: #98a0a8; margin-right: 2px; }
.controls label { display: inline-block; padding: 1px 7px; border: 1px solid #4a5158; border-radius: 3px;
                  cursor: pointer; }
.state { position: absolute; opacity: 0; width: 1px; height: 1px; margin: 0; }
main { --zoom: 1; --k: 4; --rx: var(--qx); --ry: var(--qy); --rw: var(--qw); --rh: var(--qh); }
.cards { display: flex; flex-wrap: wrap; gap: 10px 16px; align-items: flex-start; }
.family { display: flex; flex-wrap: wrap; gap: 8px 10px; background: #272c31; padding: 6px 8px;
          border-radius: 4px; }
.about { width: 176px; }
.about p { margin: 2px 0 0; font-size: 12px; line-height: 1.35; color: #b8c0c8; }
figure { margin: 0; width: max(150px, calc(var(--rw) * var(--k) * var(--zoom) * 1px)); }
.clip { display: block; overflow: hidden; width: calc(var(--rw) * var(--k) * var(--zoom) * 1px);
        height: calc(var(--rh) * var(--k) * var(--zoom) * 1px);
        background: repeating-conic-gradient(#3a3f44 0 25%, #2c3034 0 50%) 0 0 / 16px 16px; }
.clip img { display: block; max-width: none; image-rendering: pixelated;
            width: calc(var(--pw) * var(--k) * var(--zoom) * 1px);
            height: calc(var(--ph) * var(--k) * var(--zoom) * 1px);
            margin-left: calc(var(--rx) * var(--k) * var(--zoom) * -1px);
            margin-top: calc(var(--ry) * var(--k) * var(--zoom) * -1px); }
figcaption { font-size: 12px; color: #a8b0b8; margin-top: 2px; }
figcaption .name { color: #e8e8e8; font-weight: bold; }
figcaption code { display: block; font-size: 11px; color: #98d0a0; overflow-wrap: anywhere; user-select: all; }
#view-whole:checked ~ main { --rx: 0; --ry: 0; --rw: var(--pw); --rh: var(--ph); }
#smooth:checked ~ main .clip img { image-rendering: auto; }
)";

// One radio button or check box of the controls: the input stands before
// the header and main so that CSS can reach both from its state.
struct Control {
    // An empty group makes a checkbox; otherwise a radio button named by the group, so checking
    // one unchecks the others in it.
    std::string id, group, label;
    bool checked;
};

std::string IndexPage(const tovrin::Library& lib, const std::vector<tovrin::Entry>& entries, const Picture& original,
                      const tovrin::Rect& region, bool regionGiven, const std::string& source /* HTML */) {
    // The distinct scales of all entries, sorted, for one magnification button each.
    std::vector<int> allScales;
    for (const auto& e : entries)
        if (std::find(allScales.begin(), allScales.end(), e.scale) == allScales.end()) allScales.push_back(e.scale);
    std::sort(allScales.begin(), allScales.end());

    std::vector<Control> controls;
    for (int z : kZooms) controls.push_back({"zoom" + Str(z), "zoom", Str(z) + "&times;", z == 1});
    controls.push_back({"smooth", "", "smooth scaling", false});
    controls.push_back({"mag-all", "mag", "all", true});
    for (int s : allScales) controls.push_back({"mag" + Str(s), "mag", Str(s) + "&times;", false});
    controls.push_back({"view-region", "view", "region", true});
    controls.push_back({"view-whole", "view", "whole picture", false});

    std::string css = kStyle;
    for (int z : kZooms) css += "#zoom" + Str(z) + ":checked ~ main { --zoom: " + Str(z) + "; }\n";
    // One magnification: its pictures at whole multiples of their pixels.
    for (int s : allScales) {
        const std::string sel = "#mag" + Str(s) + ":checked ~ main ";
        // With magnification s chosen, --k becomes s and anything tagged with other scales is
        // hidden: figures of another scale, and family cards and sections whose data-scales list
        // lacks s. For s = 3 a section tagged "2 4" disappears; figures without data-scale, such
        // as the Original, stay.
        css += sel + "{ --k: " + Str(s) + "; }\n" + sel + "figure[data-scale]:not([data-scale=\"" + Str(s) + "\"]), " +
               sel + ".family[data-scales]:not([data-scales~=\"" + Str(s) + "\"]), " + sel +
               "section:not([data-scales~=\"" + Str(s) + "\"]) { display: none; }\n";
    }
    // The "~ header" selectors work only because every input precedes the header as its sibling.
    for (const Control& c : controls)
        css += "#" + c.id + ":checked ~ header label[for=\"" + c.id + "\"] { background: #3d6d9a; border-color: #6aa0d0; }\n" +
               "#" + c.id + ":focus-visible ~ header label[for=\"" + c.id + "\"] { outline: 2px solid #ffd040; }\n";

    const int W = original.width, H = original.height;
    // The body's style gives the CSS its numbers; the data-* attributes repeat them.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Tovrin gallery</title>\n<style>" +
                       css + "</style>\n</head>\n<body style=\"--pw: " + Str(W) + "; --ph: " + Str(H) +
                       "; --qx: " + Str(region.x) + "; --qy: " + Str(region.y) + "; --qw: " + Str(region.width) +
                       "; --qh: " + Str(region.height) + "\" data-picture=\"" + Str(W) + "," + Str(H) +
                       "\" data-region=\"" + Str(region.x) + "," + Str(region.y) + "," + Str(region.width) + "," +
                       Str(region.height) + "\" data-factor=\"" + Str(kDisplayFactor) + "\">\n";
    // Emitted first in body, before header and main, as the general-sibling selectors above
    // require.
    for (const Control& c : controls)
        html += "<input class=\"state\" type=\"" + std::string(c.group.empty() ? "checkbox" : "radio") + "\" id=\"" +
                c.id + "\"" + (c.group.empty() ? "" : " name=\"" + c.group + "\"") + (c.checked ? " checked" : "") +
                ">\n";

    // The original with the region marked, the controls and the links.
    // The thumbnail at 2× for pictures up to 32 pixels high.
    const int t = H <= 32 ? 2 : 1;
    // --t scales the region mark the same way as the thumbnail.
    html += "<header>\n<a class=\"thumb\" href=\"original.png\" title=\"the original\" style=\"--t: " + Str(t) +
            "\"><img src=\"original.png\" width=\"" + Str(W * t) + "\" height=\"" + Str(H * t) +
            "\" alt=\"original\"><span class=\"mark\"></span></a>\n"
            "<div>\n<h1>Tovrin gallery</h1>\n<p>" + source + " (" + Str(W) + "&times;" + Str(H) + ") through all " +
            Str(int(entries.size())) + " entries of the table. Shown: its region " + Str(region.x) + "," +
            Str(region.y) + " " + Str(region.width) + "&times;" + Str(region.height) + ", " +
            (regionGiven ? "as asked" : "the most detailed quarter") +
            " (marked on the left; <code>tovrin gallery --region x,y,w,h</code> shows another). Every picture is "
            "drawn at one size, " + Str(kDisplayFactor) + " screen pixels per input pixel &times; zoom; with one "
            "magnification chosen, that magnification &times; zoom, so that every output pixel covers whole "
            "screen pixels. Under each picture, the command that makes it from <code>original.png</code> in this "
            "folder; a click opens the whole picture.</p>\n<div class=\"controls\">\n";
    // The labels of one group in control order, each tied to its input by for=.
    const auto labels = [&](const std::string& group) {
        std::string out;
        for (const Control& c : controls)
            if (c.group == group) out += "<label for=\"" + c.id + "\">" + c.label + "</label> ";
        return out;
    };
    html += "<div><span>Zoom</span> " + labels("zoom") + "<label for=\"smooth\">smooth scaling</label></div>\n";
    html += "<div><span>Magnification</span> " + labels("mag") + "</div>\n";
    html += "<div><span>Show</span> " + labels("view") + "</div>\n";
    html += "<div><span>Go to</span> ";
    for (const KindInfo& k : kKinds) {
        const std::string title = k.title;
        // Text up to the first ':', such as "Edge smoothing"; without a colon find gives npos and
        // substr takes the whole title.
        html += "<a href=\"#" + std::string(k.id) + "\">" + Html(title.substr(0, title.find(':'))) + "</a> ";
    }
    html += "<a href=\"contact-sheet.png\">contact sheet</a></div>\n</div>\n</div>\n</header>\n<main>\n";

    // Families in page order, each with its entries in table order.
    struct Card {
        const Family* family;
        std::vector<const tovrin::Entry*> entries;
    };
    std::vector<Card> cards;
    // One card per family in Families order, then kOther last.
    for (const Family& f : Families()) cards.push_back({&f, {}});
    cards.push_back({&kOther, {}});
    // Each entry lands on the one card whose family address equals FamilyOf's result, keeping
    // table order within the card.
    for (const auto& e : entries)
        for (Card& c : cards)
            if (c.family == &FamilyOf(e.name)) c.entries.push_back(&e);

    for (const KindInfo& k : kKinds) {
        std::vector<int> kindScales;
        for (const Card& c : cards)
            if (c.family->kind == k.kind)
                for (const auto* e : c.entries) kindScales.push_back(e->scale);
        // A kind with no entries gets no section and no entries in the CSS targets.
        if (kindScales.empty()) continue;
        std::sort(kindScales.begin(), kindScales.end());
        // unique removes only adjacent duplicates, hence the sort first.
        kindScales.erase(std::unique(kindScales.begin(), kindScales.end()), kindScales.end());
        html += "<section id=\"" + std::string(k.id) + "\" data-scales=\"" + Scales(kindScales) + "\">\n<h2>" +
                Html(k.title) + "</h2>\n<div class=\"cards\">\n";
        // The input itself at the same size, to compare with.
        html += "<div class=\"family original\">" + Figure("original.png", "Original", "", 0, original) + "</div>\n";
        for (const Card& c : cards) {
            // Families without entries in this library get no card.
            if (c.family->kind != k.kind || c.entries.empty()) continue;
            std::vector<int> scales;
            for (const auto* e : c.entries) scales.push_back(e->scale);
            std::sort(scales.begin(), scales.end());
            scales.erase(std::unique(scales.begin(), scales.end()), scales.end());
            html += "<div class=\"family\" id=\"" + std::string(c.family->id) + "\" data-scales=\"" + Scales(scales) +
                    "\"><div class=\"about\"><h3>" + c.family->title + "</h3><p>" + Html(c.family->sentence) +
                    "</p></div>\n";
            for (const auto* e : c.entries)
                html += Figure(FileName(*e), Html(e->name) + " " + Str(e->scale) + "&times;", Command(lib, *e),
                               e->scale, original);
            html += "</div>\n";
        }
        html += "</div>\n</section>\n";
    }
    return html + "</main>\n</body>\n</html>\n";
}

// entries and pictures are parallel: picture i is the output of entry i.
Picture ContactSheet(const std::vector<tovrin::Entry>& entries, const std::vector<Picture>& pictures) {
    // One line per display name.
    constexpr int kPad = 8, kLabel = 20, kCaption = 12;
    struct Line {
        std::string name;
        std::vector<size_t> items;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Consecutive entries with the same name share a line; a name that comes back after
        // another starts a new line.
        if (lines.empty() || lines.back().name != entries[i].name) lines.push_back({entries[i].name, {}});
        lines.back().items.push_back(i);
    }
    int width = 0, height = kPad;
    for (const auto& l : lines) {
        int w = kPad, h = 0;
        for (size_t i : l.items) {
            w += pictures[i].width + kPad;
            h = std::max(h, pictures[i].height);
        }
        width = std::max(width, w);
        height += kLabel + kCaption + h + kPad;
    }
    // The same background colour as the page.
    Picture sheet = Canvas(width, height, 0x202428);
    int y = kPad;
    for (const auto& l : lines) {
        DrawText(sheet, kPad, y + 2, l.name, 0xF0F0F0, 2);
        y += kLabel;
        int x = kPad, h = 0;
        for (size_t i : l.items) {
            // The scale caption sits in the kCaption strip, with the picture below it.
            DrawText(sheet, x, y + 2, std::to_string(entries[i].scale) + "X", 0xA0A8B0);
            Blit(sheet, pictures[i], x, y + kCaption);
            x += pictures[i].width + kPad;
            h = std::max(h, pictures[i].height);
        }
        // Advances by the line's tallest picture, as the size loop above did.
        y += kCaption + h + kPad;
    }
    return sheet;
}

// The gallery keeps every scaled picture for its contact sheet, which holds
// them all side by side: it is for small pixel art.
constexpr int kGalleryMaxSide = 128;

// Whether two pixels look different: one is transparent and the other not,
// or a colour channel differs by at least an eighth of its range, so that
// smooth gradients do not count as detail.
bool Differs(const Picture& p, int x0, int y0, int x1, int y1) {
    // Pixels are stored row by row, four bytes each.
    const uint8_t* a = &p.rgba[(size_t(y0) * p.width + x0) * 4];
    const uint8_t* b = &p.rgba[(size_t(y1) * p.width + x1) * 4];
    if ((a[3] == 0) != (b[3] == 0)) return true;
    // Two transparent pixels count as alike whatever their colours.
    if (a[3] == 0) return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(tovrin::Narrow8(a[c])) - int(tovrin::Narrow8(b[c]))) >= 4) return true;
    return false;
}

// Sums over [0, x) × [0, y) of a 0/1 map, for rectangle counts in O(1).
struct SummedArea {
    // A (w + 1) × (h + 1) table whose row 0 and column 0 stay zero, so at(x, y) is the sum over
    // [0, x) × [0, y).
    int width;
    std::vector<int> sums;
    SummedArea(int w, int h) : width(w + 1), sums(size_t(w + 1) * (h + 1), 0) {}
    int& at(int x, int y) { return sums[size_t(y) * width + x]; }
    // The sum over [x0, x1) × [y0, y1) by inclusion and exclusion: with a single 1 at (1, 1),
    // Count(1, 1, 2, 2) = 1 − 0 − 0 + 0 = 1.
    int Count(int x0, int y0, int x1, int y1) { return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0); }
};

}  // namespace

tovrin::Rect MostDetailedQuarter(const Picture& p) {
    // Half of each side, rounded up: a 5 × 3 picture gives a 3 × 2 window.
    const int qw = (p.width + 1) / 2, qh = (p.height + 1) / 2;
    // Edge maps: a pixel that differs from its right (across) or lower
    // (down) neighbour.
    SummedArea across(p.width, p.height), down(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The last column has no right neighbour and the last row no lower one; both count 0.
            const int a = x + 1 < p.width && Differs(p, x, y, x + 1, y);
            const int d = y + 1 < p.height && Differs(p, x, y, x, y + 1);
            // The usual summed-area recurrence, filling at(x + 1, y + 1) from the cells to its
            // left and above.
            across.at(x + 1, y + 1) = a + across.at(x, y + 1) + across.at(x + 1, y) - across.at(x, y);
            down.at(x + 1, y + 1) = d + down.at(x, y + 1) + down.at(x + 1, y) - down.at(x, y);
        }
    tovrin::Rect best{0, 0, qw, qh};
    // Starting below zero makes the first window win even when no window has edges.
    int bestEdges = -1;
    for (int y = 0; y + qh <= p.height; ++y)
        for (int x = 0; x + qw <= p.width; ++x) {
            // Only edges between two pixels of the window count.
            const int edges = across.Count(x, y, x + qw - 1, y + qh) + down.Count(x, y, x + qw, y + qh - 1);
            // Strictly greater: on a tie the earlier window, top-most then left-most, is kept.
            if (edges > bestEdges) {
                bestEdges = edges;
                best = {x, y, qw, qh};
            }
        }
    return best;
}

std::string WriteGallery(const tovrin::Library& lib, const GalleryRequest& request) {
    const std::string& dir = request.outDir;
    // Only PNG is read here; with no input the built-in picture is used.
    const Picture original = request.input.empty() ? BuiltinPicture() : ReadPng(request.input);
    const std::string name = request.input.empty() ? "the built-in picture" : request.input;
    const std::string source =
        request.input.empty() ? "The built-in picture" : "<code>" + Html(BaseName(request.input)) + "</code>";
    if (original.width > kGalleryMaxSide || original.height > kGalleryMaxSide)
        throw tovrin::Error(request.input + " is " + Str(original.width) + "x" + Str(original.height) +
                            " pixels; the gallery takes pictures up to " + Str(kGalleryMaxSide) +
                            " on a side (use scale for larger ones)");
    // value_or's argument is evaluated first, so MostDetailedQuarter runs even when a region is
    // given; the given region is then used.
    const tovrin::Rect region = request.region.value_or(MostDetailedQuarter(original));
    if (request.region) {
        const tovrin::Rect& r = *request.region;
        // Written as r.x > width − r.width so no sum can overflow: for a 16 × 16 picture, region
        // 10,0,8,8 fails since 10 > 8.
        if (r.width < 1 || r.height < 1 || r.x < 0 || r.y < 0 || r.x > original.width - r.width ||
            r.y > original.height - r.height)
            throw tovrin::Error("the region " + Str(r.x) + "," + Str(r.y) + "," + Str(r.width) + "," +
                                Str(r.height) + " is not inside " + name + ", which is " + Str(original.width) +
                                "x" + Str(original.height) + " pixels");
    }
    // Only after the input and region have passed, so a refused request creates no folder.
    PrepareDir(dir);

    const std::vector<tovrin::Entry>& entries = lib.entries();
    std::vector<Picture> pictures;
    // One Scaler, built for the first entry at the original's size; later entries switch it with
    // setEntry, and Run resizes it each time.
    std::optional<tovrin::Scaler> scaler;
    Progress progress("gallery", int(entries.size()));
    int done = 0;
    for (const tovrin::Entry& e : entries) {
        // Shows the entries finished before this one, so the bar starts at 0 of N.
        progress.Show(done++);
        if (scaler)
            scaler->setEntry(e);
        else
            scaler.emplace(e, original.width, original.height);
        Picture out = Run(*scaler, original, nullptr);
        WritePng(dir + "/" + FileName(e), out);
        // Every output stays in memory for the contact sheet, which is why inputs are limited to
        // kGalleryMaxSide.
        pictures.push_back(std::move(out));
    }
    progress.Clear();
    WritePng(dir + "/original.png", original);
    WritePng(dir + "/contact-sheet.png", ContactSheet(entries, pictures));
    // The page comes last, after every picture it links.
    WriteText(dir + "/index.html", IndexPage(lib, entries, original, region, request.region.has_value(), source));
    return dir + "/index.html";
}

}  // namespace tool
