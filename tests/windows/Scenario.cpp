#include "Scenario.h"

#include "EffectCalls.h"
#include "SeededRandom.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kNumParams = 11;
constexpr VstInt32 kMode = 0;
constexpr int kMaxFrames = 4096;
constexpr int kBlocks = 420;

// Sizes around the engine's internal sub-blocks (128 and 256 frames) and the
// powers of two hosts like, plus counts that must leave everything as it is.
constexpr VstInt32 kBlockSizes[] = {0, -7, 1, 2, 3, 31, 64, 127, 128, 129, 255, 256, 257, 511, 512, 1000, 2048, 4096};

class ScenarioBuffers {
public:
    ScenarioBuffers()
    {
        for (int c = 0; c < kChannels; ++c) {
            in[c].assign(kMaxFrames, 0.0f);
            out[c].assign(kMaxFrames, 0.0f);
        }
    }

    float** inputs()
    {
        for (int c = 0; c < kChannels; ++c)
            inputPointers[c] = in[c].data();
        return inputPointers;
    }

    float** outputs(bool inPlace)
    {
        for (int c = 0; c < kChannels; ++c)
            outputPointers[c] = inPlace ? in[c].data() : out[c].data();
        return outputPointers;
    }

    std::vector<float> in[kChannels];
    std::vector<float> out[kChannels];

private:
    float* inputPointers[kChannels] = {};
    float* outputPointers[kChannels] = {};
};

void fill(std::vector<float>* channels, int frames, float value)
{
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < frames; ++i)
            channels[c][static_cast<std::size_t>(i)] = value;
}

void fillNoise(std::vector<float>* channels, int frames, float amplitude, SeededRandom& random)
{
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < frames; ++i)
            channels[c][static_cast<std::size_t>(i)] = amplitude * random.signedUnit();
}

void addImpulses(std::vector<float>* channels, int frames, SeededRandom& random)
{
    const std::uint32_t count = 1 + random.below(8);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t at = random.below(static_cast<std::uint32_t>(frames));
        const float amplitude = random.signedUnit();
        if (random.below(2) == 0) {
            channels[random.below(kChannels)][at] += amplitude;
        } else {
            for (int c = 0; c < kChannels; ++c)
                channels[c][at] += amplitude;
        }
    }
}

// The input of one block: silence, noise of any level down to the subnormal
// range, sparse impulses, or both.
void fillInput(std::vector<float>* in, int frames, SeededRandom& random, std::FILE* events)
{
    const std::uint32_t kind = random.below(10);
    if (kind < 2) {
        fill(in, frames, 0.0f);
        std::fprintf(events, " silence");
    } else if (kind < 5) {
        const float level = random.unit();
        fillNoise(in, frames, level * level * level, random);
        std::fprintf(events, " noise");
    } else if (kind < 8) {
        fill(in, frames, 0.0f);
        addImpulses(in, frames, random);
        std::fprintf(events, " impulses");
    } else if (kind < 9) {
        fillNoise(in, frames, 1e-36f, random);
        std::fprintf(events, " faint-noise");
    } else {
        fillNoise(in, frames, 0.5f, random);
        addImpulses(in, frames, random);
        std::fprintf(events, " noise+impulses");
    }
}

// A host value: mostly uniform in [0, 1), sometimes a value a host sends at
// the ends or around a switch point, rarely one outside the nominal range.
float hostValue(SeededRandom& random)
{
    const float special[] = {0.0f, 1.0f, 0.5f, 0.4999f, 0.5001f, 0.25f, 0.75f, -0.125f, 1.0625f};
    const std::uint32_t pick = random.below(20);
    if (pick < 14)
        return random.unit();
    if (pick < 19)
        return special[random.below(7)];
    return special[7 + random.below(2)];
}

void logParameter(AEffect* effect, VstInt32 index, float value, std::FILE* out)
{
    const float readback = effect->getParameter(effect, index);
    const TextReply display = queryText(effect, effGetParamDisplay, index);
    std::fprintf(out, "set %d %08x -> %08x \"%s\"\n", static_cast<int>(index), bitsOf(value), bitsOf(readback),
                 display.text.c_str());
}

void setParameter(AEffect* effect, VstInt32 index, float value, std::FILE* events)
{
    effect->setParameter(effect, index, value);
    logParameter(effect, index, value, events);
}

std::string displayAt(AEffect* effect, VstInt32 index, float value)
{
    effect->setParameter(effect, index, value);
    return queryText(effect, effGetParamDisplay, index).text;
}

// Where a display changes its text, it does so between two adjacent floats;
// there a last-bit difference in the arithmetic or in the maths library
// behind the text (the logarithm of the level displays) moves the edge. Finds
// the edge between two host values in [0, 1] by halving the bit patterns
// (ordered like the values for non-negative floats) and logs both sides.
void logDisplayEdge(AEffect* effect, VstInt32 index, float lower, float upper, std::FILE* out)
{
    std::uint32_t below = bitsOf(lower);
    std::uint32_t above = bitsOf(upper);
    const std::string lowerText = displayAt(effect, index, lower);
    if (displayAt(effect, index, upper) == lowerText)
        return;
    while (above - below > 1) {
        const std::uint32_t middle = below + (above - below) / 2;
        if (displayAt(effect, index, std::bit_cast<float>(middle)) == lowerText)
            below = middle;
        else
            above = middle;
    }
    std::fprintf(out, "edge %d %08x \"%s\" %08x \"%s\"\n", static_cast<int>(index), below,
                 displayAt(effect, index, std::bit_cast<float>(below)).c_str(), above,
                 displayAt(effect, index, std::bit_cast<float>(above)).c_str());
}

// What happens between two blocks.
void betweenBlocks(AEffect* effect, SeededRandom& random, std::FILE* events)
{
    const std::uint32_t event = random.below(100);
    if (event < 25) {
        const std::uint32_t changes = 1 + random.below(3);
        for (std::uint32_t k = 0; k < changes; ++k)
            setParameter(effect, static_cast<VstInt32>(random.below(kNumParams)), hostValue(random), events);
    } else if (event < 33) {
        // Freeze or release; freezing is more interesting with a tail to hold.
        const float value = random.below(2) == 0 ? 0.5f + 0.5f * random.unit() : 0.4999f * random.unit();
        setParameter(effect, kMode, value, events);
    } else if (event < 38) {
        dispatch(effect, effMainsChanged, 0, 0);
        dispatch(effect, effMainsChanged, 0, 1);
        std::fprintf(events, "suspend resume\n");
    } else if (event < 40) {
        // Requests that the model ignores: the tuning stays that of 44.1 kHz.
        dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effect, effSetBlockSize, 0, 2048);
        std::fprintf(events, "sample rate 48000, block size 2048\n");
    }
}

VstInt32 blockSize(SeededRandom& random)
{
    if (random.below(3) == 0)
        return static_cast<VstInt32>(1 + random.below(kMaxFrames));
    return kBlockSizes[random.below(sizeof kBlockSizes / sizeof kBlockSizes[0])];
}

void writeChannels(std::vector<float>* channels, int frames, std::FILE* render)
{
    for (int c = 0; c < kChannels; ++c)
        std::fwrite(channels[c].data(), sizeof(float), static_cast<std::size_t>(frames), render);
}

} // namespace

long renderScenario(AEffect* effect, std::FILE* render, std::FILE* events)
{
    SeededRandom random(0x48565254u);
    ScenarioBuffers buffers;
    long processed = 0;

    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effect, effSetBlockSize, 0, kMaxFrames);
    dispatch(effect, effMainsChanged, 0, 1);

    for (int block = 0; block < kBlocks; ++block) {
        betweenBlocks(effect, random, events);

        const VstInt32 frames = blockSize(random);
        const int filled = frames > 0 ? frames : 4; // a count of 0 or less must leave these alone
        const bool accumulating = random.below(5) < 2;
        const bool inPlace = random.below(4) == 0;

        std::fprintf(events, "block %d: %d frames, %s%s,", block, static_cast<int>(frames),
                     accumulating ? "process" : "processReplacing", inPlace ? " in place" : "");
        fillInput(buffers.in, filled, random, events);
        // A non-finite sample now and then: the reverb must recover the same way on both.
        if (block == 150 || block == 300) {
            buffers.in[2][static_cast<std::size_t>(filled / 2)] =
                block == 150 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            std::fprintf(events, " non-finite");
        }
        std::fprintf(events, "\n");
        if (accumulating && !inPlace)
            fillNoise(buffers.out, filled, 0.5f, random);
        else if (!inPlace)
            fill(buffers.out, filled, 7.0f); // replaced entirely

        float** inputs = buffers.inputs();
        float** outputs = buffers.outputs(inPlace);
        if (accumulating)
            effect->process(effect, inputs, outputs, frames);
        else
            effect->processReplacing(effect, inputs, outputs, frames);

        writeChannels(buffers.in, filled, render);
        if (!inPlace)
            writeChannels(buffers.out, filled, render);
        if (frames > 0)
            processed += frames;
    }
    return processed;
}

void recordParameterTexts(AEffect* effect, std::FILE* texts)
{
    constexpr int kGridSteps = 500;
    for (VstInt32 index = 0; index < kNumParams; ++index) {
        std::fprintf(texts, "parameter %d\n", static_cast<int>(index));
        for (int step = 0; step <= kGridSteps; ++step)
            setParameter(effect, index, static_cast<float>(step) / static_cast<float>(kGridSteps), texts);
        for (int step = 0; step < kGridSteps; ++step) {
            const float lower = static_cast<float>(step) / static_cast<float>(kGridSteps);
            const float upper = static_cast<float>(step + 1) / static_cast<float>(kGridSteps);
            logDisplayEdge(effect, index, lower, upper, texts);
        }
    }
}
