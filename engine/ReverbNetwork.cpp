/*
 * Silences the network by walking each channel's combs and allpasses, emptying either the delay
 * lines alone or the recirculating state as well.
 */
#include "ReverbNetwork.h"

namespace halvorin {

void ReverbNetwork::clearLines()
{
    for (auto& channel : combs)
        for (CombFilter& comb : channel)
            comb.clear();
    for (auto& channel : allpasses)
        for (AllpassFilter& allpass : channel)
            allpass.clear();
}

void ReverbNetwork::clear()
{
    // Without this the vectorised kernel would resume from its own copy of the lowpass states.
    ++outsideSteps;
    for (auto& channel : combs) {
        for (CombFilter& comb : channel) {
            comb.clear();
            comb.filterStore = comb.output = 0.0f;
        }
    }
    for (auto& channel : allpasses) {
        for (AllpassFilter& allpass : channel) {
            allpass.clear();
            allpass.bufferOutput = allpass.output = 0.0f;
        }
    }
}

} // namespace halvorin
