/*
 * Exercises an output that is written through a descriptor to a temporary file and takes its final
 * name only on commit(). Destroying it uncommitted drops the temporary file. Most checks read the
 * folder's listing as well as the content, so a leftover file fails the test too.
 */
#include "AtomicOutputFile.h"
#include "RenderTestSupport.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace halvorin::render {
namespace {

using test::ScratchFolder;

void writeAll(int fd, const std::string& text)
{
    // A short write counts as a failure. ASSERT_EQ returns from this helper only, which must
    // therefore return void; the calling test goes on.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(AtomicOutputFile, NothingAppearsUnderTheNameBeforeTheCommit)
{
    ScratchFolder folder;
    const std::string destination = folder.file("out.wav");
    AtomicOutputFile output(destination);
    writeAll(output.descriptor(), "new");
    EXPECT_FALSE(test::exists(destination));
    // The temporary file sits beside the destination, hidden.
    ASSERT_EQ(folder.entries().size(), 1u);
    EXPECT_EQ(folder.entries()[0].rfind(".out.wav.", 0), 0u);

    output.commit();
    EXPECT_EQ(test::readText(destination), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.wav"});
}

TEST(AtomicOutputFile, AnUncommittedOutputLeavesTheEarlierFileAndNoTemporaryOne)
{
    ScratchFolder folder;
    const std::string destination = folder.file("out.wav");
    test::writeText(destination, "earlier");
    {
        // The inner scope ends the output's life without a commit, so its destructor has run
        // before the folder is examined.
        AtomicOutputFile output(destination);
        writeAll(output.descriptor(), "half a file");
    }
    EXPECT_EQ(test::readText(destination), "earlier");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.wav"});
}

TEST(AtomicOutputFile, TheCommittedFileHasTheUsualPermissionsNotTheTemporaryOnes)
{
    ScratchFolder folder;
    // With the mask fixed at 022, the usual 0666 becomes the expected 0644 whatever the
    // environment. The mask belongs to the whole process, so it is put back for later tests.
    const mode_t previous = ::umask(022);
    {
        AtomicOutputFile output(folder.file("out.wav"));
        output.commit();
    }
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("out.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(AtomicOutputFile, RefusesAFolderOrAMissingFolder)
{
    ScratchFolder folder;
    for (const std::string& destination : {folder.path(), folder.file("missing/out.wav")}) {
        try {
            AtomicOutputFile output(destination);
            FAIL() << destination;
        } catch (const ToolError& error) {
            EXPECT_EQ(error.exitCode(), kExitFailure);
            EXPECT_NE(std::string(error.what()).find("cannot write " + destination), std::string::npos);
        }
    }
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace
} // namespace halvorin::render
