// The vector "Vertical" lines at 2x and 3x with AVX2: 32-byte steps of
// sixteen pixels with the same cache, compare unit and written pixels as the
// 16-byte form. Output vectors start at even destination columns, so their
// even lanes fall on dark columns and their odd lanes on bright ones: one
// lane blend per vector. Compiled for AVX2 on x86-64 only; chosen at load
// where the processor has it.
#include "frame/forms.h"
#include "vector/replicate_avx2.h"

namespace tovrin {
namespace {

// Even lanes dark, odd lanes as they are.
template <__m256i (*Darken)(__m256i)>
struct ColumnLines {
    static RowKind Kind(int32_t) { return RowKind::Bright; }
    static __m256i Bright(__m256i v) {
        const __m256i darkLanes = _mm256_set1_epi32(0x0000FFFF);
        return _mm256_blendv_epi8(v, Darken(v), darkLanes);
    }
    static __m256i Dark(__m256i v) { return v; }
};

__m256i Black(__m256i) { return _mm256_setzero_si256(); }

}  // namespace

// Shade (black, 25 %, 50 %, 75 %) by magnification (2x, 3x).
const PictureProc kVerticalRows_Avx2[4][2] = {
    {ReplicatedRows<2, ColumnLines<Black>>, ReplicatedRows<3, ColumnLines<Black>>},
    {ReplicatedRows<2, ColumnLines<Rgb555_Quarter16>>, ReplicatedRows<3, ColumnLines<Rgb555_Quarter16>>},
    {ReplicatedRows<2, ColumnLines<Rgb555_Half16>>, ReplicatedRows<3, ColumnLines<Rgb555_Half16>>},
    {ReplicatedRows<2, ColumnLines<Rgb555_ThreeQuarters16>>, ReplicatedRows<3, ColumnLines<Rgb555_ThreeQuarters16>>},
};

}  // namespace tovrin
