/*
 * Plays a session against the plug-in, one record at a time, and aborts when an answer or a buffer
 * breaks a rule. While a record is open, run takes a byte to pick a step, and the step draws its
 * own arguments from the same input, so the order of reads decides what a given input means. The
 * effect pointer is null between openEffect and closeEffect pairs, and run opens a new record
 * before any other step. inputsSane builds up over the blocks of one record and decides whether
 * its output must be finite. Buffers are sized or guarded so that stray writes show.
 */
#include "HostileHost.h"

#include "Halvorin.h"
#include "ParameterTable.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace {

constexpr std::size_t kChannels = 4;
constexpr VstInt32 kMaxFrames = 2048; // eight guard chunks of the engine
// Bounds the work one input can ask for. Refused openings count too, so an input full of them also
// ends.
constexpr int kMaxEffectsPerInput = 8;
constexpr std::size_t kGuardBytes = 32;
// Must not be zero: GuardedText tells an untouched byte from a terminating NUL by this value.
constexpr unsigned char kUnwritten = 0xA5;
// The limit itself is outside: allSane wants magnitudes strictly below it, so 10.0f spoils a block
// and 9.999999f does not.
constexpr float kSaneLimit = 10.0f;

// abort runs no destructors, so a failed check does not go on to send effClose from ~HostileHost.
[[noreturn]] void fail(const char* what, long detail = 0)
{
    std::fprintf(stderr, "plug-in check failed: %s (%ld)\n", what, detail);
    std::abort();
}

// What the host answers to audioMasterVersion for the next effect.
VstIntPtr versionAnswer = 2400;

// Reads versionAnswer at the time of the call, so openEffect has to set it before it calls
// VSTPluginMain. Other opcodes get 0.
extern "C" VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

// Values on both sides of the edges that matter: not finite, finite but too large to count as
// sane, just inside the limit, and so small that they are denormal. fillSamples plants them in
// audio and chooseParameterValue sends them as parameters.
constexpr std::array<float, 18> kSpecialSamples = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::bit_cast<float>(0x7f800001u), // signalling NaN
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    3e38f,
    1e30f,
    kSaneLimit,
    -kSaneLimit,
    9.999999f,
    -9.999999f,
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    1e-40f,
    -0.0f,
};

// A xorshift step. A nonzero state never becomes zero, while zero would stay zero for good, which
// is why callers set the lowest bit of the seed.
std::uint32_t nextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Fills `count` samples of one channel in one of several ways the input
// chooses: silence, sane audio, arbitrary bit patterns, or sane audio with
// special values at chosen places.
void fillSamples(FuzzInput& input, float* samples, std::size_t count)
{
    // The seed is read in every case, even where it goes unused, so the byte that picks the way is
    // always the fifth one taken here.
    std::uint32_t state = input.u32() | 1u;
    switch (input.byte() % 6) {
    case 0:
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = 0.0f;
        break;
    case 1:
        // The remainder runs from 0 to 19998, so samples lie between -9.999 and 9.999 and stay
        // inside kSaneLimit.
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(static_cast<int>(nextRandom(state) % 19999u) - 9999) * 0.001f;
        break;
    case 2: {
        // A short pattern of the input's own values, under 10 in magnitude.
        float pattern[16];
        const std::size_t length = 1 + input.byte() % 16;
        // The extreme -32768 gives about -9.9994, still below the limit of 10, so this way never
        // spoils inputsSane.
        for (std::size_t k = 0; k < length; ++k)
            pattern[k] = static_cast<float>(static_cast<std::int16_t>(input.u16())) / 3277.0f;
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = pattern[i % length];
        break;
    }
    case 3:
        // Any 32 bits may come up, NaNs, infinities and denormals included, so such a block
        // usually ends the finite-output check for this effect.
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = std::bit_cast<float>(nextRandom(state));
        break;
    case 4: {
        // Unlike the generated noise, the input controls each of these bit patterns directly, and
        // a short pattern repeats over the whole block.
        std::uint32_t pattern[16];
        const std::size_t length = 1 + input.byte() % 16;
        for (std::size_t k = 0; k < length; ++k)
            pattern[k] = input.u32();
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = std::bit_cast<float>(pattern[i % length]);
        break;
    }
    default: {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(static_cast<int>(nextRandom(state) % 19999u) - 9999) * 0.001f;
        const int specials = input.byte() % 8;
        // Up to seven values are planted, and two may land on the same sample. The test of count
        // keeps the remainder below from dividing by zero.
        for (int k = 0; k < specials && count > 0; ++k) {
            const std::size_t at = input.u16() % count;
            samples[at] = kSpecialSamples[input.byte() % kSpecialSamples.size()];
        }
        break;
    }
    }
}

// An empty range is sane, so a block of no frames leaves inputsSane as it was.
bool allSane(const float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!(std::fabs(samples[i]) < kSaneLimit)) // false for NaN too
            return false;
    return true;
}

// Four channel buffers of exactly the block's length, so that the address
// sanitizer sees any access past the frame count.
struct ChannelBuffers {
    // Copying this struct copies the samples, but the copied pointers still lead to the buffers of
    // the original. Use a copy only through its storage, as processBlock does for its
    // before-images.
    explicit ChannelBuffers(std::size_t frames)
    {
        for (std::size_t c = 0; c < kChannels; ++c) {
            storage[c].assign(frames, 0.0f);
            pointers[c] = storage[c].data();
        }
    }

    std::array<std::vector<float>, kChannels> storage;
    std::array<float*, kChannels> pointers{};
};

// Compares bits because a NaN is unequal to itself and -0.0f equals 0.0f; a float comparison would
// report untouched NaNs and miss a changed sign of zero. Both vectors must have the same length,
// since only the first one's is used.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return false;
    return true;
}

// A host text buffer of the plug-in's named bound, followed by guard bytes
// that nothing may write.
class GuardedText {
public:
    explicit GuardedText(std::size_t bound) : bound(bound), bytes(bound + kGuardBytes, kUnwritten) {}

    char* data() { return reinterpret_cast<char*>(bytes.data()); }

    // A request may leave the text alone: a buffer still wholly unwritten passes, as it does when
    // the plug-in was given a null pointer. Once any byte inside the bound has changed, a NUL must
    // stand somewhere inside it.
    void check(VstInt32 opcode) const
    {
        for (std::size_t i = bound; i < bytes.size(); ++i)
            if (bytes[i] != kUnwritten)
                fail("text written past the plug-in's bound, opcode", opcode);
        bool written = false;
        bool terminated = false;
        for (std::size_t i = 0; i < bound; ++i) {
            written = written || bytes[i] != kUnwritten;
            terminated = terminated || bytes[i] == '\0';
        }
        if (written && !terminated)
            fail("text left without a NUL inside the bound, opcode", opcode);
    }

private:
    std::size_t bound;
    std::vector<unsigned char> bytes;
};

// The bound the plug-in names for each text it writes; 0 for requests that
// write no text.
std::size_t textBound(VstInt32 opcode)
{
    switch (opcode) {
    case effGetProgramName: return halvorin::kProgramNameCapacity;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: return halvorin::kParameterTextCapacity;
    case effGetEffectName: return kVstMaxEffectNameLen;
    case effGetVendorString: return kVstMaxVendorStrLen;
    case effGetProductString: return kVstMaxProductStrLen;
    default: return 0;
    }
}

} // namespace

// The input can run out with a record still open. The null test covers sessions that ended with a
// close or with a refused opening, so no record is closed twice.
HostileHost::~HostileHost()
{
    if (effect != nullptr)
        closeEffect(0, 0, 0.0f);
}

void HostileHost::run()
{
    // Every turn takes at least one byte, so the loop ends. A step that runs out of bytes halfway
    // is still completed, on zeros.
    while (!input.empty()) {
        if (effect == nullptr) {
            if (effectsOpened == kMaxEffectsPerInput)
                return;
            openEffect();
            continue;
        }
        // Doubled labels give arbitrary dispatches and both float block forms twice the share of
        // the other steps.
        switch (input.byte() % 12) {
        case 0:
        case 1: dispatchAnything(); break;
        case 2: queryText(); break;
        case 3: setParameter(); break;
        case 4: getParameter(); break;
        case 5: mainsChanged(); break;
        case 6:
        case 7: processBlock(false); break;
        case 8:
        case 9: processBlock(true); break;
        case 10: processDoubleBlock(); break;
        default: closeEffect(chooseIndex(), input.i64(), input.floatBits()); break;
        }
    }
}

void HostileHost::openEffect()
{
    ++effectsOpened;
    const std::uint8_t choice = input.byte();
    // For example, 32 answers version 0, 17 answers any 64-bit number and 5 answers 2400, the
    // ordinary case.
    versionAnswer = choice % 16 == 0 ? 0 : (choice % 16 == 1 ? input.i64() : 2400);
    effect = VSTPluginMain(hostCallback);
    // Tests the answer and not the choice, because the arbitrary number can be zero as well. A
    // refusal leaves the effect null, and run tries again until the count is used up.
    if (versionAnswer == 0) {
        if (effect != nullptr)
            fail("an effect was created for a host that answered version 0");
        return;
    }
    if (effect == nullptr)
        fail("no effect for a host that answered version", static_cast<long>(versionAnswer));
    if (effect->magic != kEffectMagic || effect->numInputs != VstInt32{kChannels} || effect->numOutputs != VstInt32{kChannels})
        fail("the record is not a four-in, four-out effect");
    // A new record has been given nothing yet, so what spoiled the previous one does not count
    // against it.
    inputsSane = true;
}

void HostileHost::closeEffect(VstInt32 index, VstIntPtr value, float opt)
{
    // The record is gone once this returns, so the pointer is cleared before anything else
    // happens. Each effClose has to come through here, including the one dispatchAnything may
    // draw.
    const VstIntPtr result = effect->dispatcher(effect, effClose, index, value, nullptr, opt);
    effect = nullptr;
    if (result != 1)
        fail("effClose answered", static_cast<long>(result));
}

VstInt32 HostileHost::chooseIndex()
{
    switch (input.byte() % 4) {
    // Gives -2 to 13. The next two cases stay within three of the smallest and the largest
    // integer, where index arithmetic in the plug-in would overflow.
    case 0: return static_cast<VstInt32>(input.byte() % 16) - 2; // around the valid range
    case 1: return std::numeric_limits<VstInt32>::min() + (input.byte() % 4);
    case 2: return std::numeric_limits<VstInt32>::max() - (input.byte() % 4);
    default: return input.i32();
    }
}

// Never returns more than kMaxFrames, which bounds the buffers callers allocate, but may return
// zero or any negative number.
VstInt32 HostileHost::chooseFrames()
{
    switch (input.byte() % 4) {
    case 0: return input.byte();
    case 1: return static_cast<VstInt32>(input.u16() % (kMaxFrames + 1));
    case 2: {
        constexpr VstInt32 kEdges[] = {0, -1, 1, 255, 256, 257, kMaxFrames,
                                       std::numeric_limits<VstInt32>::min()};
        return kEdges[input.byte() % 8];
    }
    default: {
        const VstInt32 frames = input.i32(); // negative ones stay negative
        // For example, 2049 becomes 0 and 5000 becomes 902.
        return frames > kMaxFrames ? frames % (kMaxFrames + 1) : frames;
    }
    }
}

float HostileHost::chooseParameterValue()
{
    switch (input.byte() % 3) {
    case 0: return static_cast<float>(input.u16()) / 65535.0f;
    case 1: return kSpecialSamples[input.byte() % kSpecialSamples.size()];
    default: return input.floatBits();
    }
}

void HostileHost::dispatchAnything()
{
    const VstInt32 opcode = input.byte() % 128;
    const VstInt32 index = chooseIndex();
    // These arguments are drawn before the opcode is looked at, so they take their bytes even
    // where a case below replaces the value.
    VstIntPtr value = input.flag() ? input.i64() : static_cast<VstIntPtr>(input.byte());
    const float opt = input.flag() ? input.floatBits() : chooseParameterValue();
    const bool nullPointer = input.byte() % 8 == 0;

    switch (opcode) {
    case effClose:
        closeEffect(index, value, opt);
        return;
    case effSetProgramName:
    case effCanDo: {
        // A NUL-terminated string of the input's bytes, up to 300 long.
        std::vector<char> text(input.u16() % 301 + 1, '\0');
        input.bytes(text.data(), text.size() - 1);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : text.data(), opt);
        return;
    }
    case effGetSpeakerArrangement: {
        // Both arguments are addresses of the host's arrangement pointers.
        static int unchanged;
        // The address of a static serves as a non-null mark that is never read through. The
        // plug-in must set to null each pointer whose address it was given, even when the other
        // address is missing.
        void* inputArrangement = &unchanged;
        void* outputArrangement = &unchanged;
        const bool nullValue = input.flag();
        value = nullValue ? 0 : reinterpret_cast<VstIntPtr>(&inputArrangement);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : &outputArrangement, opt);
        if ((!nullValue && inputArrangement != nullptr) || (!nullPointer && outputArrangement != nullptr))
            fail("effGetSpeakerArrangement left an arrangement pointer set");
        return;
    }
    case effSetSpeakerArrangement:
    case effSetChunk: {
        // Host data the plug-in may read: an arrangement or a chunk.
        std::vector<unsigned char> data(512, 0);
        input.bytes(data.data(), data.size());
        // A drawn number would be wrong here: for a chunk the value is the byte count of the data,
        // and for an arrangement it is itself an address, so it must be real or zero.
        if (opcode == effSetChunk)
            value = static_cast<VstIntPtr>(data.size());
        else
            value = input.flag() ? reinterpret_cast<VstIntPtr>(data.data()) : 0;
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : data.data(), opt);
        return;
    }
    default:
        break;
    }

    if (const std::size_t bound = textBound(opcode); bound != 0) {
        // With a null pointer the plug-in never sees this buffer, and the check then passes
        // because nothing was written.
        GuardedText text(bound);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : text.data(), opt);
        text.check(opcode);
        return;
    }

    // Any other request, defined or not, with a buffer the plug-in may read:
    // filled from the input and NUL-terminated. These requests write nothing.
    std::vector<unsigned char> buffer(512, 0);
    // One byte fewer than the buffer holds, so the last stays zero and the contents are terminated
    // whatever the input gives.
    input.bytes(buffer.data(), buffer.size() - 1);
    const std::vector<unsigned char> before = buffer;
    const VstIntPtr result =
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : buffer.data(), opt);
    (void)result;
    if (buffer != before)
        fail("a request that writes nothing wrote into the host's buffer, opcode", opcode);
}

// Unlike dispatchAnything, this asks for texts with a real buffer each time, so the bound is
// tested more often. The index may still be far out of range.
void HostileHost::queryText()
{
    constexpr VstInt32 kTextOpcodes[] = {effGetProgramName, effGetParamLabel,  effGetParamDisplay,
                                         effGetParamName,   effGetEffectName,  effGetVendorString,
                                         effGetProductString};
    const VstInt32 opcode = kTextOpcodes[input.byte() % 7];
    GuardedText text(textBound(opcode));
    effect->dispatcher(effect, opcode, chooseIndex(), 0, text.data(), 0.0f);
    text.check(opcode);
}

void HostileHost::setParameter()
{
    // Drawn in its own statement, so its bytes are taken before those of the value; the order of
    // evaluating function arguments is not fixed.
    const VstInt32 index = chooseIndex();
    effect->setParameter(effect, index, chooseParameterValue());
}

void HostileHost::getParameter()
{
    const float value = effect->getParameter(effect, chooseIndex());
    (void)value;
}

void HostileHost::mainsChanged()
{
    // About half the calls suspend, a quarter resume with 1, and the rest send any number. Nothing
    // keeps suspends and resumes paired.
    const VstIntPtr value = input.flag() ? 0 : (input.flag() ? 1 : input.i64());
    effect->dispatcher(effect, effMainsChanged, 0, value, nullptr, 0.0f);
}

void HostileHost::processBlock(bool accumulating)
{
    const VstInt32 frames = chooseFrames();
    // With no frames the buffers still hold one sample, so there is something to compare after the
    // call. That sample is not part of the input, hence used is 0.
    const std::size_t length = frames > 0 ? static_cast<std::size_t>(frames) : 1;
    const std::size_t used = frames > 0 ? length : 0;
    const bool inPlace = input.flag();

    ChannelBuffers inputs(length);
    ChannelBuffers separateOutputs(length);
    for (auto& channel : inputs.storage)
        fillSamples(input, channel.data(), length);
    if (!inPlace)
        for (auto& channel : separateOutputs.storage)
            fillSamples(input, channel.data(), length);
    ChannelBuffers& outputs = inPlace ? inputs : separateOutputs;

    // What the effect is given: the inputs, and in the accumulating form what
    // it adds to (the inputs themselves when in place).
    for (auto& channel : inputs.storage)
        inputsSane = inputsSane && allSane(channel.data(), used);
    // What a replacing call finds in its outputs is left out on purpose: it must not reach the
    // result, so a NaN left there still fails the finite check below.
    if (accumulating && !inPlace)
        for (auto& channel : separateOutputs.storage)
            inputsSane = inputsSane && allSane(channel.data(), used);

    // Taken after all filling and just before the call, so any difference is the plug-in's doing.
    const ChannelBuffers inputsBefore = inputs;
    const ChannelBuffers outputsBefore = separateOutputs;
    const auto entry = accumulating ? effect->process : effect->processReplacing;
    entry(effect, inputs.pointers.data(), outputs.pointers.data(), frames);

    if (frames <= 0) {
        for (std::size_t c = 0; c < kChannels; ++c)
            if (!sameBits(inputs.storage[c], inputsBefore.storage[c]) ||
                !sameBits(separateOutputs.storage[c], outputsBefore.storage[c]))
                fail("a block of no frames changed a buffer, frames", frames);
        return;
    }
    // Once spoiled, the check stays off until the next effect, since an effect with memory may
    // carry a bad value into later blocks.
    if (!inputsSane)
        return;
    for (std::size_t c = 0; c < kChannels; ++c)
        for (std::size_t i = 0; i < used; ++i)
            if (!std::isfinite(outputs.storage[c][i]))
                fail("non-finite output although every input so far was sane, frame",
                     static_cast<long>(i));
}

// Holds the double entry, where there is one, to leaving its outputs alone. The inputs are
// arbitrary bits, so copying or processing them would show.
void HostileHost::processDoubleBlock()
{
    if (effect->processDoubleReplacing == nullptr)
        return;
    const VstInt32 frames = chooseFrames();
    const std::size_t length = frames > 0 ? static_cast<std::size_t>(frames) : 1;
    std::array<std::vector<double>, kChannels> inputs;
    std::array<std::vector<double>, kChannels> outputs;
    std::array<double*, kChannels> inputPointers{};
    std::array<double*, kChannels> outputPointers{};
    std::uint32_t state = input.u32() | 1u;
    for (std::size_t c = 0; c < kChannels; ++c) {
        inputs[c].assign(length, 0.0);
        outputs[c].assign(length, 0.0);
        for (std::size_t i = 0; i < length; ++i) {
            inputs[c][i] = std::bit_cast<double>((static_cast<std::uint64_t>(nextRandom(state)) << 32) |
                                                 nextRandom(state));
            // Counting values differ from sample to sample and are never NaN, so comparing whole
            // vectors with != below is sound.
            outputs[c][i] = static_cast<double>(i);
        }
        inputPointers[c] = inputs[c].data();
        outputPointers[c] = outputs[c].data();
    }
    const auto outputsBefore = outputs;
    effect->processDoubleReplacing(effect, inputPointers.data(), outputPointers.data(), frames);
    if (outputs != outputsBefore)
        fail("the double-precision entry wrote into the outputs, frames", frames);
}
