/*
 * Checks the decay plot from one shared request: exampleRequest builds four channels with known
 * figures, and the tests pass them to drawDecayPlot or to the functions that word the legend and
 * the band table. The drawing test and the first half of the checkPlotter test need a working
 * gnuplot. The others need none, as they compare text or name a program that does not exist.
 */
#include "DecayPlot.h"
#include "RenderTestSupport.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace halvorin::render {
namespace {

using test::ScratchFolder;

DecayPlotRequest exampleRequest(const std::string& png)
{
    DecayPlotRequest request;
    request.pngPath = png;
    request.title = "example";
    request.secondsPerPoint = 0.001;
    request.durationSeconds = 2.0;
    const char* names[] = {"W", "Y", "Z", "X"};
    for (int c = 0; c < 4; ++c) {
        ChannelDecay channel;
        channel.name = names[c];
        // 2000 points of 0.001 s fill the 2 s duration. The slope agrees with the broadband T30
        // set below: channel Y (c = 1) falls 60 dB in 1.1 s.
        for (int k = 0; k < 2000; ++k)
            channel.figures.decayDb.push_back(-60.0 * k * 0.001 / (1.0 + 0.1 * c));
        channel.figures.broadband = {1.0 + 0.1 * c, 0.9 + 0.1 * c};
        channel.figures.arrivalSeconds = 0.0243;
        // T30 runs from 1.2 s in band 0 down to 0.6 s in band 6, with EDT 0.1 s less. The band
        // table test expects these very numbers, so change both together.
        for (std::size_t b = 0; b < channel.figures.bands.size(); ++b)
            channel.figures.bands[b] = {1.2 - 0.1 * static_cast<double>(b), 1.1 - 0.1 * static_cast<double>(b)};
        request.channels.push_back(channel);
    }
    request.channels[2].figures = {}; // a silent channel: only its key entry
    request.channels[3].figures.bands[6] = {}; // a band not measured
    return request;
}

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and fill
    // the upper bits with ones. The width 1200 is 00 00 04 B0, so its last byte would already go
    // wrong.
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

TEST(DecayPlot, DrawsAPngOfTheUsualSizeEvenWithHostileNames)
{
    ScratchFolder folder;
    // Quotes, a semicolon and a would-be command in both the file name and the
    // title: they reach gnuplot as plain strings and mean nothing to it.
    const std::string png = folder.file("it's a \"plot\"; system('touch pwned').png");
    DecayPlotRequest request = exampleRequest(png);
    request.title = "in's \"x\"; system('touch " + folder.file("pwned") + "') `touch " + folder.file("pwned2") + "`";
    drawDecayPlot(request);

    const std::string bytes = test::readText(png);
    // The size fields read below end at byte 23, so a shorter file must stop the test here.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndianAt(bytes, 16), 1200u);
    EXPECT_EQ(bigEndianAt(bytes, 20), 1100u);
    // A command run from the title would leave pwned or pwned2 in this folder, and a helper file
    // left behind would show up too.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"it's a \"plot\"; system('touch pwned').png"});
}

TEST(DecayPlot, AMissingPlotterIsAFailureThatSaysWhichProgram)
{
    ScratchFolder folder;
    DecayPlotRequest request = exampleRequest(folder.file("p.png"));
    request.gnuplot = "no-such-plotter-anywhere";
    try {
        drawDecayPlot(request);
        FAIL();
    } catch (const ToolError& error) {
        EXPECT_EQ(error.exitCode(), kExitFailure);
        EXPECT_NE(std::string(error.what()).find("cannot run no-such-plotter-anywhere"), std::string::npos);
    }
}

TEST(DecayPlot, TheCheckBeforeARenderPassesWithGnuplotAndFailsWithoutIt)
{
    EXPECT_NO_THROW(checkPlotter());
    try {
        checkPlotter("no-such-plotter-anywhere");
        FAIL();
    } catch (const ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot run no-such-plotter-anywhere"), std::string::npos);
    }
}

TEST(DecayPlot, LegendTextForEachCase)
{
    ChannelDecay channel{"Y", {}};
    channel.figures.decayDb = {0.0, -10.0};
    channel.figures.broadband = {1.234, 1.1};
    channel.figures.arrivalSeconds = 0.024354;
    EXPECT_EQ(reverbTimeText(channel), "Y  RT60 1.23 s, EDT 1.10 s, first arrival 24.35 ms");
    channel.figures.broadband = {};
    EXPECT_EQ(reverbTimeText(channel),
              "Y  RT60 not measurable (too little decay within the render), first arrival 24.35 ms");
    // An empty curve decides for "silent" even though the arrival time is still set.
    channel.figures.decayDb.clear();
    EXPECT_EQ(reverbTimeText(channel), "Y  silent");
}

TEST(DecayPlot, TheBandTableHasARowOfT30AndOfEdtPerChannel)
{
    const DecayPlotRequest request = exampleRequest("unused.png");
    const std::vector<std::string> lines = bandTableLines(request.channels);
    // One heading, then the four T30 rows at 1 to 4 and the four EDT rows at 5 to 8.
    ASSERT_EQ(lines.size(), 1u + 2u * 4u);
    EXPECT_EQ(lines[0], "octave band        125   250   500    1k    2k    4k    8k Hz");
    EXPECT_EQ(lines[1], "W  T30 (s)        1.20  1.10  1.00  0.90  0.80  0.70  0.60");
    EXPECT_EQ(lines[3], "Z  T30 (s)        silent");
    EXPECT_EQ(lines[4], "X  T30 (s)        1.20  1.10  1.00  0.90  0.80  0.70     -");
    EXPECT_EQ(lines[5], "W  EDT (s)        1.10  1.00  0.90  0.80  0.70  0.60  0.50");
}

} // namespace
} // namespace halvorin::render
