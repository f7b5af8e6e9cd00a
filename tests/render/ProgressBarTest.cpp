/*
 * Drives the progress bar and its batch wrapper on a hand-set clock and compares the bytes they
 * write. Captured supplies a memory stream and the time; the bar reads that time through a
 * callback, so a test sets now first and then calls update, fileProgress or finish. What was
 * written is read back raw, to check the control sequences, or through visibleLines, to check the
 * text alone.
 */
#include "BatchProgress.h"
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace halvorin::render {
namespace {

// A ProgressBar writing into memory, on a clock the test turns.
struct Captured {
    char* text = nullptr;
    std::size_t size = 0;
    // The stream keeps pointers to text and size, so both must be declared, and thus initialised,
    // before it. They are brought up to date only on a flush or close.
    std::FILE* stream = open_memstream(&text, &size);
    double now = 0.0;
    ~Captured()
    {
        // Closing comes first, since it may still write to the buffer that is then freed.
        std::fclose(stream);
        std::free(text);
    }
    std::string contents()
    {
        std::fflush(stream);
        return std::string(text, size);
    }
};

// The lines a carriage return or a newline ends, escape sequences removed.
std::vector<std::string> visibleLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\033') {
            // Skips up to the closing K; the loop's own ++i then passes the K itself.
            while (i < text.size() && text[i] != 'K')
                ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    // A redraw opens with a carriage return, which leaves empty entries among the drawn ones.
    std::erase(lines, std::string());
    return lines;
}

TEST(ProgressBar, DrawsNoBarInTheFirstSecondButEndsWithTheSummary)
{
    Captured out;
    ProgressBar bar(out.stream, true, 80, [&] { return out.now; });
    out.now = 0.9;
    bar.update(500, 1000);
    EXPECT_EQ(out.contents(), "");
    bar.finish(9.0);
    EXPECT_EQ(out.contents(), "halvorin-render: 9.0 s of audio in 0.9 s, 10.0x real time\n");
}

TEST(ProgressBar, DrawsInPlaceWithTheTimeLeftAndEndsWithOneLine)
{
    Captured out;
    ProgressBar bar(out.stream, true, 100, [&] { return out.now; });
    out.now = 1.2;
    bar.update(250, 1000); // a quarter in 1.2 s: 3.6 s left
    out.now = 1.25;        // too soon to redraw
    bar.update(260, 1000);
    out.now = 1.4;
    bar.update(1000, 1000);
    const std::string drawn = out.contents();
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
    // Ten of the 40 cells stand for 25%, and 3.6 s left is shown as 0:04.
    EXPECT_NE(drawn.find("\rhalvorin-render: [##########..............................]  25% 0:04 left"),
              std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(" 26%"), std::string::npos);
    EXPECT_NE(drawn.find("########################################] 100% 0:00 left"), std::string::npos);
    out.now = 2.0;
    bar.finish(60.0);
    const std::string finished = out.contents().substr(drawn.size());
    EXPECT_EQ(finished, "\r\033[Khalvorin-render: 60.0 s of audio in 2.0 s, 30.0x real time\n");
}

TEST(ProgressBar, FitsTheTerminalHoweverNarrow)
{
    for (const int columns : {60, 40, 20, 8}) {
        SCOPED_TRACE(columns);
        Captured out;
        ProgressBar bar(out.stream, true, columns, [&] { return out.now; });
        for (int step = 1; step <= 20; ++step) {
            // Updates lie 0.2 s apart from 1.2 s on, far enough for each to be drawn, hence the 20
            // lines below.
            out.now = 1.0 + 0.2 * step;
            bar.update(step * 5000, 100000);
        }
        const std::vector<std::string> lines = visibleLines(out.contents());
        ASSERT_EQ(lines.size(), 20u);
        // Strictly shorter than the width, so the last column stays free.
        for (const std::string& line : lines)
            EXPECT_LT(static_cast<int>(line.size()), columns) << line;
        if (columns >= 40) {
            EXPECT_NE(lines.back().find("[#"), std::string::npos) << lines.back();
        }
        if (columns >= 20) {
            EXPECT_NE(lines.back().find("100%"), std::string::npos) << lines.back();
        }
    }
}

TEST(BatchProgress, OneBarForAllTheFilesWithHowManyAreDoneThenOneSummaryForAllTheAudio)
{
    Captured out;
    ProgressBar bar(out.stream, true, 100, [&] { return out.now; });
    std::mutex lock;
    BatchProgress batch(bar, 4, lock);
    out.now = 1.2;
    // Half of one file in four is 12.5% of the batch.
    batch.fileProgress(0, 0.5);
    out.now = 1.35;
    batch.fileProgress(1, 0.5); // a quarter of the batch in 1.35 s
    out.now = 1.5;
    batch.fileDone(0, 10.0);
    out.now = 1.65;
    batch.fileDone(1, 20.0); // half of it in 1.65 s
    const std::string drawn = out.contents();
    // 1.35 s for a quarter leaves 4.05 s, and 1.65 s for half leaves 1.65 s; these are shown as
    // 0:04 and 0:02.
    EXPECT_NE(drawn.find("]  25% 0 of 4 files, 0:04 left"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("]  50% 2 of 4 files, 0:02 left"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
    {
        // A line written meanwhile takes the bar off first; the next update draws it again.
        const std::lock_guard held(lock);
        // Called with the batch's mutex held; the enclosing scope gives it up before the next
        // fileDone.
        batch.eraseLocked();
    }
    EXPECT_EQ(out.contents().substr(drawn.size()), "\r\033[K");
    out.now = 1.8;
    batch.fileDone(2, 5.0);
    out.now = 2.0;
    batch.fileDone(3, 5.0);
    batch.finish();
    const std::vector<std::string> lines = visibleLines(out.contents());
    // 10 + 20 + 5 + 5 = 40 s of audio in 2.0 s.
    EXPECT_EQ(lines.back(), "halvorin-render: 40.0 s of audio in 2.0 s, 20.0x real time");
    EXPECT_NE(lines[lines.size() - 2].find("100% 4 of 4 files"), std::string::npos) << lines[lines.size() - 2];
}

TEST(ProgressBar, DisabledDrawsNothingHoweverLong)
{
    Captured out;
    ProgressBar bar(out.stream, false, 80, [&] { return out.now; });
    out.now = 100.0;
    bar.update(1, 2);
    bar.finish(1.0);
    EXPECT_EQ(out.contents(), "");
}

} // namespace
} // namespace halvorin::render
