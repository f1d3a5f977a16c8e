// The scan of a destination row and the copy out, in the vector width the
// processor offers.
#include "host/scan.h"

#include "host/forms.h"
#include "host/pixels.h"
#include "host/scan_kernel.h"

namespace tovrin::host {

// Eight pixels a step; ScanLanes<8> picks the kernel by whether an alpha plane is given and by the
// output format.
void ScanRow_Vector(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                    RowStat& stat) {
    ScanLanes<8>(colour, alpha, from, to, visible, out, stat);
}

void CopyColumns_Vector(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    CopyLanes<8>(colour, alpha, from, to, out);
}

void ScanRow(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat) {
    // Runs whatever scan form Chosen() returns, with the same arguments.
    Chosen().scan(colour, alpha, from, to, visible, out, stat);
}

void CopyRow(const uint16_t* colour, const uint16_t* alpha, int visible, const OutRow& out) {
    // Starts at column 0, so every visible column is converted, written or not.
    Chosen().copy(colour, alpha, 0, visible, out);
}

void CopyColumns(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    // An empty or reversed range (to <= from) converts nothing and skips the call.
    if (to > from) Chosen().copy(colour, alpha, from, to, out);
}

}  // namespace tovrin::host
