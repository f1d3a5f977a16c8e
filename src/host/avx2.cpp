// The forms with AVX2, sixteen pixels a step: the scan of a destination row,
// the copy out, the wide formats in. Compiled with -mavx2 on x86-64 only;
// chosen at run time where the processor has it.
#include "host/convert.h"
#include "host/scan.h"
#include "host/scan_kernel.h"

namespace tovrin::host {

void ScanRow_Avx2(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                  RowStat& stat) {
    ScanLanes<16>(colour, alpha, from, to, visible, out, stat);
}

uint16_t Xrgb8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555) {
    return WideIn<16>(in, count, rgb555, nullptr, 16, 8, 0);
}

uint16_t Rgba8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha) {
    return WideIn<16>(in, count, rgb555, alpha, 0, 8, 16);
}

void CopyColumns_Avx2(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    CopyLanes<16>(colour, alpha, from, to, out);
}

}  // namespace tovrin::host
