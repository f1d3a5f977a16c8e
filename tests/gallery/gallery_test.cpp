// The gallery's choice of region and its refusal of regions outside the
// picture; the page itself is tested in a browser (page_test.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files.h"
#include "gallery.h"

namespace {

tool::Picture Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    tool::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

uint8_t* At(tool::Picture& p, int x, int y) { return &p.rgba[(size_t(y) * p.width + x) * 4]; }

// A one-pixel black and white checkerboard over the rectangle.
void Checker(tool::Picture& p, const tovrin::Rect& r) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            uint8_t* q = At(p, x, y);
            q[0] = q[1] = q[2] = v;
        }
}

bool Inside(const tovrin::Rect& in, const tovrin::Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}

TEST(GalleryRegion, TheQuarterHoldsTheDetailWhereverItIs) {
    struct Case {
        int w, h;
        tovrin::Rect detail;
    };
    const std::vector<Case> cases = {
        {96, 64, {0, 0, 10, 10}},  {96, 64, {80, 0, 16, 8}},  {96, 64, {0, 50, 12, 14}},
        {96, 64, {70, 40, 26, 24}}, {96, 64, {40, 25, 12, 12}}, {7, 5, {5, 3, 2, 2}},
        {1, 1, {0, 0, 1, 1}},       {128, 3, {100, 0, 20, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " detail at " + std::to_string(c.detail.x) +
                     "," + std::to_string(c.detail.y));
        tool::Picture p = Flat(c.w, c.h, 40, 60, 120);
        Checker(p, c.detail);
        const tovrin::Rect q = tool::MostDetailedQuarter(p);
        EXPECT_EQ(q.width, (c.w + 1) / 2);
        EXPECT_EQ(q.height, (c.h + 1) / 2);
        EXPECT_TRUE(Inside(q, {0, 0, c.w, c.h}));
        if (c.detail.width <= q.width && c.detail.height <= q.height) {
            EXPECT_TRUE(Inside(c.detail, q));
        }
    }
}

// A gradient changes colour at every pixel but shows no edge a filter
// treats differently; a small sprite does, and an outline against
// transparency does too.
TEST(GalleryRegion, EdgesCountGradientsDoNot) {
    tool::Picture p = Flat(64, 64, 0, 0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {  // a level of red and of green per pixel, on the left
            uint8_t* q = At(p, x, y);
            q[0] = uint8_t(x * 8);
            q[1] = uint8_t(y * 4);
        }
    Checker(p, {50, 50, 6, 6});
    EXPECT_TRUE(Inside({50, 50, 6, 6}, tool::MostDetailedQuarter(p)));

    tool::Picture sprite = Flat(64, 64, 200, 30, 30);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!(x >= 40 && x < 52 && y >= 4 && y < 16 && (x + y) % 3)) At(sprite, x, y)[3] = 0;
    EXPECT_TRUE(Inside({40, 4, 12, 12}, tool::MostDetailedQuarter(sprite)));
}

TEST(GalleryRegion, ARegionOutsideThePictureIsRefusedBeforeAnythingIsWritten) {
    const tovrin::Library lib(TOVRIN_MODULE_PATH);
    const std::string dir = std::string(TOVRIN_GALLERY_WORK) + "/refused";
    std::system(("rm -rf '" + dir + "'").c_str());
    // The built-in picture is 96×64.
    for (const tovrin::Rect& r : std::vector<tovrin::Rect>{
             {90, 0, 7, 1}, {0, 60, 4, 5}, {-1, 0, 4, 4}, {0, -1, 4, 4}, {0, 0, 0, 4}, {0, 0, 97, 64}}) {
        tool::GalleryRequest request;
        request.outDir = dir;
        request.region = r;
        try {
            tool::WriteGallery(lib, request);
            ADD_FAILURE() << "accepted " << r.x << "," << r.y << "," << r.width << "," << r.height;
        } catch (const tovrin::Error& e) {
            EXPECT_NE(std::string(e.what()).find("is not inside the built-in picture, which is 96x64 pixels"),
                      std::string::npos)
                << e.what();
        }
        struct stat st {};
        EXPECT_NE(stat(dir.c_str(), &st), 0) << "the folder was made";
    }
}

}  // namespace
