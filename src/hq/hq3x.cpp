// "HQ3X": every source pixel becomes a 3x3 block chosen by the hq3x rule
// table; the switch is generated at build time from rules/hq3x.txt.
#include "frame/forms.h"
#include "frame/routines.h"
#include "hq/hq.h"
#include "hq/rule_switch.h"

namespace tovrin {

void Hq3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
               int32_t width, int32_t height) {
    HqDrawPicture<3, HqRuleSwitch<3>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(Hq3x) { Chosen().hq3x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

}  // namespace tovrin
