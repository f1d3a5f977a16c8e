// "Super 2xSaI": the right output column follows the centre block's diagonals
// (or a three-to-one blend where there is none); the left column shows F over
// J unless a line through them asks for their blend.
//
// The rule for one vector of source pixels, for either lane count.
#pragma once

#include "edge/window.h"

namespace tovrin::edge {
inline namespace TOVRIN_EDGE_FORM {

template <typename V>
inline Block2x2<V> SuperTwoXSaIBlock(const Window<V>& w) {
    using Px = V;
    const Px A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G;
    const Px I = w.I, J = w.J, K = w.K, M = w.M, N = w.N, O = w.O, P = w.P;
    const Diagonals<V> diagonals = DiagonalsOf(w);

    const Vote<V> vote = VoteOf(w);
    const Px voted = Select(vote.positive, G, Select(vote.negative, F, Avg(F, G)));

    const Px br4 = Select(Eq(G, K) & Eq(K, N) & Ne(J, O) & Ne(K, M), Avg4(K, K, K, J),
                          Select(Eq(F, J) & Eq(J, O) & Ne(N, K) & Ne(J, P), Avg4(J, J, J, K), Avg(J, K)));
    const Px tr4 = Select(Eq(G, K) & Eq(G, B) & Ne(F, C) & Ne(G, A), Avg4(G, G, G, F),
                          Select(Eq(F, J) & Eq(F, C) & Ne(B, G) & Ne(F, D), Avg4(F, F, F, G), Avg(F, G)));
    auto right = [&](Px otherwise) { return ByCase(diagonals, F, J, voted, otherwise); };

    const Px jf = Avg(J, F);
    const Px blendBl = (Eq(F, K) & Ne(J, G) & Eq(E, F) & Ne(F, O)) | (Eq(F, I) & Eq(G, F) & Ne(E, J) & Ne(F, M));
    const Px blendTl = (Eq(J, G) & Ne(F, K) & Eq(I, J) & Ne(J, C)) | (Eq(E, J) & Eq(K, J) & Ne(I, F) & Ne(J, A));
    return Block2x2<V>{Select(blendTl, jf, F), right(tr4), Select(blendBl, jf, J), right(br4)};
}

}  // inline namespace TOVRIN_EDGE_FORM
}  // namespace tovrin::edge
