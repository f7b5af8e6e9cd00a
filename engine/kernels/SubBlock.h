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

// Calls run.template operator()<W>(from, to) for V and then each narrower
// width W, each on the longest run of whole steps (kStep<W> frames) that is
// left.
template <class V, template <class> class kStep, class Run>
inline void acrossWidths(int from, int to, Run&& run)
{
    const int wide = from + (to - from) / kStep<V>::value * kStep<V>::value;
    if (from < wide)
        run.template operator()<V>(from, wide);
    if constexpr (!std::is_void_v<typename V::Narrower>)
        if (wide < to)
            acrossWidths<typename V::Narrower, kStep>(wide, to, run);
}

template <class V>
struct StageStep : std::integral_constant<int, V::kWidth> {};
template <class V>
struct CombStep : std::integral_constant<int, V::kCombFrames> {};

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
