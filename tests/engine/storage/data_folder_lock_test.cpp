/*
 * Checks that one process at a time can hold a data folder, using a forked child as the second
 * game. Pipes keep the two in step: the parent goes on only after the child reports that it holds
 * the folder, and the child stays until the parent sends a byte. Around that, the tests try
 * run-long holds and scoped write guards from the parent.
 */
#include "engine/storage/data_folder_lock.h"

#include "engine/storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace km {
namespace {

using test::TempFolder;

class DataFolderLockTest : public ::testing::Test {
protected:
    // The first test ends with its folder still held for the run through static calls, so no
    // object in the test body lets go of it.
    void TearDown() override { DataFolderLock::ReleaseAllForTests(); }

    // A second program that holds `folder` until told to go (one byte on its pipe).
    struct OtherGame {
        pid_t pid = -1;
        int release = -1;
        void Leave() {
            [[maybe_unused]] const ssize_t n = ::write(release, "x", 1);
            ::close(release);
            // Waiting for the child to end, not just signalling it, means the caller's next
            // attempt on the folder cannot race with the child's exit.
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    };
    static OtherGame StartOtherGame(const std::filesystem::path& folder) {
        int ready[2];
        int release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            DataFolderLock::HoldForRun(folder);
            char c = 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
            n = ::read(release[0], &c, 1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c = 0;
        // Blocks until the child has its hold. With the parent's write end closed, a child that
        // dies early gives 0 here instead of a hang.
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the other game holds the folder";
        ::close(ready[0]);
        return {pid, release[1]};
    }
};

TEST_F(DataFolderLockTest, ASecondGameOnTheFolderIsRefusedUntilTheFirstEnds) {
    TempFolder folder;
    OtherGame other = StartOtherGame(folder.path);
    try {
        DataFolderLock::HoldForRun(folder.path);
        ADD_FAILURE() << "a second game held the folder";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(folder.path.string() + " is in use by another keymaze (process " +
                               std::to_string(other.pid) + ")"),
                  std::string::npos)
            << message;
    }
    EXPECT_FALSE(DataFolderLock::HeldForRun(folder.path));
    other.Leave();

    // Once it is gone (however it ended) the folder is free, and holding it again is nothing.
    DataFolderLock::HoldForRun(folder.path);
    // Another spelling of the same folder has to count as the hold already taken.
    DataFolderLock::HoldForRun(folder.path / ".");
    EXPECT_TRUE(DataFolderLock::HeldForRun(folder.path));
    const DataFolderLock::WriteGuard write(folder.path);
    EXPECT_TRUE(write.Held()) << "the run's own lock covers its writes";
}

TEST_F(DataFolderLockTest, WritesWaitForNobodyButAreRefusedWhileAGameHoldsTheFolder) {
    TempFolder folder;
    {
        const DataFolderLock::WriteGuard write(folder.path);
        EXPECT_TRUE(write.Held()) << write.Error();
    }
    OtherGame other = StartOtherGame(folder.path);
    {
        const DataFolderLock::WriteGuard write(folder.path);
        // Unlike HoldForRun, a refused guard does not throw; the caller must ask Held().
        EXPECT_FALSE(write.Held());
        EXPECT_NE(write.Error().find("is in use by another keymaze"), std::string::npos) << write.Error();
    }
    other.Leave();
    const DataFolderLock::WriteGuard write(folder.path);
    EXPECT_TRUE(write.Held()) << write.Error();
}

} // namespace
} // namespace km
