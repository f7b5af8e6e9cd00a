#include "HalvorinLv2.h"

#include "ApplySetting.h"
#include "PortConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace halvorin::lv2 {
namespace {

// Out of [0, 1] a room size would push the comb feedback past 1 and the output
// would grow without bound; the VST2 effect clamps its host values the same.
float clampedSetting(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

} // namespace

HalvorinLv2::HalvorinLv2(double hostRate)
{
    // Tuned for 44100 Hz, as the VST2 effect is, until the tuning port says
    // otherwise: the same delay lengths, the same sound.
    model.initForHostRate(static_cast<float>(hostRate));
    // The defaults convert to the host values the model starts from, so an
    // untouched control calls no setter.
    for (std::uint32_t i = 0; i < kNumControlPorts; ++i) {
        portValues[i] = kControlPorts[i].defaultValue;
        applied[i] = clampedSetting(settingValue(kControlPorts[i], portValues[i]));
    }
}

void HalvorinLv2::connectPort(std::uint32_t port, void* data) noexcept
{
    if (port < kFirstOutputPort)
        inputs[port - kFirstInputPort] = static_cast<const float*>(data);
    else if (port < kFirstControlPort)
        outputs[port - kFirstOutputPort] = static_cast<float*>(data);
    else if (port < kTuningPort)
        controls[port - kFirstControlPort] = static_cast<const float*>(data);
    else if (port == kTuningPort)
        tuningControl = static_cast<const float*>(data);
}

void HalvorinLv2::activate() noexcept
{
    applyChangedControls(); // a freeze set just before keeps the tail
    model.mute();
}

void HalvorinLv2::deactivate() noexcept
{
    applyChangedControls();
    model.mute();
}

void HalvorinLv2::applyChangedControls() noexcept
{
    if (tuningControl != nullptr) {
        // An enumeration: hosts send 0 or 1; anything from 0.5 up follows.
        const Tuning wanted = *tuningControl >= 0.5f ? Tuning::FollowHostRate : Tuning::Fixed44100;
        if (wanted != tuning) {
            tuning = wanted;
            model.setTuning(tuning);
        }
    }
    for (std::uint32_t i = 0; i < kNumControlPorts; ++i) {
        if (controls[i] == nullptr)
            continue;
        // Most runs change no control; the level ports' conversion takes a
        // power, so the port's own value is compared first.
        const float portValue = *controls[i];
        if (sameBits(portValue, portValues[i]))
            continue;
        portValues[i] = portValue;
        const float value = settingValue(kControlPorts[i], portValue);
        if (std::isnan(value))
            continue; // as the VST2 effect ignores a NaN host value
        const float setting = clampedSetting(value);
        if (sameBits(setting, applied[i]))
            continue;
        applied[i] = setting;
        applySetting(model, kControlPorts[i].setting, setting);
    }
}

void HalvorinLv2::run(std::uint32_t frames) noexcept
{
    applyChangedControls();
    for (const float* input : inputs)
        if (input == nullptr)
            return;
    for (float* output : outputs)
        if (output == nullptr)
            return;

    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(kChunkFrames, frames - done);
        float* chunkInputs[kNumAudioChannels];
        float* chunkOutputs[kNumAudioChannels];
        for (std::uint32_t c = 0; c < kNumAudioChannels; ++c) {
            std::memcpy(inputCopy[c], inputs[c] + done, n * sizeof(float));
            chunkInputs[c] = inputCopy[c];
            chunkOutputs[c] = outputs[c] + done;
        }
        model.processReplace(chunkInputs, chunkOutputs, static_cast<std::int32_t>(n));
        done += n;
    }
}

} // namespace halvorin::lv2
