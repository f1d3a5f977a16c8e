// The rule switches generated from the rule tables, one per magnification:
// `HqRuleSwitch<kScale>::Block(window, rows)` writes a block through its
// pattern's case. Every form that draws through them includes this after
// hq.h and gets them in that form's own namespace.
#pragma once

#include "hq/hq.h"

namespace tovrin {
inline namespace TOVRIN_HQ_FORM {

template <int kScale>
struct HqRuleSwitch;

template <>
struct HqRuleSwitch<2> {
    static void Block(const HqWindow& n, uint16_t* const* d) {
#include "hq/hq2x_rules.inc"
    }
};

template <>
struct HqRuleSwitch<3> {
    static void Block(const HqWindow& n, uint16_t* const* d) {
#include "hq/hq3x_rules.inc"
    }
};

template <>
struct HqRuleSwitch<4> {
    static void Block(const HqWindow& n, uint16_t* const* d) {
#include "hq/hq4x_rules.inc"
    }
};

}  // inline namespace TOVRIN_HQ_FORM
}  // namespace tovrin
