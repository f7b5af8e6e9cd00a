/*
 * Keeps the reverb settings in their internal scales and turns them into the gains, coefficients
 * and delays of the network that the block operations run on. Setters store a converted value,
 * then either write it to the network or call update, which derives the wet gains, input gain and
 * comb coefficients together. The two init paths size the lines, tune them, prepare the kernel,
 * load the defaults and clear the audio. setTuning later swaps delays within that capacity.
 */
#include "ReverbModel.h"

#include "RateMappedDamping.h"

#include "kernels/GuardedBlock.h"
#include "kernels/KernelScratch.h"

#include <algorithm>

namespace halvorin {

ReverbModel::ReverbModel() = default;
ReverbModel::~ReverbModel() = default;

void ReverbModel::processReplace(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Replace, net, inputs, outputs, frames);
}

void ReverbModel::processMix(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Mix, net, inputs, outputs, frames);
}

void ReverbModel::init(float sampleRate)
{
    sizeLines(sampleRate);
    tuneDelays(sampleRate);
    // Cleared before setDefaults, whose update calls read it: a rate left by an earlier setTuning
    // would still bend the damping.
    followedRate = 0.0f;
    setDefaults();
    mute();
    prepareFastKernel(net);
}

void ReverbModel::initForHostRate(float rate)
{
    // A rate that is no rate at all, or none an audio host runs at, leaves
    // nothing to follow (and no absurd delay lines to reserve).
    hostRate = rate > 0.0f && rate <= kHighestFollowedRate ? rate : kDesignRate;
    // From here on only the checked rate is used; zero, negative, NaN or too high a rate has
    // become kDesignRate.
    rate = hostRate;
    // Sized for the higher of the two rates, and the kernel's sub-blocks for
    // the shorter delays, those of the lower one: both tunings then fit.
    const float higher = std::max(kDesignRate, rate);
    const float lower = std::min(kDesignRate, rate);
    // For a 96 kHz host the lines get their capacity at 96 kHz and the sub-block its length from
    // the 44.1 kHz delays; at 22.05 kHz the roles swap.
    sizeLines(higher);
    tuneDelays(lower);
    prepareFastKernel(net);
    tuneDelays(kDesignRate);
    // The kernel was prepared with the lower rate's delays in place, so the lines are recorded
    // again after the retuning.
    net.kernelScratch->recordLines(net);
    followedRate = 0.0f;
    setDefaults();
    mute();
}

void ReverbModel::setTuning(Tuning tuning)
{
    const float rate = tuning == Tuning::FollowHostRate ? hostRate : kDesignRate;
    tuneDelays(rate);
    net.kernelScratch->recordLines(net);
    // Must precede update, which maps the damping for this rate.
    followedRate = tuning == Tuning::FollowHostRate ? hostRate : 0.0f;
    update();
    // mute would leave a frozen network's old tail in place, hence the unconditional clear.
    clearNetwork();
}

void ReverbModel::sizeLines(float rate)
{
    // One capacity, taken from the longest comb delay, serves every comb, so tuneDelays can later
    // move delays without reallocating.
    const std::uint32_t combCapacity = delaySamples(kMaxCombDelayMs, rate);
    const std::uint32_t allpassCapacity = delaySamples(kMaxAllpassDelayMs, rate);
    for (int c = 0; c < kNumChannels; ++c) {
        for (CombFilter& comb : net.combs[c])
            comb.setBuffer(rate, combCapacity);
        for (AllpassFilter& allpass : net.allpasses[c]) {
            allpass.setBuffer(rate, allpassCapacity);
            allpass.feedback = kAllpassFeedback;
        }
    }
}

void ReverbModel::tuneDelays(float rate)
{
    for (int c = 0; c < kNumChannels; ++c) {
        for (int k = 0; k < kNumCombs; ++k)
            net.combs[c][k].setDelay(kCombTuningMs[k] + kChannelSpreadMs[c], rate);
        for (int s = 0; s < kNumAllpasses; ++s)
            net.allpasses[c][s].setDelay(kAllpassTuningMs[s] + kChannelSpreadMs[c], rate);
    }
}

void ReverbModel::setDefaults()
{
    // The defaults, as the setters would store them for the host values
    // 0.5, 1/3, 0, 0.5, 1, 0, 1, 1, 0.5, 0.5 and 0.5.
    roomSize = 0.84f;
    update();
    wet = 1.0f;
    update();
    dry = 0.0f;
    net.dry = dry;
    damp = 0.2f;
    update();
    width = 1.0f;
    update();
    mode = 0.0f;
    // The earlier update calls may still see a frozen mode from before; this one runs with every
    // input at its default and settles the result.
    update();
    method = 1.0f;
    net.aFormat = usesAFormat();
    scatter = 0.5f;
    net.junction.setCoefficient(0.5f);
    net.junction.setSize(kNumChannels);
    frontBack = leftRight = downUp = 0.5f;
    net.weighting.setAxisGains(WeightingAxis::FrontBack, 0.5f);
    net.weighting.setAxisGains(WeightingAxis::LeftRight, 0.5f);
    net.weighting.setAxisGains(WeightingAxis::DownUp, 0.5f);
}

void ReverbModel::update()
{
    // The two gains always total twice wet: width 1 gives wet to both, width 0 gives 2 * wet and
    // 0.
    net.wet1 = (2.0f - width) * wet;
    net.wet2 = wet * width;

    // Frozen, the combs neither lose nor take anything.
    const bool frozen = isFrozen();
    const float mappedDamp = followedRate > 0.0f ? rateMappedDamping(damp, followedRate) : damp;
    // When frozen, feedback 1, damp1 0 and damp2 1 make each comb write back what it read, and the
    // zero gain shuts out new input. The members keep their settings, so leaving the freeze
    // restores them.
    const float roomSize1 = frozen ? 1.0f : roomSize;
    const float damp1 = frozen ? 0.0f : mappedDamp;
    net.gain = frozen ? 0.0f : kFixedGain;

    for (auto& channel : net.combs) {
        for (CombFilter& comb : channel) {
            comb.feedback = roomSize1;
            comb.damp1 = damp1;
            comb.damp2 = 1.0f - damp1;
        }
    }
    ++net.coefficientUpdates;
}

void ReverbModel::mute()
{
    if (!isFrozen())
        net.clearLines();
}

void ReverbModel::clearNetwork()
{
    net.clear();
}

void ReverbModel::setMode(float value)
{
    mode = storedSetting(Setting::Mode, value);
    update();
}

void ReverbModel::setRoomSize(float value)
{
    roomSize = storedSetting(Setting::RoomSize, value);
    update();
}

void ReverbModel::setDamp(float value)
{
    damp = storedSetting(Setting::Damp, value);
    update();
}

void ReverbModel::setWidth(float value)
{
    width = storedSetting(Setting::Width, value);
    update();
}

void ReverbModel::setWet(float value)
{
    wet = storedSetting(Setting::Wet, value);
    update();
}

void ReverbModel::setDry(float value)
{
    dry = storedSetting(Setting::Dry, value);
    // update does not derive anything from dry, so the copy is made here.
    net.dry = dry;
}

void ReverbModel::setMethod(float value)
{
    method = storedSetting(Setting::Method, value);
    net.aFormat = usesAFormat();
}

void ReverbModel::setScatter(float value)
{
    scatter = storedSetting(Setting::Scatter, value);
    net.junction.setCoefficient(scatter);
    net.junction.setSize(kNumChannels);
}

void ReverbModel::setFrontBack(float value)
{
    frontBack = storedSetting(Setting::FrontBack, value);
    net.weighting.setAxisGains(WeightingAxis::FrontBack, value);
}

void ReverbModel::setLeftRight(float value)
{
    leftRight = storedSetting(Setting::LeftRight, value);
    net.weighting.setAxisGains(WeightingAxis::LeftRight, value);
}

void ReverbModel::setDownUp(float value)
{
    downUp = storedSetting(Setting::DownUp, value);
    net.weighting.setAxisGains(WeightingAxis::DownUp, value);
}

} // namespace halvorin
