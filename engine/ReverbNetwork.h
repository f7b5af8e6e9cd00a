#pragma once

#include "AllpassFilter.h"
#include "ChannelMixers.h"
#include "CombFilter.h"
#include "ReverbTuning.h"

#include <cstdint>
#include <memory>

namespace halvorin {

class KernelScratch;

// What a block operation works on, and all it sees of the model: per channel
// eight parallel lowpass-feedback combs and four series allpasses, the
// scattering junction and the directional weighting, the gains the model
// derives from its settings, and the kernels' working storage. The model owns
// it and keeps it current; the kernels take it by reference, so handing it
// over costs a block nothing.
struct ReverbNetwork {
    CombFilter combs[kNumChannels][kNumCombs];
    AllpassFilter allpasses[kNumChannels][kNumAllpasses];
    ScatterJunction junction;
    DirectionalWeighting weighting;

    // Derived from the settings by the model.
    float gain = 0.0f; // into the combs
    float dry = 0.0f;
    float wet1 = 0.0f; // of the W output
    float wet2 = 0.0f; // of X, Y and Z
    bool aFormat = false;

    // How many times the model has pushed coefficients into the elements:
    // the vectorised kernel copies them again only when this has moved on.
    std::uint64_t coefficientUpdates = 0;
    // How many times a block operation has searched the network for insane
    // values after a chunk with an insane sample; for tests and benchmarks.
    std::uint64_t networkSearches = 0;
    // How many times something other than the vectorised kernel (the
    // reference kernel, clear) has stepped or reset the elements' positions
    // and lowpass states: that kernel keeps its own copy of them from one
    // block to the next only while this count stands still.
    std::uint64_t outsideSteps = 0;

    // Working storage of the vectorised block kernel, made by the model's
    // init (kernels/KernelScratch.h).
    std::unique_ptr<KernelScratch> kernelScratch;

    // Empties every delay line; the lowpass states stay.
    void clearLines();
    // Empties every delay line and lowpass state and the elements' last
    // outputs: the recovery after non-finite audio has entered the network.
    void clear();
};

} // namespace halvorin
