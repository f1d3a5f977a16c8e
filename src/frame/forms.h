// The forms of the routines' inner loops this processor runs: the reference
// form, the 16-byte vector form, or the AVX2 form where the processor has it,
// with the edge-directed and HQ filters built for AVX-512 where it has that
// too.
// They are chosen once, when the module is loaded, and never change the
// picture, the cache or the pixels written; the routines of the table reach
// their loops only through these pointers, so the table stays as it is.
#pragma once

#include <cstdint>

namespace tovrin {

enum class Form { Reference, Vector, Avx2, Avx512 };

// One source row of "Plain" 2x: each pair that differs from its cache pair
// is stored there and drawn as a block to both destination rows.
using Plain2xRowProc = void (*)(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs);
// A whole picture with the routine signature.
using PictureProc = void (*)(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                             int32_t dstRowBytes, int32_t width, int32_t height);

struct Forms {
    Form form;
    Plain2xRowProc plain2xRow;
    // The vector "Plain" routines at 3x, 4x and 5x.
    PictureProc plain3x, plain4x, plain5x;
    // The 2x edge-directed filters (their 4x forms run them twice).
    PictureProc twoXSaI2x, superTwoXSaI2x, superEagle2x;
    // The HQ filters: the rule switch, or the rule lanes.
    PictureProc hq2x, hq3x, hq4x;
    // The vector "Horizontal" routines at 2x to 5x (and the "Interleaved"
    // ones drawn through them): shade (none, 25 %, 50 %, 75 %) by
    // magnification minus 2.
    const PictureProc (*horizontal)[4];
    // The vector "Vertical" routines at 2x and 3x: shade (black, 25 %, 50 %,
    // 75 %) by magnification minus 2.
    const PictureProc (*vertical)[2];
    // "Blur" at 3x and 4x and "Simple Smoothing" at 3x: block by block, or
    // groups of blocks in lanes. (Their 2x forms draw block by block in
    // every form: see docs/forms.md.)
    PictureProc blur3x, blur4x, smoothing3x;
};

// The forms in use.
const Forms& Chosen();

// At load: the widest form the processor has, or the reference form where
// the vector unit counts as absent.
void ChooseForms(bool vectorUnit);

// Whether the processor runs the AVX2 form, and the AVX-512 one.
bool HasAvx2();
bool HasAvx512();

// For tests: use `form` from now on. Returns false, and changes nothing,
// where the processor lacks it.
bool ForceForm(Form form);

// The forms' loops. The reference "Plain" 2x row is in src/classic, the
// 16-byte loops in src/vector and src/edge, the AVX2 and AVX-512 loops in
// files of their own compiled for those on x86-64 only.
void Plain2xRow(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs);
void Plain2xRow_Vector(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs);
void Plain3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height);
void Plain4xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height);
void Plain5xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height);
void TwoXSaIRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height);
void SuperTwoXSaIRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                             int32_t dstRowBytes, int32_t width, int32_t height);
void SuperEagleRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                           int32_t width, int32_t height);

void Blur3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height);
void Blur4xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height);
void Blur3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                       int32_t width, int32_t height);
void Blur4xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                       int32_t width, int32_t height);

void SimpleSmoothing3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height);
void SimpleSmoothing3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                                  int32_t dstRowBytes, int32_t width, int32_t height);

void Hq2xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
              int32_t width, int32_t height);
void Hq3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
              int32_t width, int32_t height);
void Hq4xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
              int32_t width, int32_t height);

extern const PictureProc kHorizontalRows_Vector[4][4];
extern const PictureProc kVerticalRows_Vector[4][2];

#if defined(TOVRIN_MODULE_AVX2)
extern const PictureProc kHorizontalRows_Avx2[4][4];
extern const PictureProc kVerticalRows_Avx2[4][2];
void Hq2xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height);
void Hq3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height);
void Hq4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height);
void Plain2xRow_Avx2(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs);
void Plain3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height);
void Plain4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height);
void Plain5xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height);
void TwoXSaIRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height);
void SuperTwoXSaIRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height);
void SuperEagleRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                         int32_t width, int32_t height);
void Hq2xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height);
void Hq3xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height);
void Hq4xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height);
void Blur3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height);
void Blur4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height);
void SimpleSmoothing3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                                int32_t dstRowBytes, int32_t width, int32_t height);
void TwoXSaIRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height);
void SuperTwoXSaIRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                             int32_t dstRowBytes, int32_t width, int32_t height);
void SuperEagleRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height);
#endif

}  // namespace tovrin
