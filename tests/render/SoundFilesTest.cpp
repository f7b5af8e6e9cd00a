/*
 * Checks what chooseOutputFormat picks for a path, a sample encoding and FuMa or other input. One
 * parameterized test compares the returned format with each row of a table, and works out the
 * frame size and the integer flag from the row's expected subtype. A second test covers requests
 * that must be refused with a ToolError carrying the usage exit code.
 */
#include "SoundFiles.h"
#include "ToolError.h"

#include <gtest/gtest.h>

namespace halvorin::render {
namespace {

struct FormatCase {
    std::string path;
    SampleEncoding encoding;
    bool fumaInput;
    int expectedFormat;
    // Kept apart from the flag below because the two can differ: a FuMa render to FLAC stays FuMa
    // but expects no format flag.
    bool expectedFuma;
    bool expectedFlag;
    bool expectedLimit = false; // 32-bit sizes: at most 4 GiB
};

// GoogleTest finds this by argument-dependent lookup and shows a row by its path instead of
// dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.path;
}

class OutputFormatChoice : public testing::TestWithParam<FormatCase> {};

TEST_P(OutputFormatChoice, FollowsTheExtensionAndTheEncoding)
{
    const FormatCase& c = GetParam();
    const OutputFormat format = chooseOutputFormat(c.path, c.encoding, c.fumaInput);
    EXPECT_EQ(format.sndfileFormat, c.expectedFormat);
    EXPECT_EQ(format.fuma, c.expectedFuma);
    EXPECT_EQ(format.bFormatFlag, c.expectedFlag);
    // 0 is expected where no limit applies. The other value is 4 GiB less one byte, the largest a
    // 32-bit size can hold.
    EXPECT_EQ(format.maxBytes, c.expectedLimit ? std::int64_t{0xFFFFFFFF} : 0);
    const int subtype = c.expectedFormat & SF_FORMAT_SUBMASK;
    EXPECT_EQ(format.integer, subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE);
    // Four channels times the sample size: 16-bit gives 4 * 2 = 8, 24-bit 4 * 3 = 12, double 4 * 8
    // = 32, and 32-bit integer or float 4 * 4 = 16.
    EXPECT_EQ(format.bytesPerFrame, subtype == SF_FORMAT_PCM_16 ? 8 : subtype == SF_FORMAT_PCM_24 ? 12
                                    : subtype == SF_FORMAT_DOUBLE ? 32 : 16);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFormatChoice,
    testing::Values(
        // RF64, which libsndfile writes as a plain WAV while it stays small.
        FormatCase{"a/out.wav", SampleEncoding::Default, false, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, false, false},
        FormatCase{"OUT.WAV", SampleEncoding::Pcm16, false, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, false, false},
        // A FuMa render goes back out as FuMa, marked in the header.
        FormatCase{"out.wav", SampleEncoding::Default, true, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true, true, true},
        FormatCase{"out.amb", SampleEncoding::Pcm24, false, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true, true, true},
        FormatCase{"out.w64", SampleEncoding::Double, false, SF_FORMAT_W64 | SF_FORMAT_DOUBLE, false, false},
        FormatCase{"out.aiff", SampleEncoding::Pcm32, false, SF_FORMAT_AIFF | SF_FORMAT_PCM_32, false, false, true},
        FormatCase{"out.aif", SampleEncoding::Default, false, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false, false, true},
        FormatCase{"out.flac", SampleEncoding::Default, false, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false, false},
        FormatCase{"out.flac", SampleEncoding::Pcm16, true, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true, false},
        FormatCase{"out.caf", SampleEncoding::Float, false, SF_FORMAT_CAF | SF_FORMAT_FLOAT, false, false}));

TEST(OutputFormatChoice, UnknownExtensionsAndImpossibleEncodingsAreUsageErrors)
{
    // In dir.wav/out the dot belongs to the directory, so the file has no extension. FLAC stores
    // integer samples only, which rules out Float.
    const std::pair<std::string, SampleEncoding> cases[] = {
        {"out.mp3", SampleEncoding::Default}, {"out", SampleEncoding::Default},
        {"dir.wav/out", SampleEncoding::Default}, {"out.flac", SampleEncoding::Float}};
    for (const auto& [path, encoding] : cases) {
        try {
            chooseOutputFormat(path, encoding, false);
            FAIL() << path;
        } catch (const ToolError& error) {
            EXPECT_EQ(error.exitCode(), kExitUsage) << path;
        }
    }
}

} // namespace
} // namespace halvorin::render
