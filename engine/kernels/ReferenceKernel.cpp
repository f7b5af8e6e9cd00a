#include "ReferenceKernel.h"

namespace halvorin {
namespace {

// One frame at a time through the whole network. The two forms differ only in
// where the junction mixes the channels (after each allpass stage when
// replacing, after each comb index when mixing) and in whether the result
// replaces or is added to the output.
template <BlockForm form>
void processFrames(ReverbNetwork& m, float** inputs, float** outputs, std::int32_t frames)
{
    for (std::int32_t i = 0; i < frames; ++i) {
        float a[kNumChannels] = {0.0f, 0.0f, 0.0f, 0.0f};

        // Boundary (W, Y, Z, X) to internal (W', X, Y, Z), written back into
        // the inputs: the dry mix below reads the converted frame, in which
        // a non-finite sample is silence.
        const float wIn = nonFiniteAsSilence(inputs[0][i]), yIn = nonFiniteAsSilence(inputs[1][i]),
                    zIn = nonFiniteAsSilence(inputs[2][i]), xIn = nonFiniteAsSilence(inputs[3][i]);
        inputs[0][i] = static_cast<float>(static_cast<double>(wIn) * kInvSqrt2);
        inputs[1][i] = xIn;
        inputs[2][i] = yIn;
        inputs[3][i] = zIn;
        const float w = inputs[0][i], x = inputs[1][i], y = inputs[2][i], z = inputs[3][i];

        float feed[kNumChannels];
        if (m.aFormat) {
            // One tetrahedral A-format signal per channel:
            // front-left-up, front-right-down, back-left-down, back-right-up.
            feed[0] = ((((x + w) + y) + z) * 0.5f) * m.gain;
            feed[1] = ((((x + w) - y) - z) * 0.5f) * m.gain;
            feed[2] = ((((w - x) + y) - z) * 0.5f) * m.gain;
            feed[3] = ((((w - x) - y) + z) * 0.5f) * m.gain;
        } else {
            feed[0] = feed[1] = feed[2] = feed[3] = w * m.gain;
        }

        for (int k = 0; k < kNumCombs; ++k) {
            for (int c = 0; c < kNumChannels; ++c)
                a[c] = a[c] + m.combs[c][k].process(feed[c]);
            if constexpr (form == BlockForm::Mix)
                m.junction.apply(a);
        }

        for (int s = 0; s < kNumAllpasses; ++s) {
            for (int c = 0; c < kNumChannels; ++c)
                a[c] = m.allpasses[c][s].process(a[c]);
            if constexpr (form == BlockForm::Replace)
                m.junction.apply(a);
        }

        float b[kNumChannels];
        if (m.aFormat) {
            b[0] = (((a[0] + a[1]) + a[2]) + a[3]) * 0.5f;
            b[1] = (((a[0] + a[1]) - a[2]) - a[3]) * 0.5f;
            b[2] = (((a[0] - a[1]) + a[2]) - a[3]) * 0.5f;
            b[3] = (((a[0] - a[1]) - a[2]) + a[3]) * 0.5f;
        } else {
            b[0] = a[0], b[1] = a[1], b[2] = a[2], b[3] = a[3];
        }
        m.weighting.apply(b);

        for (int c = 0; c < kNumChannels; ++c) {
            const float wetGain = c == 0 ? m.wet1 : m.wet2;
            const float mix = (inputs[c][i] * m.dry) + (b[c] * wetGain);
            if constexpr (form == BlockForm::Replace)
                outputs[c][i] = mix;
            else
                outputs[c][i] = mix + outputs[c][i];
        }

        // Internal (W', X, Y, Z) back to boundary (W, Y, Z, X).
        const float o0 = outputs[0][i], o1 = outputs[1][i], o2 = outputs[2][i], o3 = outputs[3][i];
        outputs[0][i] = static_cast<float>(static_cast<double>(o0) * kSqrt2);
        outputs[1][i] = o2;
        outputs[2][i] = o3;
        outputs[3][i] = o1;
    }
}

} // namespace

bool referenceProcess(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames)
{
    const bool insaneInput = anyInsane(inputs, frames); // before the inputs are rewritten
    ++network.outsideSteps; // the steps below move the elements on
    if (form == BlockForm::Replace)
        processFrames<BlockForm::Replace>(network, inputs, outputs, frames);
    else
        processFrames<BlockForm::Mix>(network, inputs, outputs, frames);
    return anyInsane(outputs, frames) || insaneInput;
}

} // namespace halvorin
