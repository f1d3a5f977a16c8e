// The choice of forms, made once from the processor's features.
#include "host/forms.h"

#include "host/convert.h"

namespace tovrin::host {
namespace {

Forms Choose() {
    Forms f{ScanRow_Vector, CopyColumns_Vector, Xrgb8888ToRgb555Row_Vector, Rgba8888ToRgb555Row_Vector, nullptr};
#if defined(TOVRIN_HOST_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        f = Forms{ScanRow_Avx2, CopyColumns_Avx2, Xrgb8888ToRgb555Row_Avx2, Rgba8888ToRgb555Row_Avx2,
                  Xrgb8888ToRgb555RowChanges_Avx2};
#endif
    return f;
}

}  // namespace

const Forms& Chosen() {
    static const Forms forms = Choose();
    return forms;
}

}  // namespace tovrin::host
