// The row conversions: every vector form against its reference form over
// every 16-bit input and every 24-bit colour, the reference forms against
// the channel arithmetic they stand for, and the fill of hidden colours.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "host/alpha.h"
#include "host/convert.h"
#include "host/pixels.h"
#include "host/scan.h"
#include "tovrin/host.hpp"

namespace {

using namespace tovrin::host;

// Every 16-bit value, and a count that leaves a tail after the groups of
// eight.
constexpr int kAll16 = 65536 + 5;
// Builds 65541 inputs from i * 40503 kept to 16 bits. Since 40503 is odd, the first 65536 products
// hit each value once. Indices 65536 to 65540 wrap back to the values of indices 0 to 4, because
// 65536 * 40503 truncates to 0, which leaves a five-pixel tail after the last group of eight.
std::vector<uint16_t> All16() {
    std::vector<uint16_t> v(kAll16);
    for (int i = 0; i < kAll16; ++i) v[size_t(i)] = uint16_t(i * 40503u);  // every value once, shuffled
    return v;
}

// Scales a channel from 0..max down to 0..31, rounding to the nearest step: v = 128 of max 255
// gives (3968 + 127) / 255 = 16, and v = 255 gives 8032 / 255 = 31.
unsigned Narrow(unsigned v, unsigned max) { return (v * 31 + max / 2) / max; }

TEST(HostConvert, SixteenBitInputsAgreeWithTheChannelArithmetic) {
    const std::vector<uint16_t> in = All16();
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
    // Both output rows start at 0x1234, so the reference and vector forms see the same previous
    // contents and must return the same value as well as write the same row.
    std::vector<uint16_t> c(kAll16, 0x1234), v(kAll16, 0x1234);
    EXPECT_EQ(Rgb555ToRgb555Row_C(bytes, kAll16, c.data()), Rgb555ToRgb555Row_Vector(bytes, kAll16, v.data()));
    EXPECT_EQ(c, v);
    // An RGB555 input passes through with only bit 15 cleared.
    for (int i = 0; i < kAll16; ++i) ASSERT_EQ(c[size_t(i)], in[size_t(i)] & 0x7FFF);
    EXPECT_EQ(Rgb565ToRgb555Row_C(bytes, kAll16, c.data()), Rgb565ToRgb555Row_Vector(bytes, kAll16, v.data()));
    EXPECT_EQ(c, v);
    for (int i = 0; i < kAll16; ++i) {
        const unsigned p = in[size_t(i)];
        // For RGB565, red's five bits move down from bit 11 to bit 10, green's six bits round to
        // five and blue stays: 0xFFFF gives (31 << 10) | (Narrow(63, 63) = 31) << 5 | 31 = 0x7FFF.
        ASSERT_EQ(c[size_t(i)], ((p >> 11) << 10) | (Narrow((p >> 5) & 63, 63) << 5) | (p & 31)) << p;
    }
}

TEST(HostConvert, EveryColourOfTheWideFormatsAgrees) {
    // Every 24-bit colour once, plus three more that wrap to colours 0, 1 and 2, so the vector
    // forms end on a tail.
    constexpr int kCount = (1 << 24) + 3;
    std::vector<uint32_t> xrgb(kCount), rgba(kCount);
    std::mt19937 rng(1);
    for (int i = 0; i < kCount; ++i) {
        const uint32_t rgb = uint32_t(i) & 0xFFFFFF;
        xrgb[size_t(i)] = rgb | (rng() << 24);  // the X byte is ignored
        // The RGBA input is laid out byte by byte as R, G, B, A in memory, whatever the host byte
        // order, with A = i * 7 kept to eight bits.
        const uint8_t bytes[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(i * 7)};
        std::memcpy(&rgba[size_t(i)], bytes, 4);
    }
    std::vector<uint16_t> c(kCount), v(kCount);
    std::vector<uint8_t> ca(kCount), va(kCount);
    const auto* x = reinterpret_cast<const uint8_t*>(xrgb.data());
    EXPECT_EQ(Xrgb8888ToRgb555Row_C(x, kCount, c.data()), Xrgb8888ToRgb555Row_Vector(x, kCount, v.data()));
    EXPECT_EQ(c, v);
    // The AVX2 forms run only on a processor that reports AVX2 through the GCC and Clang builtin.
    const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        std::vector<uint16_t> w(kCount), again(kCount);
        // Both rows start zeroed, so the two return values compare like for like; the AVX2 row
        // must then equal the reference row.
        EXPECT_EQ(Xrgb8888ToRgb555Row_Avx2(x, kCount, w.data()), Xrgb8888ToRgb555Row_C(x, kCount, again.data()));
        EXPECT_EQ(w, c);
    }
    // Every 997th pixel checks the reference against rounding per channel: 0x00FF8000 gives (31 <<
    // 10) | (16 << 5) | 0 = 0x7E00.
    for (int i = 0; i < kCount; i += 997) {
        const uint32_t p = xrgb[size_t(i)];
        ASSERT_EQ(c[size_t(i)], (Narrow((p >> 16) & 255, 255) << 10) | (Narrow((p >> 8) & 255, 255) << 5) |
                                    Narrow(p & 255, 255));
    }
    const auto* r = reinterpret_cast<const uint8_t*>(rgba.data());
    // The RGBA reader also writes alpha into a byte plane of its own; both forms must agree on
    // colour and on alpha.
    EXPECT_EQ(Rgba8888ToRgb555Row_C(r, kCount, c.data(), ca.data()),
              Rgba8888ToRgb555Row_Vector(r, kCount, v.data(), va.data()));
    EXPECT_EQ(c, v);
    EXPECT_EQ(ca, va);
    // Alpha comes out exactly as it went in, not narrowed.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(ca[size_t(i)], uint8_t(i * 7));
    if (avx2) {
        std::vector<uint16_t> w(kCount);
        std::vector<uint8_t> wa(kCount);
        Rgba8888ToRgb555Row_Avx2(r, kCount, w.data(), wa.data());
        EXPECT_EQ(w, c);
        EXPECT_EQ(wa, ca);
    }
}

TEST(HostConvert, AnRgb555RowDiffersFromTheFirstToTheLastChangedColour) {
    // Row lengths 0 to 19 cover an empty row, a part group, a full group of eight and tails after
    // it; `changed` is placed at every column.
    for (int count = 0; count <= 19; ++count)
        for (int changed = 0; changed < count; ++changed) {
            std::vector<uint16_t> row(static_cast<size_t>(count), 0x1234), in = row;
            in[size_t(changed)] |= 0x8000;  // not colour
            const auto* b = reinterpret_cast<const uint8_t*>(in.data());
            int first = -1, last = -1;
            // Only bit 15 differs here, and both forms must report no difference, so only the
            // fifteen colour bits are compared.
            EXPECT_FALSE(Rgb555RowDiffers_Vector(b, count, row.data(), &first, &last));
            EXPECT_FALSE(Rgb555RowDiffers_C(b, count, row.data(), &first, &last));
            // Bit 0 now differs at `changed`. Each pass also flips bit 1 at `other`, stepping by
            // 7, and the reported range must run from `changed` to `other`, which is a single
            // pixel when the two coincide.
            in[size_t(changed)] ^= 1;
            for (int other = changed; other < count; other += 7) {
                in[size_t(other)] ^= 2;
                ASSERT_TRUE(Rgb555RowDiffers_Vector(b, count, row.data(), &first, &last)) << count << " " << changed;
                EXPECT_EQ(first, changed);
                EXPECT_EQ(last, other);
                ASSERT_TRUE(Rgb555RowDiffers_C(b, count, row.data(), &first, &last));
                EXPECT_EQ(first, changed);
                EXPECT_EQ(last, other);
                in[size_t(other)] ^= 2;
            }
        }
}

// The returned difference tells whether anything changed, tails included.
TEST(HostConvert, TheDifferenceReturnedSeesEveryPixel) {
    // Lengths up to 37 cover two 16-pixel steps plus a five-pixel tail, with the single change
    // placed at every column.
    for (int count = 0; count <= 37; ++count)
        for (int changed = 0; changed < count; ++changed) {
            std::vector<uint32_t> in(size_t(count), 0x00102030);
            std::vector<uint16_t> c(static_cast<size_t>(count)), v(static_cast<size_t>(count));
            const auto* b = reinterpret_cast<const uint8_t*>(in.data());
            Xrgb8888ToRgb555Row_C(b, count, c.data());
            Xrgb8888ToRgb555Row_Vector(b, count, v.data());
            // Converting the same row again over its own output changes nothing, so the call must
            // return zero.
            EXPECT_EQ(Xrgb8888ToRgb555Row_Vector(b, count, v.data()), 0);
            if (__builtin_cpu_supports("avx2")) {
                EXPECT_EQ(Xrgb8888ToRgb555Row_Avx2(b, count, v.data()), 0);
            }
            // One pixel turned white makes the next conversion return nonzero in every form.
            in[size_t(changed)] = 0x00FFFFFF;
            // The AVX2 form gets a copy of the row from before this change, so it has the same
            // change to find.
            std::vector<uint16_t> w = v;
            EXPECT_NE(Xrgb8888ToRgb555Row_Vector(b, count, v.data()), 0) << count << " " << changed;
            EXPECT_NE(Xrgb8888ToRgb555Row_C(b, count, c.data()), 0);
            EXPECT_EQ(c, v);
            if (__builtin_cpu_supports("avx2")) {
                EXPECT_NE(Xrgb8888ToRgb555Row_Avx2(b, count, w.data()), 0) << count << " " << changed;
                EXPECT_EQ(w, c);
            }
        }
}

// A row converted over the last one writes what changed and says where:
// every form, over rows of every length up to a few vectors, changed in one
// run of pixels, in scattered pixels or not at all, with the pixels past the
// row left alone.
TEST(HostConvert, ARowConvertedOverTheLastSaysWhereItChanged) {
    std::mt19937 rng(5);
    std::vector<int> counts;
    for (int count = 0; count <= 70; ++count) counts.push_back(count);
    for (int count : {255, 256, 257, 300, 529}) counts.push_back(count);  // across the pieces
    for (const int count : counts)
        for (int trial = 0; trial < 12; ++trial) {
            std::vector<uint16_t> old(size_t(count) + 16, 0xBEEF);  // past the row: not colour, never written
            for (int x = 0; x < count; ++x) old[size_t(x)] = uint16_t(rng() & 0x7FFF);
            std::vector<uint32_t> in(static_cast<size_t>(count));
            for (int x = 0; x < count; ++x) tovrin::FromRgb555(tovrin::PixelFormat::Xrgb8888, &old[size_t(x)], nullptr, 1, &in[size_t(x)]);
            // When trial % 3 is 0 the input stays as built. When it is 1, every pixel of a random
            // run a..b is replaced, and when it is 2, about one in four of them.
            if (count > 0 && trial % 3 != 0) {
                // b lies in a..count - 1, so the run always stays inside the row; for count 1 both
                // are 0.
                const int a = int(rng() % unsigned(count)), b = a + int(rng() % unsigned(count - a));
                for (int x = a; x <= b; ++x)
                    if (trial % 3 == 1 || rng() % 4 == 0) in[size_t(x)] = rng() & 0xFFFFFF;
            }
            // The expected row and range come from the reference form rather than from which
            // pixels were assigned, since a new random colour may narrow to the old value.
            std::vector<uint16_t> want = old;
            Xrgb8888ToRgb555Row_C(reinterpret_cast<const uint8_t*>(in.data()), count, want.data());
            int wantFirst = -1, wantLast = -1;
            for (int x = 0; x < count; ++x)
                if (want[size_t(x)] != old[size_t(x)]) {
                    if (wantFirst < 0) wantFirst = x;
                    wantLast = x;
                }
            // Each form starts from the old row, including the 16 marker cells past it, so the
            // whole-vector compare also shows that nothing past `count` is written; first and last
            // are checked only when a change is reported.
            const auto check = [&](auto form, const char* name) {
                std::vector<uint16_t> got = old;
                int first = -1, last = -1;
                const bool changed = form(reinterpret_cast<const uint8_t*>(in.data()), count, got.data(), &first, &last);
                ASSERT_EQ(changed, wantFirst >= 0) << name << " " << count << " " << trial;
                ASSERT_EQ(got, want) << name << " " << count << " " << trial;
                if (changed) {
                    EXPECT_EQ(first, wantFirst) << name;
                    EXPECT_EQ(last, wantLast) << name;
                }
            };
            check([](const uint8_t* p, int n, uint16_t* o, int* f, int* l) {
                return ToRgb555RowChangesInPieces(tovrin::PixelFormat::Xrgb8888, p, n, o, f, l);
            }, "pieces");
            if (__builtin_cpu_supports("avx2")) check(Xrgb8888ToRgb555RowChanges_Avx2, "sixteen");
            if (HasFailure()) return;
        }
}

TEST(HostConvert, OutputFormatsAgreeForEveryInput) {
    const std::vector<uint16_t> in = All16();  // bit 15 set on half: it is not colour
    std::vector<uint8_t> alpha(kAll16);
    for (int i = 0; i < kAll16; ++i) alpha[size_t(i)] = uint8_t(i * 13);
    std::vector<uint8_t> c(size_t(kAll16) * 4), v(c.size());
    const auto same = [&](const char* what) { EXPECT_EQ(c, v) << what; };
    Rgb555ToRgb555Row_C(in.data(), kAll16, c.data());
    Rgb555ToRgb555Row_Vector(in.data(), kAll16, v.data());
    same("rgb555");
    Rgb555ToRgb565Row_C(in.data(), kAll16, c.data());
    Rgb555ToRgb565Row_Vector(in.data(), kAll16, v.data());
    same("rgb565");
    Rgb555ToXrgb8888Row_C(in.data(), kAll16, c.data());
    Rgb555ToXrgb8888Row_Vector(in.data(), kAll16, v.data());
    same("xrgb8888");
    // Every XRGB8888 output has an opaque 0xFF top byte and each five-bit channel widened by
    // Widen5.
    for (int i = 0; i < kAll16; ++i) {
        const unsigned p = in[size_t(i)];
        uint32_t got;
        std::memcpy(&got, &c[size_t(i) * 4], 4);
        ASSERT_EQ(got, 0xFF000000u | uint32_t(tovrin::Widen5((p >> 10) & 31)) << 16 |
                           uint32_t(tovrin::Widen5((p >> 5) & 31)) << 8 | tovrin::Widen5(p & 31));
    }
    // With a plane and no alpha bytes, grey takes alpha from the plane's green five bits, widened;
    // otherwise alpha is the low byte of the plane value.
    for (const bool grey : {false, true}) {
        Rgb555ToRgba8888Row_C(in.data(), nullptr, in.data(), grey, kAll16, c.data());
        Rgb555ToRgba8888Row_Vector(in.data(), nullptr, in.data(), grey, kAll16, v.data());
        same(grey ? "rgba, grey plane" : "rgba, level plane");
        for (int i = 0; i < kAll16; ++i) {
            const unsigned p = in[size_t(i)];
            ASSERT_EQ(c[size_t(i) * 4 + 3], grey ? tovrin::Widen5((p >> 5) & 31) : uint8_t(p));
        }
    }
    // Alpha from a byte plane, then with neither source, where every alpha byte must be 255.
    Rgb555ToRgba8888Row_C(in.data(), alpha.data(), nullptr, false, kAll16, c.data());
    Rgb555ToRgba8888Row_Vector(in.data(), alpha.data(), nullptr, false, kAll16, v.data());
    same("rgba, alpha bytes");
    Rgb555ToRgba8888Row_C(in.data(), nullptr, nullptr, false, kAll16, c.data());
    Rgb555ToRgba8888Row_Vector(in.data(), nullptr, nullptr, false, kAll16, v.data());
    same("rgba, opaque");
    for (int i = 0; i < kAll16; ++i) ASSERT_EQ(c[size_t(i) * 4 + 3], 255);
}

// The scan of a destination row, done the plain way: every pixel whose mark
// is gone in the colour or the alpha plane is written; all are marked again;
// the groups of eight holding a written pixel go to the output.
RowStat PlainScan(std::vector<uint16_t>& colour, std::vector<uint16_t>* alpha, int from, int to, int visible,
                  const OutRow* out) {
    // Walks groups of eight from `from` to `to`, which the caller keeps to multiples of 8 within
    // the row. The count and columns cover only pixels left of `visible`, while marks are restored
    // on all eight.
    RowStat stat;
    for (int g = from; g < to; g += 8) {
        bool any = false;
        for (int x = g; x < g + 8; ++x) {
            // A pixel counts as written when its mark bit is cleared in the colour plane or, if
            // one is given, in the alpha plane.
            const bool written = !(colour[size_t(x)] & kMark) || (alpha && !((*alpha)[size_t(x)] & kMark));
            any |= written;
            if (written && x < visible) {
                ++stat.written;
                // first is taken only while last is still negative, which is at the first written
                // pixel when the stat starts unset.
                if (stat.last < 0) stat.first = x;
                stat.last = x;
            }
        }
        if (any && out) {
            // A group is clipped to the picture: with visible 21, the group at 16 copies 5 pixels,
            // and the group at 24 gets n = -3 and is skipped.
            const int n = std::min(g + 8, visible) - g;
            if (n > 0) {
                OutRow at = *out;
                // Rgb555 and Rgb565 take two bytes a pixel and the other formats four; the output
                // pointer moves on to column g.
                const int bpp = out->format == tovrin::PixelFormat::Rgb555 || out->format == tovrin::PixelFormat::Rgb565 ? 2 : 4;
                at.pixels += size_t(g) * size_t(bpp);
                CopyRow(&colour[size_t(g)], alpha ? &(*alpha)[size_t(g)] : nullptr, n, at);
            }
        }
        // Every pixel of the group, visible or not, is marked again, so a second scan of the same
        // row finds nothing written.
        for (int x = g; x < g + 8; ++x) {
            colour[size_t(x)] |= kMark;
            if (alpha) (*alpha)[size_t(x)] |= kMark;
        }
    }
    return stat;
}

// Both forms of the scan, on rows of every kind of written set, against the
// plain way: the same counts, columns, marks and output bytes, and nothing
// written to the output past the picture.
TEST(HostScan, BothFormsScanLikeThePlainWay) {
    using tovrin::PixelFormat;
    std::mt19937 rng(3);
    const bool avx2 = __builtin_cpu_supports("avx2");
    for (int round = 0; round < 3000; ++round) {
        // Rows are whole groups of eight, 8 to 320 columns. The scanned range is group-aligned and
        // never empty, and `visible` trims 0 to 11 columns off the end but never drops below 1.
        const int columns = 8 * int(1 + rng() % 40);
        const int from = 8 * int(rng() % (columns / 8)), to = from + 8 * int(1 + rng() % ((columns - from) / 8));
        const int visible = std::max(1, columns - int(rng() % 12));
        const PixelFormat format = static_cast<PixelFormat>(rng() % 4);
        const bool withAlpha = rng() % 3 == 0, withOut = rng() % 4 != 0;
        // Dense, sparse or no writes.
        const unsigned density = rng() % 4;
        std::vector<uint16_t> colour(static_cast<size_t>(columns)), alpha(static_cast<size_t>(columns));
        for (int x = 0; x < columns; ++x) {
            colour[size_t(x)] = uint16_t(rng());
            // Densities 0 and 2 mark every pixel, 1 leaves about one in nine unmarked and 3 about
            // half; the alpha plane is unmarked about one time in five.
            if (density == 0 || (density == 1 && rng() % 9) || density == 2) colour[size_t(x)] |= kMark;
            if (density == 3 && rng() % 2) colour[size_t(x)] |= kMark;
            alpha[size_t(x)] = uint16_t(rng() | (rng() % 5 ? kMark : 0));
        }
        const bool grey = rng() % 2;
        const size_t outBytes = size_t(visible) * 4 + 64;
        std::vector<uint8_t> plainOut(outBytes, 0xA5);
        OutRow out;
        out.format = format;
        out.greyAlpha = grey;
        const auto run = [&](auto scan, std::vector<uint8_t>& bytes) {
            std::vector<uint16_t> c = colour, a = alpha;
            bytes.assign(outBytes, 0xA5);
            OutRow o = out;
            o.pixels = bytes.data();
            RowStat stat;
            stat.written = 7;  // added to, not replaced
            scan(c.data(), withAlpha ? a.data() : nullptr, from, to, visible, withOut ? &o : nullptr, stat);
            return std::make_tuple(stat.written, stat.first, stat.last, c, a);
        };
        // The plain way runs on copies of its own. Its marks and output are what both forms must
        // reproduce, with seven added to its count to match their head start.
        std::vector<uint16_t> pc = colour, pa = alpha;
        OutRow po = out;
        po.pixels = plainOut.data();
        RowStat want = PlainScan(pc, withAlpha ? &pa : nullptr, from, to, visible, withOut ? &po : nullptr);
        want.written += 7;
        if (!withAlpha) pa = alpha;
        SCOPED_TRACE("round " + std::to_string(round) + " format " + std::to_string(int(format)) + " columns " +
                     std::to_string(columns) + " range " + std::to_string(from) + "-" + std::to_string(to) +
                     " visible " + std::to_string(visible) + (withAlpha ? " alpha" : "") + (withOut ? " out" : ""));
        // The output: every pixel the plain way writes, with its value; any
        // other pixel of the picture untouched or written with the value it
        // has (a wider step may copy out a group that changed nothing); past
        // the picture nothing.
        std::vector<uint8_t> every(outBytes, 0xA5);
        OutRow all = out;
        all.pixels = every.data();
        // `every` holds the whole visible row copied out, which is the value any extra group a
        // form writes must match.
        CopyRow(colour.data(), withAlpha ? alpha.data() : nullptr, visible, all);
        const int bpp = tovrin::BytesPerPixel(format);
        const auto expectOutput = [&](const std::vector<uint8_t>& got, const char* form) {
            for (size_t i = 0; i < got.size(); ++i) {
                const bool picture = i < size_t(visible) * size_t(bpp);
                // Bytes the plain way wrote must match it; other picture bytes may be untouched or
                // equal to `every`; bytes past the picture must keep the 0xA5 fill.
                const bool ok = plainOut[i] != 0xA5 ? got[i] == plainOut[i]
                                : picture            ? got[i] == 0xA5 || got[i] == every[i]
                                                     : got[i] == 0xA5;
                if (!ok) {
                    ADD_FAILURE() << form << ": output byte " << i;
                    return;
                }
            }
        };
        std::vector<uint8_t> bytes;
        const auto vec = run(ScanRow_Vector, bytes);
        EXPECT_EQ(std::get<0>(vec), want.written);
        // first and last are compared only when the plain way found a written pixel, since
        // otherwise it never sets them.
        if (want.last >= 0) {
            EXPECT_EQ(std::get<1>(vec), want.first);
            EXPECT_EQ(std::get<2>(vec), want.last);
        }
        EXPECT_EQ(std::get<3>(vec), pc);
        EXPECT_EQ(std::get<4>(vec), pa);
        expectOutput(bytes, "eight lanes");
        if (avx2) {
            const auto wide = run(ScanRow_Avx2, bytes);
            // The sixteen-lane form must give the same count, columns and marks as the eight-lane
            // one.
            EXPECT_EQ(wide, vec);
            expectOutput(bytes, "sixteen lanes");
        }
        if (HasFailure()) return;
    }
}

// The copy out of a row in both widths against the reference conversions,
// for every format and alpha, over ranges that end anywhere.
TEST(HostScan, BothFormsCopyLikeTheReferenceConversions) {
    using tovrin::PixelFormat;
    std::mt19937 rng(5);
    const bool avx2 = __builtin_cpu_supports("avx2");
    for (int round = 0; round < 2000; ++round) {
        // Rows of 1 to 300 columns; the range starts anywhere in the row and may be empty (to ==
        // from) or run to the end.
        const int columns = 1 + int(rng() % 300), from = int(rng() % unsigned(columns));
        const int to = from + int(rng() % unsigned(columns - from + 1));
        std::vector<uint16_t> colour(static_cast<size_t>(columns)), plane(static_cast<size_t>(columns));
        for (auto& p : colour) p = uint16_t(rng());
        for (auto& p : plane) p = uint16_t(rng());
        OutRow out;
        out.format = static_cast<PixelFormat>(rng() % 4);
        out.greyAlpha = rng() % 2;
        const bool withPlane = rng() % 2;
        const size_t bytes = size_t(columns) * 4 + 32;
        std::vector<uint8_t> want(bytes, 0x5A), got(bytes, 0x5A);
        const int bpp = tovrin::BytesPerPixel(out.format);
        // The reference converts only from..to, into the matching offset of a buffer filled with
        // 0x5A. Each form must match it byte for byte, so it may write nothing outside that range.
        FromRgb555Row(out.format, colour.data() + from, nullptr, withPlane ? plane.data() + from : nullptr,
                      out.greyAlpha, to - from, want.data() + size_t(from) * size_t(bpp));
        for (const auto form : {CopyColumns_Vector, CopyColumns_Avx2}) {
            if (form == CopyColumns_Avx2 && !avx2) continue;
            std::fill(got.begin(), got.end(), 0x5A);
            out.pixels = got.data();
            form(colour.data(), withPlane ? plane.data() : nullptr, from, to, out);
            ASSERT_EQ(got, want) << "round " << round << (form == CopyColumns_Avx2 ? " sixteen" : " eight");
        }
    }
}

TEST(HostAlpha, HiddenColoursTakeTheNearestVisibleOnes) {
    // . transparent, letters visible colours; the hidden colour is 9.
    const char* rows[] = {
        "....",
        ".a..",
        "...b",
    };
    // Visible pixels carry their letter as colour and alpha 1; every other pixel keeps colour 9
    // and alpha 0.
    std::vector<uint16_t> colours(12, 9);
    std::vector<uint8_t> alpha(12, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (rows[y][x] != '.') {
                colours[size_t(y * 4 + x)] = uint16_t(rows[y][x]);
                alpha[size_t(y * 4 + x)] = 1;
            }
    FillHiddenColours(colours.data(), alpha.data(), 4, 3);
    // (2,2) is beside b and diagonal to a, so it takes b; (2,1) is beside a and diagonal to b, so
    // it takes a.
    const char* want[] = {
        "aaab",
        "aaab",
        "aabb",
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(colours[size_t(y * 4 + x)], uint16_t(want[y][x])) << x << "," << y;
    // Nothing visible: nothing to take, nothing changes.
    std::vector<uint16_t> hidden(6, 9);
    std::vector<uint8_t> none(6, 0);
    // With no visible pixel, every colour keeps 9.
    FillHiddenColours(hidden.data(), none.data(), 3, 2);
    EXPECT_EQ(hidden, std::vector<uint16_t>(6, 9));
}

}  // namespace
