/*
 * Converts between blocks with one array per channel and the interleaved frames libsndfile uses,
 * where channel c of frame i sits at i * 4 + c: channel 1 of frame 2 is element 9. Problems are
 * reported as failures of the running test; a file that cannot be opened or has the wrong channel
 * count is read as an empty block.
 */
#include "FloatWav.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <vector>

namespace halvorin::test {

void writeFloatWav(const std::filesystem::path& path, const AudioBlock& block)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 4;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves this function but not the calling test, which goes on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(static_cast<std::size_t>(block.frames) * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(block.frames); ++i)
        for (std::size_t c = 0; c < 4; ++c)
            frames[i * 4 + c] = block.channels[c][i];
    // Both counts are in frames, not samples: 100 frames of four channels count as 100.
    EXPECT_EQ(sf_writef_float(file, frames.data(), block.frames), block.frames);
    sf_close(file);
}

AudioBlock readFloatWav(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return AudioBlock(0);
    }
    // Any other channel count would overrun the buffer below.
    if (info.channels != 4) {
        ADD_FAILURE() << path << " has " << info.channels << " channels, not 4";
        sf_close(file);
        return AudioBlock(0);
    }
    // The mask drops the container type, so the sample encoding alone is compared.
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    AudioBlock block(static_cast<std::int32_t>(info.frames));
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 4);
    EXPECT_EQ(sf_readf_float(file, frames.data(), info.frames), info.frames);
    sf_close(file);
    for (std::size_t i = 0; i < static_cast<std::size_t>(block.frames); ++i)
        for (std::size_t c = 0; c < 4; ++c)
            block.channels[c][i] = frames[i * 4 + c];
    return block;
}

} // namespace halvorin::test
