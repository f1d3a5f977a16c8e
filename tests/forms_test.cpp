// The forms of the routines' loops chosen at load: every form against its
// twin (the reference "Plain" 2x row and "Blur" and "Simple Smoothing"
// walks, the 16-byte loops of the others) on random pictures and change sequences, pixel for pixel,
// written or not, and cache byte for cache byte. (The vector "Interleaved"
// routines draw through the vector "Horizontal" ones and are covered by
// them.) The test hook forces each form in turn; the AVX2 and AVX-512 forms
// are skipped on processors without them.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/forms.h"
#include "frame/routines.h"
#include "frame/table.h"

namespace tovrin::test {
namespace {

// Runs the enclosed code with one form and puts the chosen one back after.
class ScopedForm {
public:
    explicit ScopedForm(Form form) : previous_(Chosen().form), available_(ForceForm(form)) {}
    ~ScopedForm() { ForceForm(previous_); }
    bool available() const { return available_; }

private:
    Form previous_;
    bool available_;
};

struct FormRoutine {
    const char* name;
    BlitProc routine;
    int scale;
    Form twin;  // the form each other form is compared with
};

#define FORM_ROUTINE(fn, scale, twin) FormRoutine{#fn, fn, scale, twin}
const FormRoutine kRoutines[] = {
    FORM_ROUTINE(Plain_2x, 2, Form::Reference),
    FORM_ROUTINE(Plain_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Plain_4x_Vector, 4, Form::Vector),
    FORM_ROUTINE(Plain_5x_Vector, 5, Form::Vector),
    FORM_ROUTINE(Horizontal_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Horizontal25_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Horizontal50_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Horizontal75_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Horizontal_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Horizontal25_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Horizontal50_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Horizontal75_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Horizontal_4x_Vector, 4, Form::Vector),
    FORM_ROUTINE(Horizontal25_4x_Vector, 4, Form::Vector),
    FORM_ROUTINE(Horizontal50_4x_Vector, 4, Form::Vector),
    FORM_ROUTINE(Horizontal75_4x_Vector, 4, Form::Vector),
    FORM_ROUTINE(Horizontal_5x_Vector, 5, Form::Vector),
    FORM_ROUTINE(Horizontal25_5x_Vector, 5, Form::Vector),
    FORM_ROUTINE(Horizontal50_5x_Vector, 5, Form::Vector),
    FORM_ROUTINE(Horizontal75_5x_Vector, 5, Form::Vector),
    FORM_ROUTINE(Vertical_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Vertical25_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Vertical50_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Vertical75_2x_Vector, 2, Form::Vector),
    FORM_ROUTINE(Vertical_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Vertical25_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Vertical50_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(Vertical75_3x_Vector, 3, Form::Vector),
    FORM_ROUTINE(TwoXSaI_2x, 2, Form::Vector),
    FORM_ROUTINE(SuperTwoXSaI_2x, 2, Form::Vector),
    FORM_ROUTINE(SuperEagle_2x, 2, Form::Vector),
    FORM_ROUTINE(TwoXSaI_4x, 4, Form::Vector),
    FORM_ROUTINE(SuperTwoXSaI_4x, 4, Form::Vector),
    FORM_ROUTINE(SuperEagle_4x, 4, Form::Vector),
    FORM_ROUTINE(Hq2x, 2, Form::Vector),
    FORM_ROUTINE(Hq3x, 3, Form::Vector),
    FORM_ROUTINE(Hq4x, 4, Form::Vector),
    FORM_ROUTINE(Blur_3x, 3, Form::Reference),
    FORM_ROUTINE(Blur_4x, 4, Form::Reference),
    FORM_ROUTINE(SimpleSmoothing_3x, 3, Form::Reference),
};
#undef FORM_ROUTINE

const char* FormName(Form form) {
    switch (form) {
        case Form::Reference: return "reference";
        case Form::Vector: return "16-byte";
        case Form::Avx2: return "AVX2";
        case Form::Avx512: return "AVX-512";
    }
    return "?";
}

// Pixel for pixel and written-or-not, plus both destinations' guards.
testing::AssertionResult SameDrawing(const Dest& got, const Dest& want) {
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.at(x, y) != want.at(x, y))
                return testing::AssertionFailure()
                       << "(" << x << ", " << y << "): " << (got.Written(x, y) ? Hex(got.at(x, y)) : "unwritten")
                       << ", twin " << (want.Written(x, y) ? Hex(want.at(x, y)) : "unwritten");
    if (!want.GuardsIntact()) return testing::AssertionFailure() << "twin: " << want.GuardsIntact().message();
    return got.GuardsIntact();
}

// Frames of a change sequence, each applied to the picture before it.
enum class Change { None, OnePixel, FewPixels, OneRow, EveryPixel, FewColours };

void Apply(Change change, Source& src, std::mt19937& rng) {
    const auto pixel = [&] { return static_cast<uint16_t>(rng() & 0x7FFF); };
    const auto x = [&] { return static_cast<int>(rng() % src.width()); };
    const auto y = [&] { return static_cast<int>(rng() % src.height()); };
    switch (change) {
        case Change::None: break;
        case Change::OnePixel: src.at(x(), y()) = pixel(); break;
        case Change::FewPixels:
            for (int i = 0; i < 7; ++i) src.at(x(), y()) = pixel();
            break;
        case Change::OneRow: {
            const int row = y();
            for (int c = 0; c < src.width(); ++c) src.at(c, row) = pixel();
            break;
        }
        case Change::EveryPixel: src.FillRandom(rng()); break;
        case Change::FewColours: src.FillRandom(rng(), 3); break;
    }
}

const Change kSequence[] = {Change::None,       Change::OnePixel,   Change::FewPixels, Change::OneRow,
                            Change::FewColours, Change::OnePixel,   Change::None,      Change::EveryPixel,
                            Change::FewPixels,  Change::FewColours, Change::OneRow};

struct Size {
    int width, height, srcPad, dstPad;  // pads in bytes, multiples of 16; 0 = tight
};

// Odd and even counts of 8-pixel groups, long rows, padded strides, and
// widths of 4 more than a multiple of 8 (a last pair of pairs for "Plain" 2x,
// a partial group elsewhere).
constexpr Size kSizes[] = {
    {8, 2, 0, 0},    {16, 4, 32, 16}, {24, 6, 0, 0},  {40, 4, 0, 48},   {72, 8, 16, 0},
    {200, 4, 48, 32}, {328, 6, 0, 0},  {12, 4, 0, 0}, {100, 6, 16, 16}, {260, 4, 0, 0},
};

// The destinations and caches of a routine drawn in one form and in its
// twin, side by side.
struct TwinBuffers {
    Dest fromForm, fromTwin;
    Cache formCache, twinCache;
    TwinBuffers(const FormRoutine& r, const Size& size, const Source& src)
        : fromForm(size.width * r.scale, size.height * r.scale, DestRowBytes(r, size)),
          fromTwin(size.width * r.scale, size.height * r.scale, DestRowBytes(r, size)),
          formCache(HostCacheBytes(size.width, size.height, src.rowBytes())),
          twinCache(HostCacheBytes(size.width, size.height, src.rowBytes())) {}
    static int DestRowBytes(const FormRoutine& r, const Size& size) {
        return size.dstPad ? 2 * size.width * r.scale + size.dstPad : 0;
    }

    // One frame in both, each from its own cache: the same pixels written,
    // the same caches, every guard intact.
    testing::AssertionResult DrawSame(const FormRoutine& r, Form form, const Source& src) {
        fromForm.Reset();
        fromTwin.Reset();
        {
            const ScopedForm scoped(form);
            Draw(r.routine, src, formCache, fromForm);
        }
        {
            const ScopedForm scoped(r.twin);
            Draw(r.routine, src, twinCache, fromTwin);
        }
        if (testing::AssertionResult same = SameDrawing(fromForm, fromTwin); !same) return same;
        const std::vector<uint8_t> got = formCache.Bytes(), want = twinCache.Bytes();
        for (size_t i = 0; i < want.size(); ++i)
            if (got[i] != want[i])
                return testing::AssertionFailure() << "cache byte " << i << ": " << int(got[i]) << ", twin "
                                                   << int(want[i]);
        return formCache.GuardsIntact();
    }
};

std::string Where(const FormRoutine& r, Form form, const Size& size, int frame) {
    return std::string(r.name) + " " + FormName(form) + ", " + std::to_string(size.width) + "x" +
           std::to_string(size.height) + ", frame " + std::to_string(frame);
}

// Draws the sequence with `form` and with the routine's twin form, from
// invalidated caches, and compares every frame's writes and caches.
void CompareWithTwin(const FormRoutine& r, Form form) {
    for (const Size& size : kSizes) {
        Source src(size.width, size.height, size.srcPad ? 2 * size.width + size.srcPad : 0);
        std::mt19937 rng(static_cast<uint32_t>(size.width * 131 + size.height));
        src.FillRandom(rng());
        TwinBuffers twins(r, size, src);
        for (int frame = -1; frame < static_cast<int>(std::size(kSequence)); ++frame) {
            if (frame >= 0) Apply(kSequence[frame], src, rng);
            ASSERT_TRUE(twins.DrawSame(r, form, src)) << Where(r, form, size, frame);
        }
    }
}

// The walks that draw groups of blocks in lanes decide block by block from
// the cache entries and carry what they found from block to block. Entries
// disturbed at random between frames leave blocks with stale entries beside
// blocks with fresh ones, which reaches the combinations a change sequence
// seldom does (a right neighbour found changed while the next blocks' own
// entries are current, at every place in a group); every form must decide,
// draw and keep its entries as the reference walk does.
void CompareFromDisturbedCaches(const FormRoutine& r, Form form) {
    for (const Size& size : {Size{40, 6, 0, 0}, Size{37, 5, 16, 0}, Size{70, 4, 0, 32}}) {
        Source src(size.width, size.height, size.srcPad ? 2 * size.width + size.srcPad : 0);
        std::mt19937 rng(static_cast<uint32_t>(size.width * 7 + r.scale));
        src.FillRandom(rng(), 3);
        TwinBuffers twins(r, size, src);
        const size_t entries = twins.formCache.extent() / 2;
        for (int frame = 0; frame < 40; ++frame) {
            if (frame > 0) {
                Apply(frame % 3 == 0 ? Change::FewColours : Change::FewPixels, src, rng);
                auto* entry = static_cast<uint16_t*>(twins.formCache.data());
                for (size_t k = 0; k < entries / 16; ++k)
                    entry[rng() % entries] =
                        rng() % 2 ? static_cast<uint16_t>(rng()) : src.at(int(rng() % unsigned(size.width)), 0);
                std::memcpy(twins.twinCache.data(), twins.formCache.data(), twins.formCache.extent());
            }
            ASSERT_TRUE(twins.DrawSame(r, form, src)) << Where(r, form, size, frame);
        }
    }
}

class FormTwins : public testing::TestWithParam<Form> {};

TEST_P(FormTwins, DrawWhatTheirTwinsDraw) {
    const Form form = GetParam();
    {
        const ScopedForm probe(form);
        if (!probe.available()) GTEST_SKIP() << FormName(form) << " form not available on this processor";
    }
    for (const FormRoutine& r : kRoutines) {
        if (r.twin == form) continue;
        SCOPED_TRACE(r.name);
        CompareWithTwin(r, form);
    }
}

TEST_P(FormTwins, LaneWalksDecideAsTheReferenceFromDisturbedCaches) {
    const Form form = GetParam();
    {
        const ScopedForm probe(form);
        if (!probe.available()) GTEST_SKIP() << FormName(form) << " form not available on this processor";
    }
    for (const FormRoutine& r : kRoutines) {
        if (r.twin != Form::Reference || r.routine == Plain_2x || form == Form::Reference) continue;
        SCOPED_TRACE(r.name);
        CompareFromDisturbedCaches(r, form);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormTwins,
                         testing::Values(Form::Reference, Form::Vector, Form::Avx2, Form::Avx512),
                         [](const testing::TestParamInfo<Form>& info) {
                             return std::string(info.param == Form::Reference ? "Reference"
                                                : info.param == Form::Vector  ? "Vector"
                                                : info.param == Form::Avx2    ? "Avx2"
                                                                              : "Avx512");
                         });

// The hook refuses the AVX2 and AVX-512 forms exactly where the processor
// lacks them, and the load entry picks the widest form the processor has.
TEST(Forms, ChosenAtLoadFromTheProcessor) {
    const Form before = Chosen().form;
    {
        const ScopedForm scoped(Form::Avx2);
        EXPECT_EQ(scoped.available(), HasAvx2());
    }
    {
        const ScopedForm scoped(Form::Avx512);
        EXPECT_EQ(scoped.available(), HasAvx512());
    }
    EXPECT_EQ(Chosen().form, before);
    ForceForm(Form::Reference);
    LoadScalerTable();
    EXPECT_EQ(Chosen().form, HasAvx512() ? Form::Avx512 : HasAvx2() ? Form::Avx2 : Form::Vector);
}

}  // namespace
}  // namespace tovrin::test
