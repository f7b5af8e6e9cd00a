#pragma once

// Runs over a range of frames in the widest vector steps that fit, then the
// narrower ones.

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

} // namespace
} // namespace halvorin
