// The choice of forms, made once from the processor's features.
#include "frame/forms.h"

namespace tovrin {
namespace {

constexpr Forms kReference{Form::Reference,    Plain2xRow,         Plain3xRows_Vector,
                           Plain4xRows_Vector, Plain5xRows_Vector, TwoXSaIRows_Vector,
                           SuperTwoXSaIRows_Vector, SuperEagleRows_Vector, Hq2xRows, Hq3xRows, Hq4xRows,
                           kHorizontalRows_Vector, kVerticalRows_Vector,
                           Blur3xRows, Blur4xRows, SimpleSmoothing3xRows};

constexpr Forms kVector{Form::Vector,       Plain2xRow_Vector,  Plain3xRows_Vector,
                        Plain4xRows_Vector, Plain5xRows_Vector, TwoXSaIRows_Vector,
                        SuperTwoXSaIRows_Vector, SuperEagleRows_Vector, Hq2xRows, Hq3xRows, Hq4xRows,
                        kHorizontalRows_Vector, kVerticalRows_Vector,
                        Blur3xRows_Vector, Blur4xRows_Vector, SimpleSmoothing3xRows_Vector};

#if defined(TOVRIN_MODULE_AVX2)
constexpr Forms kAvx2{Form::Avx2,       Plain2xRow_Avx2,  Plain3xRows_Avx2,
                      Plain4xRows_Avx2, Plain5xRows_Avx2, TwoXSaIRows_Avx2,
                      SuperTwoXSaIRows_Avx2, SuperEagleRows_Avx2, Hq2xRows_Avx2, Hq3xRows_Avx2,
                      Hq4xRows_Avx2, kHorizontalRows_Avx2, kVerticalRows_Avx2,
                      Blur3xRows_Avx2, Blur4xRows_Avx2, SimpleSmoothing3xRows_Avx2};

// The AVX2 form but for the edge-directed and HQ filters, whose rules need
// more registers than AVX2 has.
constexpr Forms kAvx512{Form::Avx512,     Plain2xRow_Avx2,  Plain3xRows_Avx2,
                        Plain4xRows_Avx2, Plain5xRows_Avx2, TwoXSaIRows_Avx512,
                        SuperTwoXSaIRows_Avx512, SuperEagleRows_Avx512, Hq2xRows_Avx512, Hq3xRows_Avx512,
                        Hq4xRows_Avx512, kHorizontalRows_Avx2, kVerticalRows_Avx2,
                        Blur3xRows_Avx2, Blur4xRows_Avx2, SimpleSmoothing3xRows_Avx2};
#endif

const Forms& Widest() {
#if defined(TOVRIN_MODULE_AVX2)
    if (HasAvx512()) return kAvx512;
    if (HasAvx2()) return kAvx2;
#endif
    return kVector;
}

// Set when the module is loaded into a process, so routines called before
// the load entry (tests, benchmarks) run the processor's widest form too.
const Forms* chosen = &Widest();

}  // namespace

const Forms& Chosen() { return *chosen; }

bool HasAvx2() {
#if defined(TOVRIN_MODULE_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool HasAvx512() {
#if defined(TOVRIN_MODULE_AVX2)
    // Reported only where the system saves these registers too.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

void ChooseForms(bool vectorUnit) {
    const Forms* forms = vectorUnit ? &Widest() : &kReference;
    // A second load finds the same forms and writes nothing.
    if (chosen != forms) chosen = forms;
}

namespace {

// Chooses `forms` where the processor has them.
bool Use(bool available, const Forms& forms) {
    if (available) chosen = &forms;
    return available;
}

}  // namespace

bool ForceForm(Form form) {
    switch (form) {
        case Form::Reference: return Use(true, kReference);
        case Form::Vector: return Use(true, kVector);
#if defined(TOVRIN_MODULE_AVX2)
        case Form::Avx2: return Use(HasAvx2(), kAvx2);
        case Form::Avx512: return Use(HasAvx512(), kAvx512);
#else
        case Form::Avx2:
        case Form::Avx512: return false;
#endif
    }
    return false;
}

}  // namespace tovrin
