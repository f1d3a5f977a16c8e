// The pass over the destination after a routine ran: which pixels it wrote.
//
// Between frames every destination pixel carries bit 15 (the mark), which is
// outside the colour and which no routine writes when its sources have it
// clear; after a call the pixels without it are exactly those written.
#pragma once

#include <cstdint>

#include "tovrin/host.hpp"

namespace tovrin::host {

inline constexpr uint16_t kMark = 0x8000;

// The written pixels of one destination row.
struct RowStat {
    uint32_t written = 0;  // among the visible columns
    int32_t first = 0;     // first and last written visible column
    int32_t last = -1;
};

// Where the converted pixels of one row go.
struct OutRow {
    uint8_t* pixels = nullptr;  // output column 0
    PixelFormat format = PixelFormat::Rgb555;
    bool greyAlpha = false;     // the alpha plane holds grey pixels, not levels
};

// Scans columns `from` to `to` (multiples of 8) of a destination row and,
// when `alpha` is not null, of the alpha plane's row beside it: a pixel
// counts as written when its mark is gone in either. Adds the written pixels
// among the first `visible` columns to `stat`, marks every written pixel
// again and, when `out` is not null, converts the groups of eight pixels that
// hold written ones (clipped to the visible columns) to it.
void ScanRow(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat);

// The forms ScanRow chooses from: eight pixels a step, and sixteen with
// AVX2 (only where built for x86-64; call it only where the processor has
// AVX2). The tests run both.
void ScanRow_Vector(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                    RowStat& stat);
void ScanRow_Avx2(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                  RowStat& stat);
void CopyColumns_Vector(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out);
void CopyColumns_Avx2(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out);

// Converts the first `visible` columns to `out`, written or not; or the
// columns [from, to).
void CopyRow(const uint16_t* colour, const uint16_t* alpha, int visible, const OutRow& out);
void CopyColumns(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out);

}  // namespace tovrin::host
