#pragma once

#include "BlockForm.h"
#include "ReverbTuning.h"

#include <cstdint>

namespace halvorin {

// Everything one vectorised sub-block needs, as plain pointers and values.
//
// The instruction-set specific code sees only this record and never the
// model's classes: a translation unit compiled for AVX must not emit its own
// out-of-line copies of shared inline functions (the linker could keep the
// AVX copy for the whole program and break machines without AVX).
//
// A sub-block is a run of frames no longer than the shortest delay in force,
// so no element reads in it what it wrote in it: each stage can treat the
// frames of the run independently, except the combs' lowpass `filterStore`.
struct FastKernelJob {
    // Boundary buffers, advanced to the first frame of the sub-block.
    float* inputs[kNumChannels];
    float* outputs[kNumChannels];

    // The delay-line samples of the sub-block's frames: frame f of the run
    // reads window[f] and writes its new sample back to window[f]. A window
    // is the line at its position; where the run wraps around the end of the
    // line it goes on into the line's tail, which the driver fills from the
    // line's start before and copies back after.
    // Comb (k, c) is window[k * 4 + c], allpass (s, c) is
    // window[kFirstAllpassWindow + s * 4 + c].
    static constexpr int kFirstAllpassWindow = kNumCombs * kNumChannels;
    static constexpr int kWindows = (kNumCombs + kNumAllpasses) * kNumChannels;
    float* window[kWindows];

    // Working rows of the sub-block, one per reverb channel.
    float* feed[kNumChannels]; // the comb bank's input; with the W method only row 0, the same for all
    float* sum[kNumChannels];  // the comb bank's output

    // Comb coefficients and lowpass state in lane order (comb index, then
    // channel), so that the four channels of one comb index fill a vector.
    float combDamp1[kNumCombs][kNumChannels];
    float combDamp2[kNumCombs][kNumChannels];
    float combFeedback[kNumCombs][kNumChannels];
    float filterStore[kNumCombs][kNumChannels]; // carried across sub-blocks
    // Every comb's damp1 and feedback is +0 or positive and finite: then a
    // flushed state's products are those of the unflushed state with its
    // tiny lanes cleared, and the comb bank may flush where the state is used.
    bool combProductsMaskable = false;

    // The elements' values of the sub-block's last frame, which the
    // frame-by-frame steps leave in their fields, in lane order: every
    // sub-block keeps them, and the driver hands the last one's to the
    // elements.
    float lastCombOutput[kNumCombs][kNumChannels];
    float lastBufferOutput[kNumAllpasses][kNumChannels];
    float lastAllpassOutput[kNumAllpasses][kNumChannels];

    float allpassFeedback[kNumAllpasses][kNumChannels];

    // The weighting's eight corner weights, in its corner order.
    float cornerWeight[8];

    float gain = 0.0f;
    float dry = 0.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float scatter = 0.0f;
    float oneMinusScatter = 0.0f;
    bool aFormat = false;
    BlockForm form = BlockForm::Replace;

    // Whether an input sample read (before the rewrite) or an output sample
    // written was insane, for the non-finite guard.
    bool sawInsane = false;
};

// One sub-block of `frames` frames, a positive multiple of 4.
void processSubBlockSse2(FastKernelJob& job, int frames);
void processSubBlockAvx(FastKernelJob& job, int frames);
void processSubBlockAvx512(FastKernelJob& job, int frames);

} // namespace halvorin
