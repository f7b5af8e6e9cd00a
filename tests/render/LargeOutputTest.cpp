// A .wav output past 4 GiB: 48 minutes of four float channels at 96 kHz
// through the pass-through stand-in plug-in, 4.45 GB written to the
// temporary folder and removed again. Labelled `long`: it takes seconds of
// disk writing, not of computing.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/statvfs.h>
#include <vector>

namespace halvorin::render::test {
namespace {

TEST(RenderLargeOutput, AWavPastFourGibibytesBecomesRf64WithItsTrueLength)
{
    ScratchFolder folder;
    struct statvfs space {};
    ASSERT_EQ(::statvfs(folder.path().c_str(), &space), 0);
    const double freeBytes = static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize);
    if (freeBytes < 10e9)
        GTEST_SKIP() << "needs 10 GB free in " << folder.path();

    Sound in;
    in.sampleRate = 96000;
    in.samples = testSignal(1000, 4);
    writeSound(folder.file("in.wav"), in);
    const ToolRun run = runTool({"--plugin", kProbe, "--quiet", "--block", "65536", "--tail",
                                 "2900", folder.file("in.wav"), folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning: "), run.err.rfind("warning: ")) << run.err; // only the rate's

    const std::int64_t frames = 1000 + std::int64_t{2900} * 96000;
    SF_INFO info{};
    SNDFILE* file = sf_open(folder.file("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
    EXPECT_EQ(info.frames, frames); // not the 32-bit size wrapped round
    EXPECT_EQ(info.channels, 4);
    std::vector<float> start(4000);
    EXPECT_EQ(sf_readf_float(file, start.data(), 1000), 1000);
    EXPECT_EQ(bitsOf(start), bitsOf(in.samples));
    // The last frames are there, and silent like the whole tail.
    std::vector<float> end(400, 1.0f);
    ASSERT_EQ(sf_seek(file, frames - 100, SEEK_SET), frames - 100);
    EXPECT_EQ(sf_readf_float(file, end.data(), 200), 100);
    EXPECT_TRUE(std::all_of(end.begin(), end.end(), [](float v) { return v == 0.0f; }));
    sf_close(file);
}

} // namespace
} // namespace halvorin::render::test
