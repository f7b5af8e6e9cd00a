#pragma once

// The comb bank's form (CombBank.h) of a vector type V whose register of
// kWidth lanes holds kWidth frames of one delay line, or, transposed, one
// frame of kWidth combs: V derives from LinePerRegister<V, kWidth> and
// provides load, store and a square transpose.

#include <cstddef>

namespace halvorin {
namespace {

template <class V, int kWidth>
struct LinePerRegister {
    static constexpr int kCombFrames = kWidth;
    static constexpr int kLinesPerReg = 1;

    static auto loadLines(float* const* lines, int f) { return V::load(lines[0] + f); }
    template <class Reg>
    static void storeLines(float* const* lines, int f, Reg v)
    {
        V::store(lines[0] + f, v);
    }
    template <class Reg, std::size_t kRows>
    static void linesToFrames(Reg (&r)[kRows])
    {
        V::transpose(r);
    }
    template <class Reg, std::size_t kRows>
    static void framesToLines(Reg (&r)[kRows])
    {
        V::transpose(r);
    }
};

} // namespace
} // namespace halvorin
