// "HQ4X": every source pixel becomes a 4x4 block chosen by the hq4x rule
// table; the switch is generated at build time from rules/hq4x.txt.
#include "frame/forms.h"
#include "frame/routines.h"
#include "hq/hq.h"
#include "hq/rule_switch.h"

namespace tovrin {

void Hq4xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
               int32_t width, int32_t height) {
    HqDrawPicture<4, HqRuleSwitch<4>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(Hq4x) { Chosen().hq4x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

}  // namespace tovrin
