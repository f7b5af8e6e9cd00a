#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace halvorin::render {
namespace {

// A ProgressBar writing into memory, on a clock the test turns.
struct Captured {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    double now = 0.0;
    ~Captured()
    {
        std::fclose(stream);
        std::free(text);
    }
    std::string contents()
    {
        std::fflush(stream);
        return std::string(text, size);
    }
};

TEST(ProgressBar, StaysQuietForTheFirstSecond)
{
    Captured out;
    ProgressBar bar(out.stream, true, [&] { return out.now; });
    out.now = 0.9;
    bar.update(500, 1000);
    bar.finish();
    EXPECT_EQ(out.contents(), "");
}

TEST(ProgressBar, DrawsInPlaceAfterASecondAndClearsItsLineAtTheEnd)
{
    Captured out;
    ProgressBar bar(out.stream, true, [&] { return out.now; });
    out.now = 1.2;
    bar.update(250, 1000);
    out.now = 1.25; // too soon to redraw
    bar.update(260, 1000);
    out.now = 1.4;
    bar.update(1000, 1000);
    const std::string drawn = out.contents();
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
    EXPECT_NE(drawn.find("\rhalvorin-render: [##########..............................]  25%"), std::string::npos);
    EXPECT_EQ(drawn.find(" 26%"), std::string::npos);
    EXPECT_NE(drawn.find("########################################] 100%"), std::string::npos);
    bar.finish();
    const std::string finished = out.contents();
    EXPECT_EQ(finished.back(), '\r');
    EXPECT_EQ(finished.substr(drawn.size()).find_first_not_of(" \r"), std::string::npos);
}

TEST(ProgressBar, DisabledDrawsNothingHoweverLong)
{
    Captured out;
    ProgressBar bar(out.stream, false, [&] { return out.now; });
    out.now = 100.0;
    bar.update(1, 2);
    bar.finish();
    EXPECT_EQ(out.contents(), "");
}

} // namespace
} // namespace halvorin::render
