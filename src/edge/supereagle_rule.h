// "Super Eagle": the output block is built from the centre block itself,
// continuing a diagonal line with copies and three-to-one blends, or blending
// along the rows where no column of the centre block is one colour.
//
// The rule for one vector of source pixels, for either lane count.
#pragma once

#include "edge/window.h"

namespace tovrin::edge {
inline namespace TOVRIN_EDGE_FORM {

// avg(p, avg(p, q)): three parts p to one part q, rounded down at each step.
template <typename V>
inline V ThreeToOne(V p, V q) { return Avg(p, Avg(p, q)); }

template <typename V>
inline Block2x2<V> SuperEagleBlock(const Window<V>& w) {
    using Px = V;
    const Px B = w.B, C = w.C, E = w.E, F = w.F, G = w.G, H = w.H;
    const Px I = w.I, J = w.J, K = w.K, L = w.L, N = w.N, O = w.O;
    const Diagonals<V> diagonals = DiagonalsOf(w);
    const Px fg = Avg(F, G), jk = Avg(J, K);

    // Anti-diagonal: the line's colour J on the diagonal, its two ends blended
    // harder where the line continues.
    const Px antiRuns = (Eq(I, J) & Eq(G, H)) | (Eq(J, N) & Eq(G, C));
    const Px tl1 = Select(antiRuns, ThreeToOne(J, F), fg);
    const Px br1 = Select(antiRuns, ThreeToOne(J, K), jk);
    // Main diagonal, the same with F.
    const Px mainRuns = (Eq(B, F) & Eq(K, O)) | (Eq(E, F) & Eq(K, L));
    const Px tr2 = Select(mainRuns, ThreeToOne(F, G), fg);
    const Px bl2 = Select(mainRuns, ThreeToOne(F, J), jk);
    // Both diagonals: the vote picks which one is blended; a tie blends none.
    const Vote<V> vote = VoteOf(w);
    const Px mainCorners = Select(vote.positive, fg, F);
    const Px antiCorners = Select(vote.negative, fg, J);
    // Neither: the centre block itself where one of its columns is one
    // colour, otherwise blends along its rows.
    const Px column = Eq(J, F) | Eq(K, G);
    const Px tl4 = Select(column, F, Avg(F, fg)), tr4 = Select(column, G, Avg(G, fg));
    const Px bl4 = Select(column, J, Avg(J, jk)), br4 = Select(column, K, Avg(K, jk));

    return Block2x2<V>{ByCase(diagonals, F, tl1, mainCorners, tl4), ByCase(diagonals, tr2, J, antiCorners, tr4),
                          ByCase(diagonals, bl2, J, antiCorners, bl4), ByCase(diagonals, F, br1, mainCorners, br4)};
}

}  // inline namespace TOVRIN_EDGE_FORM
}  // namespace tovrin::edge
