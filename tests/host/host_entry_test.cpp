// Entries a host makes itself (a table row renamed, or copied without its
// row and module): the Scaler goes by the routine it is given, so each
// draws and reports exactly as the module's own row does. And the routines
// without a change cache, whose writes the Scaler learns once: a whole
// Output still gets every row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;

const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

std::string Label(const tovrin::Entry& e) { return "\"" + e.name + "\" " + std::to_string(e.scale) + "x"; }

constexpr int kW = 24, kH = 20;

std::vector<uint16_t> Picture(int seed) {
    std::vector<uint16_t> p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[size_t(y) * kW + size_t(x)] = uint16_t(((x / 3 + y / 2 + seed) % 5) * 0x1CE7 & 0x7FFF);
    return p;
}

std::vector<uint16_t> Read(const tovrin::Scaler& s) {
    std::vector<uint16_t> out(size_t(s.outputWidth()) * size_t(s.outputHeight()));
    s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 2, PixelFormat::Rgb555);
    return out;
}

void ExpectSameReports(const tovrin::FrameReport& got, const tovrin::FrameReport& want, const std::string& what) {
    EXPECT_EQ(got.firstRow, want.firstRow) << what;
    EXPECT_EQ(got.lastRow, want.lastRow) << what;
    EXPECT_EQ(got.pixelsWritten, want.pixelsWritten) << what;
    EXPECT_EQ(got.rects, want.rects) << what;
}

// How a host may hand in a copy of a row.
enum class Copy { Renamed, NoRow, NoModule };

tovrin::Entry HostMade(const tovrin::Entry& row, Copy how) {
    tovrin::Entry e = row;
    if (how == Copy::Renamed) e.name = "My " + row.name;
    if (how != Copy::Renamed) e.row = -1;
    if (how == Copy::NoModule) e.module = nullptr;
    return e;
}

// Two frames, the second with one pixel changed, through a host-made copy
// and through the row itself: the same pictures and reports.
void ExpectDrawsAsRow(const tovrin::Entry& given, const tovrin::Entry& row, const std::string& what) {
    tovrin::Scaler a(given, kW, kH), b(row, kW, kH);
    std::vector<uint16_t> frame = Picture(0);
    for (int i = 0; i < 2; ++i) {
        const auto ra = a.draw(frame.data(), kW * 2, PixelFormat::Rgb555);
        const auto rb = b.draw(frame.data(), kW * 2, PixelFormat::Rgb555);
        ExpectSameReports(ra, rb, what + ", frame " + std::to_string(i));
        EXPECT_EQ(Read(a), Read(b)) << what << ", frame " << i;
        frame[size_t(9) * kW + 11] ^= 0x2108;
    }
}

TEST(HostMadeEntry, DrawsAndReportsAsTheRowItCopies) {
    for (const tovrin::Entry& row : Lib().entries())
        for (Copy how : {Copy::Renamed, Copy::NoRow, Copy::NoModule})
            ExpectDrawsAsRow(HostMade(row, how), row, Label(row) + " copied as " + std::to_string(int(how)));
}

// A routine named after the field routine is still called once a frame.
TEST(HostMadeEntry, NameOfAnotherRowChangesNothing) {
    for (const tovrin::Entry& row : Lib().entries()) {
        for (const char* name : {"Interleaved", "HQ2X", "Plain"}) {
            tovrin::Entry e = row;
            e.name = name;
            if (e.name == row.name) continue;
            ExpectDrawsAsRow(e, row, Label(row) + " named " + name);
        }
    }
}

// Frames drawn into a new Output after the Scaler has learnt the writes
// of a routine without a change cache: the Output gets the whole picture,
// rows the routine never writes included.
TEST(CachelessRoutines, WholeOutputGetsEveryRow) {
    for (const tovrin::Entry& row : Lib().entries()) {
        tovrin::Scaler s(row, kW, kH);
        const int ow = s.outputWidth(), oh = s.outputHeight();
        const std::vector<uint16_t> frame = Picture(1);
        // Three pictures of the host's, all alive: each a different one.
        std::vector<std::vector<uint16_t>> outputs(3, std::vector<uint16_t>(size_t(ow) * size_t(oh), 0xC3C3));
        for (size_t i = 0; i < outputs.size(); ++i) {
            s.draw(frame.data(), kW * 2, PixelFormat::Rgb555,
                   tovrin::Output{outputs[i].data(), ow * 2, PixelFormat::Rgb555});
            EXPECT_EQ(outputs[i], Read(s)) << Label(row) << ", frame " << i + 1;
        }
    }
}

}  // namespace
