// "HQ2X": every source pixel becomes a 2x2 block chosen by the hq2x rule
// table; the switch is generated at build time from rules/hq2x.txt.
#include "frame/forms.h"
#include "frame/routines.h"
#include "hq/hq.h"
#include "hq/rule_switch.h"

namespace tovrin {

void Hq2xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
               int32_t width, int32_t height) {
    HqDrawPicture<2, HqRuleSwitch<2>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(Hq2x) { Chosen().hq2x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

}  // namespace tovrin
