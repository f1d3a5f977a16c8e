// The scan of a destination row in the vector width the processor offers,
// chosen once; the copy of a whole row.
#include "host/scan.h"

#include "host/pixels.h"
#include "host/scan_kernel.h"

namespace tovrin::host {

void ScanRow_Vector(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                    RowStat& stat) {
    ScanLanes<8>(colour, alpha, from, to, visible, out, stat);
}

namespace {

using ScanFn = void (*)(uint16_t*, uint16_t*, int, int, int, const OutRow*, RowStat&);

ScanFn ChooseScan() {
#if defined(TOVRIN_HOST_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ScanRow_Avx2;
#endif
    return ScanRow_Vector;
}

}  // namespace

void ScanRow(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat) {
    static const ScanFn scan = ChooseScan();
    scan(colour, alpha, from, to, visible, out, stat);
}

void CopyRow(const uint16_t* colour, const uint16_t* alpha, int visible, const OutRow& out) {
    FromRgb555Row(out.format, colour, nullptr, alpha, out.greyAlpha, visible, out.pixels);
}

void CopyColumns(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    if (to <= from) return;
    const size_t bpp = out.format == PixelFormat::Rgb555 || out.format == PixelFormat::Rgb565 ? 2 : 4;
    FromRgb555Row(out.format, colour + from, nullptr, alpha ? alpha + from : nullptr, out.greyAlpha, to - from,
                  out.pixels + size_t(from) * bpp);
}

}  // namespace tovrin::host
