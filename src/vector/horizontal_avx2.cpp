// The vector "Horizontal" scanlines at 2x to 5x with AVX2: 32-byte steps of
// sixteen pixels with the same cache, compare unit and written pixels as the
// 16-byte form; destination row Y bright when Y is even, dark (or not written
// at all, for the plain variant) when it is odd. Compiled for AVX2 on x86-64
// only; chosen at load where the processor has it.
#include "frame/forms.h"
#include "vector/replicate_avx2.h"

namespace tovrin {
namespace {

// Row Y bright when Y is even; odd rows dark, or not written at all.
struct ScanlinesUnwritten {
    static RowKind Kind(int32_t y) { return y % 2 == 0 ? RowKind::Bright : RowKind::None; }
    static __m256i Bright(__m256i v) { return v; }
    static __m256i Dark(__m256i v) { return v; }
};
struct ScanlinesQuarter {
    static RowKind Kind(int32_t y) { return y % 2 == 0 ? RowKind::Bright : RowKind::Dark; }
    static __m256i Bright(__m256i v) { return v; }
    static __m256i Dark(__m256i v) { return Rgb555_Quarter16(v); }
};
struct ScanlinesHalf {
    static RowKind Kind(int32_t y) { return y % 2 == 0 ? RowKind::Bright : RowKind::Dark; }
    static __m256i Bright(__m256i v) { return v; }
    static __m256i Dark(__m256i v) { return Rgb555_Half16(v); }
};
struct ScanlinesThreeQuarters {
    static RowKind Kind(int32_t y) { return y % 2 == 0 ? RowKind::Bright : RowKind::Dark; }
    static __m256i Bright(__m256i v) { return v; }
    static __m256i Dark(__m256i v) { return Rgb555_ThreeQuarters16(v); }
};

}  // namespace

// Shade (none, 25 %, 50 %, 75 %) by magnification (2x to 5x).
const PictureProc kHorizontalRows_Avx2[4][4] = {
    {ReplicatedRows<2, ScanlinesUnwritten>, ReplicatedRows<3, ScanlinesUnwritten>,
     ReplicatedRows<4, ScanlinesUnwritten>, ReplicatedRows<5, ScanlinesUnwritten>},
    {ReplicatedRows<2, ScanlinesQuarter>, ReplicatedRows<3, ScanlinesQuarter>, ReplicatedRows<4, ScanlinesQuarter>,
     ReplicatedRows<5, ScanlinesQuarter>},
    {ReplicatedRows<2, ScanlinesHalf>, ReplicatedRows<3, ScanlinesHalf>, ReplicatedRows<4, ScanlinesHalf>,
     ReplicatedRows<5, ScanlinesHalf>},
    {ReplicatedRows<2, ScanlinesThreeQuarters>, ReplicatedRows<3, ScanlinesThreeQuarters>,
     ReplicatedRows<4, ScanlinesThreeQuarters>, ReplicatedRows<5, ScanlinesThreeQuarters>},
};

}  // namespace tovrin
