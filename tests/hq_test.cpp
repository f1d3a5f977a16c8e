// HQ2X, HQ3X, HQ4X: the colour table, the difference test and the blends on
// their named values and against per-channel arithmetic; every pattern byte
// and whole pictures against an evaluator of the rule tables written here
// from the data files (not from the generated code); the symmetries of the
// square; change tracking; one-pixel-wide and one-row-high pictures.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "fixture.h"
#include "frame/routines.h"
#include "frame/table.h"
#include "hq/hq.h"

namespace tovrin::test {
namespace {

// Packs 5-bit red, green and blue into RGB555 with red highest and bit 15 clear; R, G and B read
// the channels back and ignore bit 15.
constexpr uint16_t Rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 10) | (g << 5) | b); }
constexpr int R(uint16_t p) { return (p >> 10) & 31; }
constexpr int G(uint16_t p) { return (p >> 5) & 31; }
constexpr int B(uint16_t p) { return p & 31; }

// A routine with the scale it draws at; kHq holds the 2x, 3x and 4x routines at indices 0, 1 and
// 2.
struct HqRoutine {
    int scale;
    BlitProc routine;
};
constexpr std::array<HqRoutine, 3> kHq = {{{2, Hq2x}, {3, Hq3x}, {4, Hq4x}}};

class HqTest : public testing::Test {
protected:
    // YuvDiffers and the routines read YuvTable, so each HqTest builds the table before it runs.
    void SetUp() override { BuildYuvTable(); }
};

// ---------------------------------------------------------------------------
// Independent reference: colours, difference test, blends, rule tables.

struct Yuv {
    int y, u, v;
};

// Each 5-bit channel is scaled to 0..248 before the sums, and division truncates. White, 0x7FFF,
// has r = g = b = 248, giving Y = 744 / 4 = 186 and U = V = 128, the 0xBA8080 the table test
// expects.
Yuv RefYuv(uint16_t p) {
    const int r = 8 * R(p), g = 8 * G(p), b = 8 * B(p);
    return {(r + g + b) / 4, 128 + (r - b) / 4, 128 + (2 * g - r - b) / 8};
}

// Two colours differ when Y is more than 48 apart, U more than 7 or V more than 6. Black against
// 0x2108, which is (8, 8, 8), gives Y 0 and 48, no difference; against 0x2109 the blue of 72 makes
// Y (64 + 64 + 72) / 4 = 50, a difference.
bool RefDiffers(uint16_t a, uint16_t b) {
    const Yuv x = RefYuv(a), y = RefYuv(b);
    return std::abs(x.y - y.y) > 48 || std::abs(x.u - y.u) > 7 || std::abs(x.v - y.v) > 6;
}

// Each channel is the weighted sum over the sum of the weights, floored since every term is
// non-negative; weights needs at least as many entries as args and a non-zero total.
uint16_t RefBlend(const std::vector<int>& weights, const std::vector<uint16_t>& args) {
    int total = 0, r = 0, g = 0, b = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        total += weights[i];
        r += weights[i] * R(args[i]);
        g += weights[i] * G(args[i]);
        b += weights[i] * B(args[i]);
    }
    return Rgb(r / total, g / total, b / total);
}

// Each key spells its weights digit by digit, except the 14 of 1411; ParsePlain looks up a rule's
// blend name in this map.
const std::map<std::string, std::vector<int>> kWeights = {
    {"11", {1, 1}},    {"31", {3, 1}},    {"211", {2, 1, 1}}, {"71", {7, 1}},       {"53", {5, 3}},
    {"521", {5, 2, 1}}, {"611", {6, 1, 1}}, {"233", {2, 3, 3}}, {"1411", {14, 1, 1}}, {"277", {2, 7, 7}},
};

// args are neighbourhood indices 1 to 9, the centre being 5, matched one to one with weights.
struct RefPlain {
    std::vector<int> weights;  // empty: the copy of w5
    std::vector<int> args;
};

// A rule with a == 0 always uses differs; otherwise differs applies when w[a] and w[b] differ and
// otherwise when they do not.
struct RefRule {
    int a = 0, b = 0;  // tested pair, 0 when unconditional
    RefPlain differs, otherwise;
};

// Spaces are dropped, then the blend name runs up to '(' and each argument is the single digit at
// every second character after it: 211(5,4,2) gives weights 2, 1, 1 and args 5, 4, 2. The bare
// text 5 means a copy of the centre and comes back with empty weights.
RefPlain ParsePlain(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    RefPlain plain;
    if (text == "5") return plain;
    const size_t open = text.find('(');
    EXPECT_NE(open, std::string::npos) << text;
    EXPECT_TRUE(kWeights.count(text.substr(0, open))) << text;
    plain.weights = kWeights.at(text.substr(0, open));
    for (size_t i = open + 1; i < text.size(); i += 2) plain.args.push_back(text[i] - '0');
    EXPECT_EQ(plain.args.size(), plain.weights.size()) << text;
    return plain;
}

// A rule without '?' is one plain result. Otherwise the first two non-space characters are the
// digits of the tested pair, the text between '?' and ':' applies when they differ, and the rest
// when they do not.
RefRule ParseRule(const std::string& text) {
    RefRule rule;
    const size_t q = text.find('?');
    if (q == std::string::npos) {
        rule.differs = ParsePlain(text);
        return rule;
    }
    const std::string pair = text.substr(text.find_first_not_of(' '), 2);
    rule.a = pair[0] - '0';
    rule.b = pair[1] - '0';
    const size_t colon = text.find(':');
    rule.differs = ParsePlain(text.substr(q + 1, colon - q - 1));
    rule.otherwise = ParsePlain(text.substr(colon + 1));
    return rule;
}

using RuleTable = std::vector<std::vector<RefRule>>;  // [pattern][sub-pixel]

// Parses hq<scale>x.txt once per scale into a static map; each line is a pattern number, a colon
// and rules separated by '|', and blank lines and lines starting with '#' are skipped. Each of the
// 256 patterns must end with scale * scale rules, one per sub-pixel, row-major. The returned
// reference stays valid because inserting into a std::map moves no existing element.
const RuleTable& Rules(int scale) {
    static std::map<int, RuleTable> tables;
    auto it = tables.find(scale);
    if (it != tables.end()) return it->second;
    RuleTable table(256);
    const std::string path = std::string(TOVRIN_HQ_RULES_DIR) + "/hq" + std::to_string(scale) + "x.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const int pattern = std::stoi(line.substr(0, line.find(':')));
        std::stringstream rules(line.substr(line.find(':') + 1));
        std::string text;
        while (std::getline(rules, text, '|')) table[pattern].push_back(ParseRule(text));
    }
    for (const auto& rules : table) EXPECT_EQ(rules.size(), static_cast<size_t>(scale * scale));
    return tables.emplace(scale, std::move(table)).first->second;
}

// A rule with no weights copies the centre w[5]; otherwise its args pick pixels of the
// neighbourhood for RefBlend.
uint16_t Evaluate(const RefPlain& p, const std::array<uint16_t, 10>& w) {
    if (p.weights.empty()) return w[5];
    std::vector<uint16_t> args;
    for (int k : p.args) args.push_back(w[k]);
    return RefBlend(p.weights, args);
}

// Bit k is set when neighbour kOrder[k] differs from the centre, so neighbours 1 to 9 read row by
// row, skipping 5, fill bits 0 to 7.
int RefPattern(const std::array<uint16_t, 10>& w) {
    static constexpr int kOrder[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    int pattern = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (RefDiffers(w[kOrder[bit]], w[5])) pattern |= 1 << bit;
    return pattern;
}

// The block of one neighbourhood, row-major.
std::vector<uint16_t> RefBlock(int scale, const std::array<uint16_t, 10>& w) {
    std::vector<uint16_t> block;
    for (const RefRule& rule : Rules(scale)[RefPattern(w)]) {
        // An unconditional rule takes differs without testing any pair, since w[0] is not a pixel.
        const bool differs = rule.a && RefDiffers(w[rule.a], w[rule.b]);
        block.push_back(Evaluate(differs || !rule.a ? rule.differs : rule.otherwise, w));
    }
    return block;
}

// The neighbourhood of (x, y) under the edge rule: rows and columns outside
// the picture are replaced by the centre's.
std::array<uint16_t, 10> Neighbourhood(const Source& src, int x, int y) {
    // w[0] stays 0 and is never read as a pixel; dx and dy from -1 to 1 land at indices 1 to 9,
    // the top-left neighbour at 1 and the centre at 5.
    std::array<uint16_t, 10> w{};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Each axis is replaced on its own: at x = 0 the left column is the centre's column,
            // so in a one-pixel-wide picture every row of the window is three copies of one pixel.
            const int sx = (x + dx < 0 || x + dx >= src.width()) ? x : x + dx;
            const int sy = (y + dy < 0 || y + dy >= src.height()) ? y : y + dy;
            w[(dy + 1) * 3 + dx + 2] = src.at(sx, sy);
        }
    }
    return w;
}

// The whole output picture, every pixel written.
std::vector<uint16_t> RefPicture(const Source& src, int scale) {
    // Source pixel (x, y) becomes the scale x scale block at output rows y * scale + i and columns
    // x * scale + j, filled from its row-major block.
    const int ow = src.width() * scale;
    std::vector<uint16_t> out(static_cast<size_t>(ow) * src.height() * scale);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const std::vector<uint16_t> block = RefBlock(scale, Neighbourhood(src, x, y));
            for (int i = 0; i < scale; ++i)
                for (int j = 0; j < scale; ++j) out[(y * scale + i) * ow + x * scale + j] = block[i * scale + j];
        }
    return out;
}

Expectation WholePicture(const std::vector<uint16_t>& out, int width) {
    // The returned function keeps a reference to out, which must outlive it.
    return [&out, width](int x, int y) -> std::optional<uint16_t> { return out[y * width + x]; };
}

// Few colours, some similar to each other and some not, so that patterns
// and tested pairs take both outcomes.
void FillFewColours(Source& src, uint32_t seed) {
    std::mt19937 rng(seed);
    // The base colour has each channel in 8..23, so adding 5 stays at most 28 and taking away 5 at
    // least 3; no channel carries or borrows into its neighbour. The palette holds a near colour,
    // two farther ones and one random colour.
    const uint16_t a = Rgb(8 + rng() % 16, 8 + rng() % 16, 8 + rng() % 16);
    const uint16_t palette[] = {a, static_cast<uint16_t>(a + Rgb(1, 0, 1)), static_cast<uint16_t>(a + Rgb(5, 5, 5)),
                                static_cast<uint16_t>(a - Rgb(5, 4, 5)), static_cast<uint16_t>(rng() & 0x7FFF)};
    src.Fill([&](int, int) { return palette[rng() % 5]; });
}

testing::AssertionResult DrawsReference(const HqRoutine& hq, const Source& src) {
    // Fresh Dest and Cache each time, so the routine sees no earlier frame; after the pixel
    // comparison the cache's guards must also be intact.
    Dest dst(src.width() * hq.scale, src.height() * hq.scale);
    Cache cache(static_cast<size_t>(src.rowBytes()) * src.height());
    Draw(hq.routine, src, cache, dst);
    const std::vector<uint16_t> want = RefPicture(src, hq.scale);
    testing::AssertionResult ok = MatchesPicture(dst, WholePicture(want, dst.width()));
    if (!ok) return ok << " (" << hq.scale << "x, " << src.width() << "x" << src.height() << ")";
    return cache.GuardsIntact();
}

// ---------------------------------------------------------------------------
// Colour table and difference test.

TEST_F(HqTest, YuvTableEntries) {
    // Entries pack Y in bits 16 to 23, U in 8 to 15 and V in 0 to 7. Pure red, 0x7C00, has r =
    // 248, so Y = 62, U = 128 + 62 = 190 and V = 128 - 248 / 8 = 97, which is 0x3EBE61.
    EXPECT_EQ(YuvTable[0x0000], 0x008080u);
    EXPECT_EQ(YuvTable[0x7FFF], 0xBA8080u);
    EXPECT_EQ(YuvTable[0x7C00], 0x3EBE61u);
    EXPECT_EQ(YuvTable[0x03E0], 0x3E80BEu);
    EXPECT_EQ(YuvTable[0x001F], 0x3E4261u);
    // All 65536 indices are checked, those with bit 15 set included; RefYuv ignores that bit, so
    // such entries must equal the ones without it.
    for (uint32_t p = 0; p < 65536; ++p) {
        const Yuv c = RefYuv(static_cast<uint16_t>(p));
        ASSERT_EQ(YuvTable[p], static_cast<uint32_t>(c.y * 65536 + c.u * 256 + c.v)) << Hex(p);
    }
}

TEST(Hq, LoadEntryFillsTheYuvTableFirst) {
    // The table is cleared first so that the values checked below can only come from the load
    // entry; what it prints is captured and dropped.
    std::memset(YuvTable, 0, sizeof YuvTable);
    testing::internal::CaptureStdout();
    LoadScalerTable();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(YuvTable[0x7FFF], 0xBA8080u);
    // 0xFC00 is pure red with bit 15 set and must hold the same entry as 0x7C00.
    EXPECT_EQ(YuvTable[0xFC00], 0x3EBE61u);
}

TEST_F(HqTest, YuvDiffersThresholds) {
    struct Case {
        uint16_t a, b;
        bool differs;
    };
    const Case cases[] = {
        {0x0000, 0x2108, false}, {0x0000, 0x2109, true},   // Y by 48 and 50
        {0x294A, 0x354A, false}, {0x294A, 0x394A, true},   // U by 6 and 8
        {0x294A, 0x29AA, false}, {0x294A, 0x29CA, true},   // V by 6 and 8
        {0x1234, 0x9234, false}, {0x7FFF, 0xFFFF, false},  // bit 15 only
        {0x0000, 0x0000, false}, {0x7FFF, 0x0000, true},
    };
    // Each pair is tested both ways round, as the result must not depend on the order.
    for (const Case& c : cases) {
        EXPECT_EQ(YuvDiffers(c.a, c.b), c.differs) << Hex(c.a) << ", " << Hex(c.b);
        EXPECT_EQ(YuvDiffers(c.b, c.a), c.differs) << Hex(c.b) << ", " << Hex(c.a);
    }
}

TEST_F(HqTest, YuvDiffersAgreesWithTheThresholdsOnNearColours) {
    std::mt19937 rng(11);
    // Most second colours lie within 8 steps per channel of the first, so they fall near every
    // threshold; every eighth is an unrelated colour. Either colour may have bit 15 set.
    for (int i = 0; i < 300000; ++i) {
        const uint16_t a = static_cast<uint16_t>(rng() & 0xFFFF);
        // Near colours around every threshold, and some far ones.
        const int dr = static_cast<int>(rng() % 17) - 8, dg = static_cast<int>(rng() % 17) - 8,
                  db = static_cast<int>(rng() % 17) - 8;
        const uint16_t b = i % 8 == 0 ? static_cast<uint16_t>(rng() & 0xFFFF)
                                      : Rgb(std::clamp(R(a) + dr, 0, 31), std::clamp(G(a) + dg, 0, 31),
                                            std::clamp(B(a) + db, 0, 31));
        ASSERT_EQ(YuvDiffers(a, b), RefDiffers(a, b)) << Hex(a) << ", " << Hex(b);
    }
}

// The window's tests four at a time (where the processor has them) against
// the one-at-a-time form, on columns of near and far colours.
TEST_F(HqTest, WindowTestsAgreeWithTheScalarForm) {
    std::mt19937 rng(17);
    const auto pixel = [&](uint16_t base) {
        return rng() % 2 ? static_cast<uint16_t>(rng() & 0x7FFF)
                         : Rgb(std::clamp(R(base) + static_cast<int>(rng() % 9) - 4, 0, 31),
                               std::clamp(G(base) + static_cast<int>(rng() % 9) - 4, 0, 31),
                               std::clamp(B(base) + static_cast<int>(rng() % 9) - 4, 0, 31));
    };
    for (int i = 0; i < 100000; ++i) {
        const uint16_t base = rng() & 0x7FFF;
        uint16_t above[3], current[3], below[3];
        for (int x = 0; x < 3; ++x) above[x] = pixel(base), current[x] = pixel(base), below[x] = pixel(base);
        // Indices 0, 1 and 2 load the left, middle and right columns of the 3x3 window.
        const hq_detail::Column l = hq_detail::LoadColumn(above, current, below, 0);
        const hq_detail::Column m = hq_detail::LoadColumn(above, current, below, 1);
        const hq_detail::Column r = hq_detail::LoadColumn(above, current, below, 2);
        unsigned pattern, pairs, scalarPattern, scalarPairs;
        hq_detail::TestWindow(l, m, r, pattern, pairs);
        hq_detail::TestWindowScalar(l, m, r, scalarPattern, scalarPairs);
        ASSERT_EQ(pattern, scalarPattern) << i;
        ASSERT_EQ(pairs, scalarPairs) << i;
        // The window laid out as Neighbourhood lays it out, w[0] unused, so RefPattern can check
        // the result.
        std::array<uint16_t, 10> w = {0, above[0], above[1], above[2], current[0], current[1], current[2],
                                      below[0], below[1], below[2]};
        ASSERT_EQ(static_cast<int>(pattern), RefPattern(w)) << i;
        // The pair bits are (2, 4), (2, 6), (4, 8) and (6, 8) in that order, the same four pairs
        // EveryPatternMatchesTheRuleTable records.
        ASSERT_EQ(pairs, unsigned{RefDiffers(w[2], w[4])} | unsigned{RefDiffers(w[2], w[6])} << 1 |
                             unsigned{RefDiffers(w[4], w[8])} << 2 | unsigned{RefDiffers(w[6], w[8])} << 3)
            << i;
    }
}

// ---------------------------------------------------------------------------
// Blends.

TEST_F(HqTest, BlendExamples) {
    // White against black at 3:1 gives 3 * 31 / 4 = 23 in each channel, and Rgb(23, 23, 23) is
    // 0x5EF7.
    EXPECT_EQ(HqBlend31(0x7FFF, 0x0000), 0x5EF7);
    EXPECT_EQ(HqBlend31(0x0000, 0x7FFF), 0x1CE7);
    EXPECT_EQ(HqBlend211(0x7C00, 0x03E0, 0x001F), 0x3CE7);
    EXPECT_EQ(HqBlend71(0x7FFF, 0x0000), 0x6F7B);
    EXPECT_EQ(HqBlend53(0x7FFF, 0x0000), 0x4E73);
    EXPECT_EQ(HqBlend521(0x7C00, 0x03E0, 0x001F), 0x4CE3);
    EXPECT_EQ(HqBlend611(0x7C00, 0x03E0, 0x001F), 0x5C63);
    EXPECT_EQ(HqBlend233(0x7FFF, 0x0000, 0x0000), 0x1CE7);
    EXPECT_EQ(HqBlend1411(0x7FFF, 0x0000, 0x0000), 0x6F7B);
    EXPECT_EQ(HqBlend1411(0x0000, 0x7FFF, 0x7FFF), 0x0C63);
    EXPECT_EQ(HqBlend277(0x0000, 0x7FFF, 0x7FFF), 0x6F7B);
}

// Every blend, each channel taking every combination of values (the three
// channels permuted so that a carry into a neighbour shows), against the
// weighted sum over the divisor; the destination-first forms store the same
// value and nothing else.
TEST_F(HqTest, BlendsAreTheFlooredWeightedMeanPerChannel) {
    using Two = uint16_t (*)(uint16_t, uint16_t);
    using Three = uint16_t (*)(uint16_t, uint16_t, uint16_t);
    const std::pair<const char*, Two> twos[] = {{"31", HqBlend31}, {"71", HqBlend71}, {"53", HqBlend53}};
    const std::pair<const char*, Three> threes[] = {{"211", HqBlend211}, {"521", HqBlend521},
                                                    {"611", HqBlend611}, {"233", HqBlend233},
                                                    {"1411", HqBlend1411}, {"277", HqBlend277}};
    // Every pair of channel values a and b, and for the three-argument blends every c, is tried;
    // each colour puts them in different channels, so a carry from one channel into the next would
    // show as a wrong neighbouring channel.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
            const uint16_t x = Rgb(a, b, 31 - a), y = Rgb(b, 31 - a, a);
            for (const auto& [name, blend] : twos)
                ASSERT_EQ(blend(x, y), RefBlend(kWeights.at(name), {x, y})) << name << " " << Hex(x) << Hex(y);
            for (int c = 0; c < 32; ++c) {
                const uint16_t z = Rgb(c, a, b);
                for (const auto& [name, blend] : threes)
                    ASSERT_EQ(blend(x, y, z), RefBlend(kWeights.at(name), {x, y, z}))
                        << name << " " << Hex(x) << Hex(y) << Hex(z);
            }
        }

    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        const uint16_t x = rng() & 0x7FFF, y = rng() & 0x7FFF, z = rng() & 0x7FFF;
        // The destination-first forms write into the middle of three words; the sentinels either
        // side must stay as they were.
        uint16_t out[3] = {kSentinel, kSentinel, kSentinel};
        HqBlend211(out + 1, x, y, z);
        ASSERT_EQ(out[1], HqBlend211(x, y, z));
        HqBlend521(out + 1, x, y, z);
        ASSERT_EQ(out[1], HqBlend521(x, y, z));
        HqBlend611(out + 1, x, y, z);
        ASSERT_EQ(out[1], HqBlend611(x, y, z));
        HqBlend71(out + 1, x, y);
        ASSERT_EQ(out[1], HqBlend71(x, y));
        HqBlend53(out + 1, x, y);
        ASSERT_EQ(out[1], HqBlend53(x, y));
        ASSERT_EQ(out[0], kSentinel);
        ASSERT_EQ(out[2], kSentinel);
    }
}

// ---------------------------------------------------------------------------
// Named pictures.

// A 3x3 picture with centre `centre` on `ground`; the centre block must be
// `block` (row-major), every other block plain `ground`.
void ExpectCentreBlock(const HqRoutine& hq, uint16_t ground, uint16_t centre, const std::vector<uint16_t>& block) {
    // The whole output is compared: the centre block row-major against block, every other block
    // against ground.
    const int n = hq.scale;
    Source src(3, 3);
    src.Fill([&](int x, int y) { return x == 1 && y == 1 ? centre : ground; });
    Dest dst(3 * n, 3 * n);
    Cache cache(static_cast<size_t>(src.rowBytes()) * 3);
    Draw(hq.routine, src, cache, dst);
    EXPECT_TRUE(MatchesPicture(dst, [&](int x, int y) -> std::optional<uint16_t> {
        if (x / n == 1 && y / n == 1) return block[(y % n) * n + x % n];
        return ground;
    })) << n << "x, " << Hex(centre) << " on " << Hex(ground);
}

std::vector<uint16_t> Corners(int n, uint16_t corner, uint16_t other) {
    // Only the four corner sub-pixels of the n x n block take corner.
    std::vector<uint16_t> block(n * n, other);
    block[0] = block[n - 1] = block[n * (n - 1)] = block[n * n - 1] = corner;
    return block;
}

TEST_F(HqTest, SinglePixelOnPlainGround) {
    // At 2x each sub-pixel of a lone white pixel on black equals HqBlend1411(white, black, black),
    // 0x6F7B, and a lone black on white gives 0x0C63; at 3x and 4x the corners are 0x3DEF, a
    // channel value of 15 from (31 + 0) / 2, and the rest keep the centre.
    ExpectCentreBlock(kHq[0], 0x0000, 0x7FFF, std::vector<uint16_t>(4, 0x6F7B));
    ExpectCentreBlock(kHq[0], 0x7FFF, 0x0000, std::vector<uint16_t>(4, 0x0C63));
    for (const HqRoutine& hq : {kHq[1], kHq[2]}) {
        ExpectCentreBlock(hq, 0x0000, 0x7FFF, Corners(hq.scale, 0x3DEF, 0x7FFF));
        ExpectCentreBlock(hq, 0x7FFF, 0x0000, Corners(hq.scale, 0x3DEF, 0x0000));
    }
}

TEST_F(HqTest, PatternTwoBlocks) {
    const std::vector<std::vector<uint16_t>> blocks = {
        {0x18C6, 0x1084, 0x0C63, 0x1084},
        {0x18C6, 0x1084, 0x1084, 0x0C63, 0x1084, 0x1084, 0x0C63, 0x1084, 0x1084},
        {0x1CE7, 0x18C6, 0x1084, 0x1084, 0x1084, 0x14A5, 0x1084, 0x1084, 0x0C63, 0x0C63, 0x1084, 0x1084, 0x0C63,
         0x0C63, 0x1084, 0x1084},
    };
    // Only w2, white, differs from the centre 0x1084: w1, 0x318C, is 48 away in Y and w4, black,
    // 24, both within the threshold, so the pattern is 2.
    const uint16_t w[10] = {0, 0x318C, 0x7FFF, 0x1084, 0x0000, 0x1084, 0x1084, 0x1084, 0x1084, 0x1084};
    for (size_t i = 0; i < kHq.size(); ++i) {
        const int n = kHq[i].scale;
        Source src(3, 3);
        src.Fill([&](int x, int y) { return w[y * 3 + x + 1]; });
        Dest dst(3 * n, 3 * n);
        Cache cache(static_cast<size_t>(src.rowBytes()) * 3);
        Draw(kHq[i].routine, src, cache, dst);
        // Sub-pixel k is at column k % n and row k / n of the centre block, which starts at (n,
        // n).
        for (int k = 0; k < n * n; ++k)
            EXPECT_EQ(dst.at(n + k % n, n + k / n), blocks[i][k]) << n << "x sub-pixel " << k / n << k % n;
    }
}

TEST_F(HqTest, UniformPicture) {
    for (const HqRoutine& hq : kHq) {
        // A picture of one colour must come out as that colour everywhere, at every scale.
        for (const uint16_t colour : {0x0000, 0x7FFF, 0x1234, 0x5AD6}) {
            Source src(16, 6);
            src.Fill([&](int, int) { return colour; });
            Dest dst(16 * hq.scale, 6 * hq.scale);
            Cache cache(static_cast<size_t>(src.rowBytes()) * 6);
            Draw(hq.routine, src, cache, dst);
            EXPECT_TRUE(MatchesPicture(dst, [&](int, int) -> std::optional<uint16_t> { return colour; }))
                << hq.scale << "x " << Hex(colour);
        }
    }
}

// ---------------------------------------------------------------------------
// Every pattern byte, compared with the rule data.

// Neighbourhoods realising `pattern`: on the grey axis a step of one in
// every channel moves Y by 6, so steps of 9 or 10 differ from w5 and steps
// up to 7 do not, whatever the tint of one unit added to some neighbours.
// The neighbours' steps spread wide so that tested pairs take both outcomes.
std::array<uint16_t, 10> Realise(int pattern, std::mt19937& rng) {
    static constexpr int kOrder[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    std::array<uint16_t, 10> w{};
    // With base 12..19, tints of -1..1 and steps up to 10 either way, the extremes are 12 - 1 - 10
    // - 1 = 0 and 19 + 1 + 10 + 1 = 31.
    const int base = 12 + static_cast<int>(rng() % 8);  // every channel stays in 0..31
    const int tintR = static_cast<int>(rng() % 3) - 1, tintB = static_cast<int>(rng() % 3) - 1;
    w[5] = Rgb(base + tintR, base, base + tintB);
    for (int bit = 0; bit < 8; ++bit) {
        int step;
        if (pattern & (1 << bit)) {
            // A set bit gets a step of 9 or 10 in every channel, up or down, moving Y by 54 or 60
            // before tints.
            step = (rng() % 2 ? 9 : 10) * (rng() % 2 ? 1 : -1);
        } else {
            // A clear bit gets a step of -7..7, and one time in four 0, so many neighbours equal
            // the centre and tested pairs often match.
            step = static_cast<int>(rng() % 15) - 7;
            if (rng() % 4 == 0) step = 0;
        }
        const int tint = rng() % 3 == 0 ? static_cast<int>(rng() % 3) - 1 : 0;
        w[kOrder[bit]] = Rgb(base + tintR + step + tint, base + step, base + tintB + step);
    }
    return w;
}

TEST_F(HqTest, EveryPatternMatchesTheRuleTable) {
    // Twelve realisations of each pattern at each scale; each must really give that pattern, and
    // the outcomes of the four tested pairs are recorded so that both branches can be required
    // below.
    constexpr int kTrials = 12;
    for (const HqRoutine& hq : kHq) {
        std::mt19937 rng(100 + hq.scale);
        for (int pattern = 0; pattern < 256; ++pattern) {
            std::set<std::pair<int, bool>> outcomes;  // (pair, differs) seen
            for (int trial = 0; trial < kTrials; ++trial) {
                const std::array<uint16_t, 10> w = Realise(pattern, rng);
                ASSERT_EQ(RefPattern(w), pattern);
                for (int pair : {24, 26, 48, 68}) outcomes.insert({pair, RefDiffers(w[pair / 10], w[pair % 10])});
                Source src(3, 3);
                src.Fill([&](int x, int y) { return w[y * 3 + x + 1]; });
                ASSERT_TRUE(DrawsReference(hq, src)) << "pattern " << pattern << " trial " << trial;
            }
            // Both branches of every conditional of this pattern were taken.
            for (const RefRule& rule : Rules(hq.scale)[pattern]) {
                if (!rule.a) continue;
                EXPECT_TRUE(outcomes.count({rule.a * 10 + rule.b, true}) && outcomes.count({rule.a * 10 + rule.b, false}))
                    << hq.scale << "x pattern " << pattern << " pair " << rule.a << rule.b;
            }
        }
    }
}

// Whole pictures of many sizes, the one-pixel-wide and one-row-high ones
// among them, inside a margin of other colours that must not be read.
TEST_F(HqTest, WholePicturesMatchTheRuleTables) {
    // Sizes include a one-pixel-wide column, a one-row-high strip, a single pixel and widths that
    // are not multiples of eight.
    const std::pair<int, int> sizes[] = {{16, 8}, {24, 6}, {8, 2}, {1, 6}, {8, 1}, {1, 1}, {2, 2}, {5, 3}, {3, 1}};
    for (const HqRoutine& hq : kHq) {
        for (const auto& [w, h] : sizes) {
            for (uint32_t seed = 0; seed < 4; ++seed) {
                // Odd seeds give Source a non-zero third argument and even seeds zero, so each
                // size is drawn both ways.
                Source src(w, h, seed % 2 ? 2 * w + 32 : 0);
                FillFewColours(src, seed * 31 + w * 7 + h);
                EXPECT_TRUE(DrawsReference(hq, src)) << "seed " << seed;
            }
        }
        // One picture of random colours as well, beside the few-colour ones.
        Source random(16, 4);
        random.FillRandom(5);
        EXPECT_TRUE(DrawsReference(hq, random));
    }
}

// Pixel art: flat areas of one colour, where every window is uniform, beside
// edges and lone pixels; some colours carry bit 15, which blends drop and
// copies keep, so a uniform window of such a colour is not one colour out.
TEST_F(HqTest, FlatAreasMatchTheRuleTables) {
    // 0x9234 and 0xDAD6 are 0x1234 and 0x5AD6 with bit 15 set.
    const uint16_t palette[] = {0x0000, 0x7FFF, 0x1234, 0x9234, 0x5AD6, 0xDAD6, 0x03E0};
    for (const HqRoutine& hq : kHq) {
        for (uint32_t seed = 0; seed < 6; ++seed) {
            Source src(29, 11, seed % 2 ? 64 : 0);
            std::mt19937 rng(seed);
            std::vector<uint16_t> cells(8 * 4);
            for (auto& c : cells) c = palette[rng() % 7];
            // Cells of 4 x 3 pixels from the 8 x 4 grid cover the 29 x 11 picture, x / 4 reaching
            // 7 and y / 3 reaching 3; a lone pixel sits where x % 9 == 4 and y % 5 == 2.
            src.Fill([&](int x, int y) {
                return x % 9 == 4 && y % 5 == 2 ? palette[(x + y) % 7] : cells[size_t((y / 3) * 8 + x / 4)];
            });
            EXPECT_TRUE(DrawsReference(hq, src)) << hq.scale << "x seed " << seed;
        }
    }
}

// ---------------------------------------------------------------------------
// Symmetry: scaling a transformed picture gives the transformed output.

using Symmetry = std::pair<int, int> (*)(int x, int y, int n);
// Maps of an n x n square onto itself: entry 0 is the identity, 1 to 3 the quarter, half and
// three-quarter turns, 4 and 5 the mirrors in x and in y, 6 and 7 the reflections in the two
// diagonals.
const Symmetry kSymmetries[8] = {
    [](int x, int y, int) { return std::pair{x, y}; },
    [](int x, int y, int n) { return std::pair{n - 1 - y, x}; },
    [](int x, int y, int n) { return std::pair{n - 1 - x, n - 1 - y}; },
    [](int x, int y, int n) { return std::pair{y, n - 1 - x}; },
    [](int x, int y, int n) { return std::pair{n - 1 - x, y}; },
    [](int x, int y, int n) { return std::pair{x, n - 1 - y}; },
    [](int x, int y, int) { return std::pair{y, x}; },
    [](int x, int y, int n) { return std::pair{n - 1 - y, n - 1 - x}; },
};

// Each picture is moved by a symmetry, drawn, and compared with the unmoved output moved by the
// same map at the output's side; the maps need a square, hence 16 x 16.
TEST_F(HqTest, SymmetriesOfTheSquare) {
    constexpr int kSide = 16;
    for (const HqRoutine& hq : kHq) {
        const int out = kSide * hq.scale;
        for (uint32_t seed = 0; seed < 3; ++seed) {
            Source src(kSide, kSide);
            FillFewColours(src, 700 + seed);
            Dest plain(out, out);
            Cache cache(static_cast<size_t>(src.rowBytes()) * kSide);
            Draw(hq.routine, src, cache, plain);
            for (int s = 1; s < 8; ++s) {
                Source moved(kSide, kSide);
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x) {
                        const auto [mx, my] = kSymmetries[s](x, y, kSide);
                        moved.at(mx, my) = src.at(x, y);
                    }
                Dest dst(out, out);
                // A fresh cache, so this draw is not affected by the frame drawn with cache
                // before.
                Cache fresh(static_cast<size_t>(moved.rowBytes()) * kSide);
                Draw(hq.routine, moved, fresh, dst);
                std::vector<uint16_t> want(static_cast<size_t>(out) * out);
                for (int y = 0; y < out; ++y)
                    for (int x = 0; x < out; ++x) {
                        const auto [mx, my] = kSymmetries[s](x, y, out);
                        want[my * out + mx] = plain.at(x, y);
                    }
                EXPECT_TRUE(MatchesPicture(dst, WholePicture(want, out)))
                    << hq.scale << "x symmetry " << s << " seed " << seed;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Change tracking.

struct Tracked {
    // The first draw with a new cache is a full one; later calls use the same cache, and Redraw
    // resets dst before drawing again.
    Tracked(const HqRoutine& hq, int w, int h, uint32_t seed)
        : hq(hq), src(w, h, 2 * w + 16), dst(w * hq.scale, h * hq.scale), cache(static_cast<size_t>(src.rowBytes()) * h) {
        FillFewColours(src, seed);
        Draw(hq.routine, src, cache, dst);
    }
    // Redraws after a change; the caller checks which blocks were written.
    void Redraw() {
        dst.Reset();
        Draw(hq.routine, src, cache, dst);
    }
    const HqRoutine& hq;
    Source src;
    Dest dst;
    Cache cache;
};

TEST_F(HqTest, RepeatedCallRedrawsOnlyTheFirstThreeBlocksOfEachRow) {
    for (const HqRoutine& hq : kHq) {
        Tracked t(hq, 16, 6, 21);
        const std::vector<uint16_t> want = RefPicture(t.src, hq.scale);
        // With src unchanged since the first draw, only blocks in columns 0 to 2 get an expected
        // value; blocks from column 3 on get none.
        t.Redraw();
        EXPECT_TRUE(MatchesPicture(t.dst, [&](int x, int y) -> std::optional<uint16_t> {
            if (x / hq.scale >= 3) return std::nullopt;
            return want[y * t.dst.width() + x];
        })) << hq.scale << "x";
        // The cache mirrors the source in columns 1 to width - 1 only.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < t.src.rowBytes() / 2; ++x)
                EXPECT_EQ(t.cache.PixelAt(y * t.src.rowBytes() + 2 * x),
                          x >= 1 && x < 16 ? t.src.at(x, y) : uint16_t{0xFFFF})
                    << "cache (" << x << ", " << y << ")";
        EXPECT_TRUE(t.cache.GuardsIntact());
    }
}

TEST_F(HqTest, ChangedPixelRedrawsItsNeighbourBlocks) {
    constexpr int kW = 16, kH = 6;
    // Interior, edge and corner pixels, some in the first columns, where neighbour blocks meet the
    // columns that are redrawn each call.
    const std::pair<int, int> changes[] = {{7, 2}, {1, 0}, {0, 3}, {15, 5}, {15, 0}, {4, 5}, {2, 1}, {9, 0}};
    for (const HqRoutine& hq : kHq) {
        // Changes are not undone: each flips every bit of red and blue at one pixel, so r becomes
        // 31 - r, and is drawn after all earlier ones with the same cache; the blocks within one
        // of that pixel's block in each direction, plus columns 0 to 2, get expected values.
        Tracked t(hq, kW, kH, 5);
        for (const auto& [cx, cy] : changes) {
            t.src.at(cx, cy) ^= 0x7C1F;
            t.Redraw();
            const std::vector<uint16_t> want = RefPicture(t.src, hq.scale);
            EXPECT_TRUE(MatchesPicture(t.dst, [&](int x, int y) -> std::optional<uint16_t> {
                const int bx = x / hq.scale, by = y / hq.scale;
                const bool redrawn = bx < 3 || (std::abs(bx - cx) <= 1 && std::abs(by - cy) <= 1);
                if (!redrawn) return std::nullopt;
                return want[y * t.dst.width() + x];
            })) << hq.scale << "x change at (" << cx << ", " << cy << ")";
        }
    }
}

// An unchanged stretch of a row is passed over eight columns at a time once
// no block is pending. Changes at every column of the first, a middle and
// the last row, alone and in pairs a few columns apart (so that one lands
// just inside or just outside a group after the other's redraw), on widths
// that leave a part group at the row's end: each call redraws exactly the
// neighbour blocks of what changed, besides the first three of every row.
TEST_F(HqTest, ChangesAroundSkippedColumnGroupsRedrawTheirNeighbours) {
    for (const HqRoutine& hq : kHq) {
        for (const auto& [w, h] : {std::pair{8, 3}, {13, 4}, {16, 2}, {21, 5}, {35, 3}, {40, 1}}) {
            Tracked t(hq, w, h, 90 + w + h);
            // The first step changes nothing, checking a plain redraw before any change.
            std::vector<std::vector<std::pair<int, int>>> steps = {{}};
            for (int y : {0, h / 2, h - 1}) {
                for (int x = 0; x < w; ++x) steps.push_back({{x, y}});
                // Pairs start at column 3, every 5 columns, while the second still fits; gaps of 7
                // to 11 put the second change around the next group of eight columns.
                for (int gap : {1, 2, 7, 8, 9, 10, 11})
                    for (int x = 3; x + gap < w; x += 5) steps.push_back({{x, y}, {x + gap, y}});
            }
            for (const auto& changes : steps) {
                for (const auto& [cx, cy] : changes) t.src.at(cx, cy) ^= 0x7C1F;
                t.Redraw();
                const std::vector<uint16_t> want = RefPicture(t.src, hq.scale);
                ASSERT_TRUE(MatchesPicture(t.dst, [&](int x, int y) -> std::optional<uint16_t> {
                    const int bx = x / hq.scale, by = y / hq.scale;
                    bool redrawn = bx < 3;
                    for (const auto& [cx, cy] : changes)
                        redrawn = redrawn || (std::abs(bx - cx) <= 1 && std::abs(by - cy) <= 1);
                    if (!redrawn) return std::nullopt;
                    return want[y * t.dst.width() + x];
                })) << hq.scale << "x " << w << "x" << h << ", " << changes.size() << " changes from ("
                    << (changes.empty() ? -1 : changes[0].first) << ", " << (changes.empty() ? -1 : changes[0].second)
                    << ")";
            }
            EXPECT_TRUE(t.cache.GuardsIntact());
        }
    }
}

// Two changes in three copy another pixel's value, which may change nothing; the rest flip one of
// bits 0 to 14. Sizes include a single row and a single column.
TEST_F(HqTest, RandomChangesEndInAFreshDraw) {
    for (const HqRoutine& hq : kHq) {
        for (const auto& [w, h] : {std::pair{16, 8}, {8, 1}, {1, 6}, {24, 2}}) {
            Tracked t(hq, w, h, 77 + w);
            std::mt19937 rng(w * 100 + h + hq.scale);
            for (int step = 0; step < 25; ++step) {
                const int changes = 1 + static_cast<int>(rng() % 4);
                for (int i = 0; i < changes; ++i) {
                    uint16_t& p = t.src.at(static_cast<int>(rng() % w), static_cast<int>(rng() % h));
                    p = rng() % 3 ? t.src.at(static_cast<int>(rng() % w), static_cast<int>(rng() % h))
                                  : static_cast<uint16_t>(p ^ (1u << (rng() % 15)));
                }
                // dst is never reset here, so blocks the call passes over must already hold what a
                // fresh draw writes; the whole output is compared.
                Draw(hq.routine, t.src, t.cache, t.dst);
                Dest fresh(w * hq.scale, h * hq.scale);
                Cache cache(static_cast<size_t>(t.src.rowBytes()) * h);
                Draw(hq.routine, t.src, cache, fresh);
                ASSERT_TRUE(MatchesPicture(t.dst, [&](int x, int y) -> std::optional<uint16_t> { return fresh.at(x, y); }))
                    << hq.scale << "x " << w << "x" << h << " step " << step;
            }
            EXPECT_TRUE(t.cache.GuardsIntact());
        }
    }
}

TEST_F(HqTest, EmptyPicturesWriteNothing) {
    for (const HqRoutine& hq : kHq) {
        Source src(8, 2);
        src.FillRandom(1);
        Dest dst(8 * hq.scale, 2 * hq.scale);
        Cache cache(static_cast<size_t>(src.rowBytes()) * 2);
        // A width of 0, a height of 0 and both negative each count as an empty picture.
        hq.routine(src.pixels(), src.rowBytes(), cache.data(), dst.pixels(), dst.rowBytes(), 0, 2);
        hq.routine(src.pixels(), src.rowBytes(), cache.data(), dst.pixels(), dst.rowBytes(), 8, 0);
        hq.routine(src.pixels(), src.rowBytes(), cache.data(), dst.pixels(), dst.rowBytes(), -8, -2);
        EXPECT_EQ(dst.CountWritten(), 0);
        // The cache must still be all 0xFF bytes across its whole extent, so the routine did not
        // touch it either.
        EXPECT_EQ(cache.Bytes(), std::vector<uint8_t>(cache.extent(), 0xFF));
    }
}

}  // namespace
}  // namespace tovrin::test
