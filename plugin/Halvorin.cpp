#include "Halvorin.h"

#include "ApplySetting.h"
#include "ParameterDisplay.h"
#include "PluginIdentity.h"
#include "TextCopy.h"

#include <algorithm>
#include <cmath>

namespace halvorin {
namespace {

constexpr VstInt32 kNumInputs = 4;
constexpr VstInt32 kNumOutputs = 4;
constexpr VstInt32 kNumPrograms = 1;
constexpr char kDefaultProgramName[] = "Default";

static_assert(sizeof(kEffectName) <= kVstMaxEffectNameLen);
static_assert(sizeof(kVendorString) <= kVstMaxVendorStrLen);
static_assert(sizeof(kProductString) <= kVstMaxProductStrLen);

} // namespace

Halvorin::Halvorin(audioMasterCallback hostCallback)
    : AudioEffectX(hostCallback, kNumPrograms, kNumParams)
{
    setNumInputs(kNumInputs);
    setNumOutputs(kNumOutputs);
    setUniqueID(kUniqueId);
    canProcessReplacing();
    copyText(programName, sizeof programName, kDefaultProgramName);
    // Tuned once, for the rate the base holds now (44100 Hz: no host request
    // can have arrived yet). Later rate changes never reach the model.
    model.init(sampleRate);
}

void Halvorin::applyPendingParameters() noexcept
{
    parameters.applyPending([this](VstInt32 index, float value) {
        applySetting(model, kParameters[index].setting, value);
    });
}

void Halvorin::suspend() noexcept
{
    applyPendingParameters(); // a freeze set just before keeps the tail
    model.mute();
}

void Halvorin::resume() noexcept
{
    applyPendingParameters();
    model.mute();
}

void Halvorin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    applyPendingParameters();
    model.processReplace(inputs, outputs, sampleFrames);
}

void Halvorin::process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    applyPendingParameters();
    model.processMix(inputs, outputs, sampleFrames);
}

void Halvorin::setParameter(VstInt32 index, float value) noexcept
{
    // The model's setters take any value; out of [0, 1] a room size would
    // push the comb feedback past 1 and the output would grow without bound.
    if (!isValidParameter(index) || std::isnan(value))
        return;
    parameters.publish(index, std::clamp(value, 0.0f, 1.0f));
}

float Halvorin::getParameter(VstInt32 index) noexcept
{
    if (!isValidParameter(index))
        return 0.0f;
    return parameterReadback(index, parameters.hostValue(index));
}

void Halvorin::setProgramName(char* name) noexcept
{
    // Reads no further than the name's NUL or kVstMaxProgNameLen characters.
    copyText(programName, sizeof programName, name);
}

void Halvorin::getProgramName(char* name) noexcept
{
    copyText(name, sizeof programName, programName);
}

void Halvorin::getParameterLabel(VstInt32 index, char* label) noexcept
{
    if (isValidParameter(index))
        copyText(label, kParameterTextCapacity, kParameters[index].label);
}

void Halvorin::getParameterDisplay(VstInt32 index, char* text) noexcept
{
    if (isValidParameter(index))
        formatParameterDisplay(index, parameters.hostValue(index), text);
}

void Halvorin::getParameterName(VstInt32 index, char* text) noexcept
{
    if (isValidParameter(index))
        copyText(text, kParameterTextCapacity, kParameters[index].name);
}

bool Halvorin::getEffectName(char* name) noexcept
{
    return copyText(name, kVstMaxEffectNameLen, kEffectName);
}

bool Halvorin::getVendorString(char* text) noexcept
{
    return copyText(text, kVstMaxVendorStrLen, kVendorString);
}

bool Halvorin::getProductString(char* text) noexcept
{
    return copyText(text, kVstMaxProductStrLen, kProductString);
}

} // namespace halvorin
