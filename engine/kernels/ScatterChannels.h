#pragma once

#include "ReverbTuning.h"

namespace halvorin {
namespace {

// The scattering junction on four channel vectors of frames, over a vector
// type V: row i = +0, then for j ascending (1 - c) x[j] + row on the
// diagonal and row - x[j] c elsewhere. Each product is the same for every
// row.
template <class V>
inline void scatterChannels(typename V::Reg (&x)[kNumChannels], typename V::Reg c, typename V::Reg oneMinusC)
{
    using Reg = typename V::Reg;
    Reg along[kNumChannels], across[kNumChannels];
    for (int j = 0; j < kNumChannels; ++j) {
        along[j] = V::mul(oneMinusC, x[j]);
        across[j] = V::mul(x[j], c);
    }
    Reg row[kNumChannels];
    for (int i = 0; i < kNumChannels; ++i) {
        Reg r = V::zero();
        for (int j = 0; j < kNumChannels; ++j)
            r = j == i ? V::add(along[j], r) : V::sub(r, across[j]);
        row[i] = r;
    }
    for (int i = 0; i < kNumChannels; ++i)
        x[i] = row[i];
}

} // namespace
} // namespace halvorin
