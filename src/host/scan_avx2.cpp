// The scan of a destination row with AVX2: sixteen pixels a step. Compiled
// with -mavx2 on x86-64 only; chosen at run time where the processor has it.
#include "host/scan.h"
#include "host/scan_kernel.h"

namespace tovrin::host {

void ScanRow_Avx2(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                  RowStat& stat) {
    ScanLanes<16>(colour, alpha, from, to, visible, out, stat);
}

void CopyColumns_Avx2(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    CopyLanes<16>(colour, alpha, from, to, out);
}

}  // namespace tovrin::host
