// The vectorised sub-block for every x86-64 processor (SSE2 only).
#include "SubBlock.h"
#include "Vec4.h"

namespace halvorin {
namespace {

// An empty statement that claims to change v: the compiler must have v
// computed at this point and cannot sink the work that produces it further
// down (which, for running sums, would keep every addend alive and spill).
inline void keepInRegister(__m128& v)
{
    asm("" : "+x"(v));
}

// Tells the compiler that `object` may be read and written by anyone from
// here on, so it stays in memory instead of being spread over registers.
template <class T>
inline void keepInMemory(T& object)
{
    asm("" : : "r"(&object) : "memory");
}

// The comb coefficients in aligned memory, so that the arithmetic can take
// them as memory operands (SSE requires those to be aligned). damp1 and damp2
// are in lane order (the four channels of a comb index), for the recurrence;
// feedback[k][c] holds comb (k, c)'s feedback in every lane, for the frames
// of one channel.
struct alignas(16) CombCoefficients {
    __m128 damp1[kNumCombs];
    __m128 damp2[kNumCombs];
    __m128 feedback[kNumCombs][kNumChannels];

    explicit CombCoefficients(const FastKernelJob& job)
    {
        for (int k = 0; k < kNumCombs; ++k) {
            damp1[k] = _mm_loadu_ps(job.combDamp1[k]);
            damp2[k] = _mm_loadu_ps(job.combDamp2[k]);
            const __m128 laneOrder = _mm_loadu_ps(job.combFeedback[k]);
            feedback[k][0] = _mm_shuffle_ps(laneOrder, laneOrder, _MM_SHUFFLE(0, 0, 0, 0));
            feedback[k][1] = _mm_shuffle_ps(laneOrder, laneOrder, _MM_SHUFFLE(1, 1, 1, 1));
            feedback[k][2] = _mm_shuffle_ps(laneOrder, laneOrder, _MM_SHUFFLE(2, 2, 2, 2));
            feedback[k][3] = _mm_shuffle_ps(laneOrder, laneOrder, _MM_SHUFFLE(3, 3, 3, 3));
        }
        keepInMemory(*this);
    }
};

// Per comb index and frame of a vector step, in lane order: the lowpass
// input product and the lowpass state, handed from one phase of combFrames
// to the next; the last frame's states also start the next vector step.
struct alignas(16) CombStage {
    __m128 product[kNumCombs][4];
    __m128 state[kNumCombs][4];
};

// The comb bank on four frames, in three phases. First, comb index by comb
// index, the frame-parallel work with the four frames of one comb in a
// register: read and flush the delay line, the channel sums, the junction
// when mixing; then transpose, so that the four channels of the comb index
// (which share coefficients in lane order) share a register, and form the
// lowpass input products. Second, the lowpass recurrence, the one true
// frame-to-frame dependency, frame by frame with the eight comb indices side
// by side: eight independent chains, so the processor always has work that
// does not wait. Third, comb index by comb index, the states transposed back
// to the frames of each channel, and the values written to the delay lines.
// The phases hand their values over in memory: held in registers they would
// not fit, and the spills the compiler would choose cost more. kLast: the
// sub-block's last four frames, whose comb outputs are kept for the
// elements' fields.
template <BlockForm kForm, bool kLast>
inline void combFrames(FastKernelJob& job, int f, const CombCoefficients& coefficients, CombStage& stage,
                       __m128 scatter, __m128 oneMinusScatter)
{
    using V = Vec4;
    // The same frame offset, but one the compiler cannot prove equal to f:
    // otherwise it adds f to each line pointer once for its read and write,
    // where indexed addressing costs no instruction at all.
    std::ptrdiff_t writeOffset = f;
    asm("" : "+r"(writeOffset));

    // Each loop is an outer rolled loop over steps of an inner unrolled one.
    // Replacing, the steps are single: fully unrolled, the code is too large
    // for the processor's cache of decoded instructions and runs slower
    // despite fewer instructions. Mixing (with the junction in the comb
    // bank), the fully unrolled code runs faster.
    constexpr int kCombStep = kForm == BlockForm::Mix ? kNumCombs : 1;
    constexpr int kFrameStep = kForm == BlockForm::Mix ? 4 : 1;
    __m128 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
#pragma GCC unroll 1
    for (int k0 = 0; k0 < kNumCombs; k0 += kCombStep)
#pragma GCC unroll 8
    for (int k = k0; k < k0 + kCombStep; ++k) {
        // Locals: the vector stores may alias anything, so pointers read
        // from the job would be read again after each store.
        float* line[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c)
            line[c] = job.window[k * kNumChannels + c];
        __m128 r[4];
        for (int c = 0; c < kNumChannels; ++c) {
            r[c] = V::flush(V::load(line[c] + f)); // the comb's output
            sum[c] = V::add(sum[c], r[c]);
        }
        if constexpr (kForm == BlockForm::Mix)
            scatterChannels<V>(sum, scatter, oneMinusScatter);
        for (int c = 0; c < kNumChannels; ++c)
            keepInRegister(sum[c]);
        V::transpose(r); // r[j]: the four channels of frame f + j
        if constexpr (kLast)
            V::store(job.lastCombOutput[k], r[3]);
        for (int j = 0; j < 4; ++j)
            stage.product[k][j] = V::mul(r[j], coefficients.damp2[k]);
    }
    for (int c = 0; c < kNumChannels; ++c)
        V::store(job.sum[c] + f, sum[c]);

    // The states of the previous four frames' last frame start the chains.
    __m128 state[kNumCombs];
    for (int k = 0; k < kNumCombs; ++k)
        state[k] = stage.state[k][3];
#pragma GCC unroll 1
    for (int j0 = 0; j0 < 4; j0 += kFrameStep)
#pragma GCC unroll 4
    for (int j = j0; j < j0 + kFrameStep; ++j) {
        for (int k = 0; k < kNumCombs; ++k) {
            state[k] = V::flush(V::add(stage.product[k][j], V::mul(state[k], coefficients.damp1[k])));
            stage.state[k][j] = state[k];
        }
    }

    // With the W method all four channels have the same feed.
    __m128 feed[kNumChannels];
    for (int c = 0; c < kNumChannels; ++c)
        feed[c] = V::load(job.feed[job.aFormat ? c : 0] + f);
#pragma GCC unroll 1
    for (int k0 = 0; k0 < kNumCombs; k0 += kCombStep)
#pragma GCC unroll 8
    for (int k = k0; k < k0 + kCombStep; ++k) {
        __m128 r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = stage.state[k][j];
        V::transpose(r); // r[c]: the four frames of channel c
        for (int c = 0; c < kNumChannels; ++c)
            V::store(job.window[k * kNumChannels + c] + writeOffset,
                     V::add(V::mul(r[c], coefficients.feedback[k][c]), feed[c]));
    }
}

template <BlockForm kForm>
void combBank(FastKernelJob& job, int from, int to)
{
    const __m128 scatter = Vec4::broadcast(job.scatter);
    const __m128 oneMinusScatter = Vec4::broadcast(job.oneMinusScatter);
    const CombCoefficients coefficients(job);
    CombStage stage;
    for (int k = 0; k < kNumCombs; ++k)
        stage.state[k][3] = Vec4::load(job.filterStore[k]);
    keepInMemory(stage);

    const int last = to - 4;
    for (int f = from; f < last; f += 4)
        combFrames<kForm, false>(job, f, coefficients, stage, scatter, oneMinusScatter);
    combFrames<kForm, true>(job, last, coefficients, stage, scatter, oneMinusScatter);
    for (int k = 0; k < kNumCombs; ++k)
        Vec4::store(job.filterStore[k], stage.state[k][3]);
}

// The SSE2 path's own comb bank, in the place of CombBank<Vec4>.
struct Sse2CombBank {
    static void run(FastKernelJob& job, int from, int to)
    {
        if (job.form == BlockForm::Mix)
            combBank<BlockForm::Mix>(job, from, to);
        else
            combBank<BlockForm::Replace>(job, from, to);
    }
};

} // namespace

void processSubBlockSse2(FastKernelJob& job, int frames)
{
    processSubBlockOver<Vec4, Sse2CombBank>(job, frames);
}

} // namespace halvorin
