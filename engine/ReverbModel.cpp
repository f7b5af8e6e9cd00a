#include "ReverbModel.h"

#include "kernels/GuardedBlock.h"
#include "kernels/KernelScratch.h"

namespace halvorin {

ReverbModel::ReverbModel() = default;
ReverbModel::~ReverbModel() = default;

void ReverbModel::processReplace(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Replace, *this, inputs, outputs, frames);
}

void ReverbModel::processMix(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Mix, *this, inputs, outputs, frames);
}

void ReverbModel::init(float sampleRate)
{
    const std::uint32_t combCapacity = delaySamples(kMaxCombDelayMs, sampleRate);
    const std::uint32_t allpassCapacity = delaySamples(kMaxAllpassDelayMs, sampleRate);

    for (int c = 0; c < kNumChannels; ++c) {
        for (int k = 0; k < kNumCombs; ++k) {
            combs[c][k].setBuffer(sampleRate, combCapacity);
            combs[c][k].setDelay(kCombTuningMs[k] + kChannelSpreadMs[c], sampleRate);
        }
        for (int s = 0; s < kNumAllpasses; ++s) {
            allpasses[c][s].setBuffer(sampleRate, allpassCapacity);
            allpasses[c][s].setDelay(kAllpassTuningMs[s] + kChannelSpreadMs[c], sampleRate);
            allpasses[c][s].feedback = kAllpassFeedback;
        }
    }

    // The defaults, as the setters would store them for the host values
    // 0.5, 1/3, 0, 0.5, 1, 0, 1, 1, 0.5, 0.5 and 0.5.
    roomSize = 0.84f;
    update();
    wet = 1.0f;
    update();
    dry = 0.0f;
    damp = 0.2f;
    update();
    width = 1.0f;
    update();
    mode = 0.0f;
    update();
    method = 1.0f;
    scatter = 0.5f;
    junction.setCoefficient(0.5f);
    junction.setSize(kNumChannels);
    frontBack = leftRight = downUp = 0.5f;
    weighting.setAxisGains(WeightingAxis::FrontBack, 0.5f);
    weighting.setAxisGains(WeightingAxis::LeftRight, 0.5f);
    weighting.setAxisGains(WeightingAxis::DownUp, 0.5f);
    mute();
    prepareFastKernel(*this);
}

void ReverbModel::update()
{
    wet1 = (2.0f - width) * wet;
    wet2 = wet * width;

    if (isFrozen()) {
        roomSize1 = 1.0f;
        damp1 = 0.0f;
        gain = 0.0f;
    } else {
        roomSize1 = roomSize;
        damp1 = damp;
        gain = kFixedGain;
    }

    for (auto& channel : combs) {
        for (CombFilter& comb : channel) {
            comb.feedback = roomSize1;
            comb.damp1 = damp1;
            comb.damp2 = 1.0f - damp1;
        }
    }
    ++coefficientUpdates;
}

void ReverbModel::mute()
{
    if (isFrozen())
        return;
    for (auto& channel : combs)
        for (CombFilter& comb : channel)
            comb.clear();
    for (auto& channel : allpasses)
        for (AllpassFilter& allpass : channel)
            allpass.clear();
}

void ReverbModel::clearNetwork()
{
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
}

void ReverbModel::setMethod(float value)
{
    method = storedSetting(Setting::Method, value);
}

void ReverbModel::setScatter(float value)
{
    scatter = storedSetting(Setting::Scatter, value);
    junction.setCoefficient(storedSetting(Setting::Scatter, value));
    junction.setSize(kNumChannels);
}

void ReverbModel::setFrontBack(float value)
{
    frontBack = storedSetting(Setting::FrontBack, value);
    weighting.setAxisGains(WeightingAxis::FrontBack, value);
}

void ReverbModel::setLeftRight(float value)
{
    leftRight = storedSetting(Setting::LeftRight, value);
    weighting.setAxisGains(WeightingAxis::LeftRight, value);
}

void ReverbModel::setDownUp(float value)
{
    downUp = storedSetting(Setting::DownUp, value);
    weighting.setAxisGains(WeightingAxis::DownUp, value);
}

} // namespace halvorin
