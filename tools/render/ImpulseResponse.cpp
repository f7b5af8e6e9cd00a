/*
 * Plays one impulse through the plug-in and returns what comes out as four separate channels,
 * ending once the sound has died away. renderImpulseResponse feeds the chain a chunk at a time,
 * and DecayWatch measures the new output in windows of a tenth of a second. After each chunk the
 * loop asks the watch whether to stop, within a shortest and a longest length. The chain is built
 * before the settings are applied, and the host is suspended after the last chunk.
 */
#include "ImpulseResponse.h"

#include "PluginChain.h"
#include "PluginHost.h"

#include <algorithm>
#include <cmath>

namespace halvorin::render {
namespace {

constexpr double kWindowSeconds = 0.1;
constexpr double kQuietBelowLoudestDb = -80.0;
constexpr double kShortestResponseSeconds = 1.0;

// Whether every channel's last window holds 80 dB less energy than its
// loudest window did.
class DecayWatch {
public:
    // The window must hold at least one frame: `filled` is compared after it is raised, so a size
    // of zero would not complete a window.
    explicit DecayWatch(std::size_t windowFrames) : frames(windowFrames) {}

    void add(const float* interleaved, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                const double sample = interleaved[4 * i + c];
                current[c] += sample * sample;
            }
            // A window may span several calls, as `filled` and `current` carry over; a partly
            // filled one does not count yet.
            if (++filled == frames) {
                for (std::size_t c = 0; c < 4; ++c) {
                    loudest[c] = std::max(loudest[c], current[c]);
                    last[c] = current[c];
                    current[c] = 0.0;
                }
                filled = 0;
            }
        }
    }

    bool quiet() const
    {
        // The sums are energies, so the decibels are divided by 10, not 20: -80 dB is a ratio of
        // 1e-8.
        const double ratio = std::pow(10.0, kQuietBelowLoudestDb / 10.0);
        // A silent channel passes, as 0 <= 0. The negated comparison makes a NaN count as not
        // quiet, so the render goes on to its longest length.
        for (std::size_t c = 0; c < 4; ++c)
            if (!(last[c] <= loudest[c] * ratio))
                return false;
        return true;
    }

private:
    std::size_t frames;
    std::size_t filled = 0;
    std::array<double, 4> current{}, last{}, loudest{};
};

} // namespace

std::array<std::vector<float>, 4> renderImpulseResponse(const ImpulseResponseRequest& request)
{
    PluginHost host(request.pluginPath);
    PluginChain chain(host, request.tuning, request.rate, request.blockSize);
    resumeWithSettings(host, request.settings);

    const auto rate = static_cast<std::size_t>(request.rate);
    const std::size_t chunk = std::max<std::size_t>(4096, rate / 10);
    const std::size_t shortest = static_cast<std::size_t>(kShortestResponseSeconds * request.rate);
    const std::size_t longest = static_cast<std::size_t>(kLongestResponseSeconds * request.rate);
    std::vector<float> input(4 * chunk, 0.0f);
    float* inputs[4];
    std::vector<float> output;
    DecayWatch watch(static_cast<std::size_t>(kWindowSeconds * request.rate));
    std::size_t watched = 0;
    // Counts the frames that came out, not those fed in, so the limit applies to the response
    // itself.
    for (std::size_t fed = 0; output.size() / 4 < longest; fed += chunk) {
        // Clears the impulse after the first chunk, so only silence follows it. The input is
        // planar, one run of `chunk` samples per channel, while the output is interleaved.
        std::fill(input.begin(), input.end(), 0.0f);
        for (std::size_t c = 0; c < 4; ++c) {
            inputs[c] = input.data() + c * chunk;
            if (fed == 0)
                inputs[c][0] = request.impulse[c];
        }
        chain.process(inputs, chunk, output);
        const std::size_t frames = std::min(output.size() / 4, longest);
        watch.add(output.data() + 4 * watched, frames - watched);
        watched = frames;
        // The minimum length also covers the start, when no window is complete and quiet() would
        // be true.
        if (watched >= shortest && watch.quiet())
            break;
    }
    host.suspend();

    // The last chunk can run past the limit; the excess is cut here.
    const std::size_t frames = std::min(output.size() / 4, longest);
    std::array<std::vector<float>, 4> response;
    for (std::size_t c = 0; c < 4; ++c) {
        response[c].resize(frames);
        for (std::size_t i = 0; i < frames; ++i)
            response[c][i] = output[4 * i + c];
    }
    return response;
}

} // namespace halvorin::render
