/*
 * Loads the plug-in library and drives it through its C entry as a host does, and makes and
 * compares the audio blocks that the tests feed it. PluginInstance gets the entry from
 * pluginEntry, calls it with hostCallback and owns the returned effect until close() or its
 * destructor ends it. AudioBlock keeps samples together with the channel pointers that the process
 * calls take, so the pointers have to follow whenever the storage changes. Noise depends only on
 * length and seed, which lets sameBits compare two renderings exactly.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace halvorin::test {

// The effect argument is not used, so the entry can ask for the version before an effect exists.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr absentHostCallback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// RTLD_NOW makes an unresolved symbol fail here, at loading, and not in the middle of a test. A
// library or symbol that is not found throws, so callers never receive a null entry.
VstPluginMainProc pluginEntry(const char* symbol)
{
    // Loaded once and kept for the life of the test process, as a host would.
    static void* const library = dlopen(HALVORIN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    void* entry = dlsym(library, symbol);
    if (entry == nullptr)
        throw std::runtime_error(std::string("no symbol ") + symbol);
    return reinterpret_cast<VstPluginMainProc>(entry);
}

PluginInstance::PluginInstance()
    : record(pluginEntry()(hostCallback))
{
    if (record == nullptr || record->magic != kEffectMagic)
        throw std::runtime_error("the plug-in did not hand over an effect");
}

PluginInstance::~PluginInstance()
{
    close();
}

// Valid only until close(), which clears the record this call goes through.
VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

// ADD_FAILURE marks the test as failed without stopping it, so the text is returned even then.
std::string PluginInstance::text(VstInt32 opcode, VstInt32 index)
{
    const TextReply reply = queryText(record, opcode, index);
    if (!reply.terminated)
        ADD_FAILURE() << "request " << opcode << " wrote no NUL";
    else if (!reply.restUntouched)
        ADD_FAILURE() << "request " << opcode << " wrote bytes after its NUL";
    return reply.text;
}

VstIntPtr PluginInstance::close()
{
    if (record == nullptr)
        return 0;
    const VstIntPtr result = dispatch(effClose);
    // effClose releases the effect, so the pointer is dropped; a second close() then returns 0
    // without a request.
    record = nullptr;
    return result;
}

AudioBlock::AudioBlock(std::int32_t frameCount, float fill)
    : frames(frameCount)
{
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // At least one sample, so that a zero-length block still has valid pointers.
        channels[c].assign(static_cast<std::size_t>(frameCount > 0 ? frameCount : 1), fill);
        pointers[c] = channels[c].data();
    }
}

// Copied pointers would still refer to the other block's samples, so they are taken anew from this
// block's own vectors.
AudioBlock::AudioBlock(const AudioBlock& other)
    : frames(other.frames), channels(other.channels)
{
    for (std::size_t c = 0; c < channels.size(); ++c)
        pointers[c] = channels[c].data();
}

AudioBlock& AudioBlock::operator=(const AudioBlock& other)
{
    frames = other.frames;
    channels = other.channels;
    for (std::size_t c = 0; c < channels.size(); ++c)
        pointers[c] = channels[c].data();
    return *this;
}

AudioBlock noiseBlock(std::int32_t frames, std::uint32_t seed)
{
    AudioBlock block(frames);
    // Unsigned arithmetic wraps, so any seed is valid. The top 24 bits of the state fit a float
    // exactly and are scaled to -0.5 up to, but not including, 0.5: seed 0 starts from state 1,
    // and its first sample is about -0.2635. The state runs on from channel to channel, so the
    // channels differ.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (auto& channel : block.channels) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = static_cast<float>(state >> 8) * 0x1p-24f - 0.5f;
        }
    }
    return block;
}

// The leading frames equal those of noiseBlock with the same length and seed. noiseFrames must not
// be negative, and a value past the end leaves the noise whole.
AudioBlock burstThenSilence(std::int32_t noiseFrames, std::int32_t frames, std::uint32_t seed)
{
    AudioBlock block = noiseBlock(frames, seed);
    for (auto& channel : block.channels)
        for (std::size_t i = static_cast<std::size_t>(noiseFrames); i < channel.size(); ++i)
            channel[i] = 0.0f;
    return block;
}

bool sameBits(const AudioBlock& a, const AudioBlock& b, std::string* difference)
{
    // The lengths are compared first because the loop below indexes both blocks by a's frame
    // count.
    if (a.frames != b.frames) {
        if (difference)
            *difference = "different lengths";
        return false;
    }
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        for (std::int32_t i = 0; i < a.frames; ++i) {
            const auto frame = static_cast<std::size_t>(i);
            // By bits, 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
            if (bitsOf(a.channels[c][frame]) != bitsOf(b.channels[c][frame])) {
                // std::to_string prints six decimals, so a difference in the last bits can show
                // two equal numbers.
                if (difference)
                    *difference = "channel " + std::to_string(c) + " frame " + std::to_string(i) + ": " +
                                  std::to_string(a.channels[c][frame]) + " vs " +
                                  std::to_string(b.channels[c][frame]);
                return false;
            }
        }
    }
    return true;
}

// Compares by value, so -0.0 counts as zero and a NaN does not. A range longer than the block ends
// with the block.
bool allZero(const AudioBlock& block, std::int32_t firstFrames)
{
    for (const auto& channel : block.channels)
        for (std::int32_t i = 0; i < firstFrames && i < block.frames; ++i)
            if (channel[static_cast<std::size_t>(i)] != 0.0f)
                return false;
    return true;
}

} // namespace halvorin::test
