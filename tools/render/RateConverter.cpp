/*
 * Streams four-channel float audio through one soxr instance, whose filter state carries over
 * between calls to convert. Successive calls must therefore pass consecutive pieces of a single
 * signal, and another signal needs another object. The end of the input is never signalled to
 * soxr, so only further input brings out what it holds.
 */
#include "RateConverter.h"

#include "ToolError.h"

#include <soxr.h>

#include <cmath>
#include <string>

namespace halvorin::render {

RateConverter::RateConverter(double inputRate, double outputRate) : ratio(outputRate / inputRate)
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: several renders may run at once, each with its own.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    converter = soxr_create(inputRate, outputRate, kChannels, &error, &io, &quality, &runtime);
    if (error != nullptr || converter == nullptr)
        throw failure("cannot convert from " + std::to_string(inputRate) + " Hz to " +
                      std::to_string(outputRate) + " Hz: " + (error ? error : "libsoxr failed"));
}

RateConverter::~RateConverter()
{
    soxr_delete(converter);
}

void RateConverter::convert(const float* interleaved, std::size_t frames, std::vector<float>& output)
{
    std::size_t consumed = 0;
    // Room for all that this input can bring out, with what was held back.
    while (consumed < frames) {
        // 65536 frames from 48000 to 44100 Hz give ceil(60211.2) + 1024 = 61236 frames of room.
        const std::size_t room = static_cast<std::size_t>(std::ceil(static_cast<double>(frames - consumed) * ratio)) + 1024;
        const std::size_t start = output.size();
        output.resize(start + room * kChannels);
        std::size_t used = 0, made = 0;
        const soxr_error_t error = soxr_process(converter, interleaved + consumed * kChannels, frames - consumed,
                                                &used, output.data() + start, room, &made);
        // Cuts off the unused room before the error check, so a throw leaves no zero padding in
        // output.
        output.resize(start + made * kChannels);
        if (error != nullptr)
            throw failure(std::string("sample-rate conversion failed: ") + error);
        // soxr may take less than it was offered; the next pass resumes behind what it took.
        consumed += used;
        if (used == 0 && made == 0)
            break; // nothing more will move; never expected
    }
}

} // namespace halvorin::render
