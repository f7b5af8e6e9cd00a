#include "GuardedBlock.h"

#include "KernelDispatch.h"
#include "ReferenceKernel.h"
#include "ReverbNetwork.h"
#include "SampleScreen.h"

#include <algorithm>
#include <cstdint>

namespace halvorin {
namespace {

// A NaN or infinity in the network, or a value far beyond what audio leaves
// there, would recirculate for seconds or for ever. Only insane audio puts
// one there: an enormous input sample (the kernels read a non-finite one as
// silence; within the network, sane audio and settings keep every value
// below a thousand). So each block is processed in short chunks, and after a
// chunk in which the kernel read or wrote an insane sample (it judges every
// sample on its own, so sane audio of any level never trips it) the network
// is searched, and cleared if it holds a value beyond the network's bound
// (SampleScreen.h). A bad value that only went through the dry path (or was
// already in the host's output buffer) leaves the tail alone, a frozen one
// included. After insane input the reverb is clean again at the end of its
// chunk (23 ms at most).
constexpr std::int32_t kGuardChunkFrames = 1024;

bool isInsaneInNetwork(float value)
{
    return isBeyond(value, kRunawayNetworkMagnitude);
}

bool holdsInsane(const DelayLine& line)
{
    for (std::uint32_t i = 0; i < line.length; ++i)
        if (isInsaneInNetwork(line.buffer[i]))
            return true;
    return false;
}

// Searches every delay line and lowpass state, and counts the search: done
// only after a chunk with insane audio, so its cost does not matter.
bool networkHoldsInsane(ReverbNetwork& network)
{
    ++network.networkSearches;
    for (const auto& channel : network.combs)
        for (const CombFilter& comb : channel)
            if (isInsaneInNetwork(comb.filterStore) || holdsInsane(comb.delayLine))
                return true;
    for (const auto& channel : network.allpasses)
        for (const AllpassFilter& allpass : channel)
            if (holdsInsane(allpass.delayLine))
                return true;
    return false;
}

} // namespace

void processGuarded(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames)
{
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(kGuardChunkFrames, frames - done);
        float* chunkInputs[kNumChannels];
        float* chunkOutputs[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            chunkInputs[c] = inputs[c] + done;
            chunkOutputs[c] = outputs[c] + done;
        }
        // The kernel judges what it read before rewriting the input (in
        // place, the output takes its room) and what it wrote.
        if (runBlockKernel(form, network, chunkInputs, chunkOutputs, n) && networkHoldsInsane(network))
            network.clear();
        done += n;
    }
}

} // namespace halvorin
