#pragma once

// One vectorised sub-block over a vector type V: the stages run as wide as
// V where the run allows, and each narrower width (V::Narrower, down to
// Vec4) takes what is left; the comb bank likewise in steps of its own
// width's comb frames. `Bank` is the comb bank of V's width.

#include "CombBank.h"
#include "FastKernelStages.h"

#include <type_traits>

namespace halvorin {
namespace {

// `frames`: a positive multiple of 4.
template <class V, class Bank = CombBank<V>>
inline void processSubBlockOver(FastKernelJob& job, int frames)
{
    acrossWidths<V, StageStep>(0, frames, [&]<class W>(int from, int to) { convertInputsAndFeed<W>(job, from, to); });
    acrossWidths<V, CombStep>(0, frames, [&]<class W>(int from, int to) {
        if constexpr (std::is_same_v<W, V>)
            Bank::run(job, from, to);
        else
            CombBank<W>::run(job, from, to);
    });
    acrossWidths<V, StageStep>(0, frames, [&]<class W>(int from, int to) { allpassChainAndOutput<W>(job, from, to); });
}

} // namespace
} // namespace halvorin
