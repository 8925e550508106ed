#include "engine/storage/preference_store.h"

#include "engine/storage/atomic_file.h"
#include "engine/storage/storage_test_support.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace km {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

TEST(PreferenceStore, ValuesSurviveSaveAndReopen) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"plain", "value"},
        {"empty", ""},
        {"quotes \"and\" \\", "line\nbreak\ttab"},
        {"unicode", "Grüße 日本"}};
    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.MovedAside());
        for (const auto& [key, value] : entries) {
            store.Set(key, value);
        }
        store.Set("deleted", "x");
        store.DeleteKey("deleted");
        store.Set("plain", "overwritten");
        store.Set("plain", "value");
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore reopened(file);
    EXPECT_FALSE(reopened.MovedAside());
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(reopened.Get(key), value) << key;
    }
    EXPECT_FALSE(reopened.HasKey("deleted"));
    EXPECT_EQ(reopened.Keys().size(), entries.size());
    EXPECT_TRUE(folder.FilesStartingWith("prefs.json.tmp").empty());

    reopened.DeleteAll();
    ASSERT_TRUE(reopened.Save());
    EXPECT_TRUE(PreferenceStore(file).Keys().empty());
}

TEST(PreferenceStore, MissingFileIsAnEmptyStoreAndCreatesNothingUntilSaved) {
    TempFolder folder;
    const auto file = folder.path / "sub" / "prefs.json";
    PreferenceStore store(file);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_FALSE(store.MovedAside());
    EXPECT_FALSE(std::filesystem::exists(file));
    store.Set("a", "1");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(file).Get("a"), "1");
}

struct BadFileCase {
    const char* name;
    std::string text;
    const char* reason;
};

TEST(PreferenceStore, UnreadableFileIsMovedAsideKeptAndStoreStartsEmpty) {
    const std::vector<BadFileCase> cases = {
        {"empty", "", "empty"},
        {"truncated", "{\n \"totalScore\": \"12", "not valid JSON"},
        {"binary garbage", std::string("\x00\xff\x13{\"", 5), "not valid JSON"},
        {"not an object", "[\"a\", \"b\"]", "not a JSON object"},
        {"value not text", "{\"a\": \"1\", \"b\": 2}", "\"b\" is not text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path / "prefs.json";
        WriteText(file, c.text);
        test::LogCapture log;

        PreferenceStore store(file);
        EXPECT_TRUE(store.Keys().empty());
        ASSERT_TRUE(store.MovedAside());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(store.MovedAside()->filename().string().starts_with("prefs.json.bad-"));
        EXPECT_EQ(ReadText(*store.MovedAside()), c.text);
        EXPECT_TRUE(log.Contains(c.reason)) << (log.lines.empty() ? "" : log.lines.back());
        EXPECT_NE(store.Problem().find(c.reason), std::string::npos) << store.Problem();
        EXPECT_TRUE(log.Contains(store.MovedAside()->string()));

        // The new store saves beside the kept file without touching it.
        store.Set("fresh", "yes");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PreferenceStore(file).Get("fresh"), "yes");
        EXPECT_EQ(ReadText(*store.MovedAside()), c.text);
    }
    // A folder in the file's place is moved aside too, with a reason that says what it is.
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    std::filesystem::create_directories(file / "inside");
    PreferenceStore store(file);
    ASSERT_TRUE(store.MovedAside());
    EXPECT_EQ(store.Problem(), "it is a folder, not a file");
    EXPECT_TRUE(std::filesystem::exists(*store.MovedAside() / "inside"));
    store.Set("fresh", "yes");
    EXPECT_TRUE(store.Save());
}

TEST(PreferenceStore, SettingAsideTwiceInOneSecondKeepsBothFiles) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    PreferenceStore store(file);
    for (const char* generation : {"first", "second", "third"}) {
        store.Set("generation", generation);
        ASSERT_TRUE(store.Save());
        store.SetAsideAndReset("test");
        EXPECT_TRUE(store.Keys().empty());
    }
    const auto kept = folder.FilesStartingWith("prefs.json.bad-");
    ASSERT_EQ(kept.size(), 3u);
    std::set<std::string> generations;
    for (const auto& path : kept) {
        generations.insert(*PreferenceStore(path).Get("generation"));
    }
    EXPECT_EQ(generations, (std::set<std::string>{"first", "second", "third"}));
}

// Files found by fuzzing: each once hung, stopped the program or took gigabytes to load.
TEST(PreferenceStore, FilesThatCannotBeReadOrSetAsideNeverHang) {
    {
        // A link to itself is unreadable: the link is set aside like any bad file.
        TempFolder folder;
        const auto file = folder.path / "prefs.json";
        std::filesystem::create_symlink("prefs.json", file);
        PreferenceStore store(file);
        EXPECT_EQ(store.Problem(), "the file cannot be read");
        ASSERT_TRUE(store.MovedAside());
        EXPECT_TRUE(std::filesystem::is_symlink(*store.MovedAside()));
        store.Set("fresh", "yes");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PreferenceStore(file).Get("fresh"), "yes");
    }
    {
        // Far larger than any profile: refused by its size, before it is read.
        TempFolder folder;
        const auto file = folder.path / "prefs.json";
        WriteText(file, "{\"a\": \"");
        std::filesystem::resize_file(file, 400u << 20);
        PreferenceStore store(file);
        EXPECT_NE(store.Problem().find("too large to be a preference file"), std::string::npos)
            << store.Problem();
        ASSERT_TRUE(store.MovedAside());
        EXPECT_EQ(std::filesystem::file_size(*store.MovedAside()), 400u << 20) << "kept whole";
    }
    {
        // A damaged file whose ".bad-" names are too long to be looked at: kept in place and
        // never overwritten, with the reason.
        TempFolder folder;
        const auto file = folder.path / std::string(240, 'p');
        WriteText(file, "{\"cut");
        test::LogCapture log;
        PreferenceStore store(file);
        EXPECT_FALSE(store.MovedAside());
        EXPECT_TRUE(log.Contains("could not be moved aside (no name to set it aside under"))
            << log.lines.back();
        store.Set("fresh", "yes");
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(ReadText(file), "{\"cut");
    }
    {
        // The same in a data folder whose path is near the system's limit.
        TempFolder folder;
        std::filesystem::path deep = folder.path;
        while (deep.string().size() < PATH_MAX - 200) {
            deep /= std::string(150, 'd');
        }
        deep /= std::string(PATH_MAX - 30 - deep.string().size(), 'e');
        std::filesystem::create_directories(deep);
        const auto file = deep / "prefs.json";
        WriteText(file, "{\"cut");
        ASSERT_EQ(ReadText(file), "{\"cut");
        PreferenceStore store(file);
        EXPECT_FALSE(store.MovedAside());
        EXPECT_FALSE(store.Problem().empty());
        EXPECT_EQ(ReadText(file), "{\"cut");
    }
}

// Setting a file aside once looped for ever when every ".bad-" name was taken.
TEST(PreferenceStore, SettingAsideGivesUpWhenEveryNameIsTaken) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    WriteText(file, "{\"cut");
    // Every name of this second and the next (the call falls in one of them).
    const std::time_t now = std::time(nullptr);
    for (const std::time_t when : {now, now + 1}) {
        std::tm local{};
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        const std::string base = file.string() + ".bad-" + stamp;
        WriteText(base, "");
        for (int n = 2; n <= 1000; ++n) {
            WriteText(base + "-" + std::to_string(n), "");
        }
    }
    std::string error;
    EXPECT_FALSE(MoveFileAside(file, &error));
    EXPECT_NE(error.find("no free name to set it aside under (1000 names"), std::string::npos) << error;
    EXPECT_EQ(ReadText(file), "{\"cut") << "the file stays where it was";
}

TEST(PreferenceStore, WritesUseTempFilesOfTheirOwnAndClearACrashsLeftovers) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    // The name all writes once shared, taken by a folder (which once stopped every save), and a
    // crash's leftover: the save goes through and the leftover goes.
    std::filesystem::create_directories(folder.path / "prefs.json.tmp" / "blocker");
    WriteText(folder.path / "prefs.json.tmp-999999-7", "{\"half");
    PreferenceStore store(file);
    store.Set("a", "1");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(file).Get("a"), "1");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "prefs.json.tmp-999999-7"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "prefs.json.tmp")) << "a folder is not ours";
}

// Two programs saving one store at once: before, they shared "<file>.tmp" and failed (or
// truncated) each other's writes. Each child saves its own values many times.
TEST(PreferenceStore, TwoProgramsSavingOneFileNeverFailEachOther) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    constexpr int kSaves = 300;
    std::vector<pid_t> children;
    for (const char* who : {"one", "two"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PreferenceStore store(file);
            store.Set("who", who);
            store.Set("padding", std::string(4096, who[0]));
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                failures += store.Save() ? 0 : 1;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    PreferenceStore after(file);
    EXPECT_FALSE(after.MovedAside()) << after.Problem();
    const auto who = after.Get("who");
    ASSERT_TRUE(who);
    EXPECT_TRUE(*who == "one" || *who == "two");
    EXPECT_EQ(after.Get("padding"), std::string(4096, (*who)[0]));
    EXPECT_TRUE(folder.FilesStartingWith("prefs.json.tmp").empty());
}

TEST(PreferenceStore, InterruptedWriteLeavesTheOldFileIntact) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    const auto temp = folder.path / "prefs.json.tmp";
    {
        PreferenceStore store(file);
        store.Set("score", "100");
        ASSERT_TRUE(store.Save());
    }
    const std::string oldText = ReadText(file);

    // A crash after the temp file was written in full, before the rename.
    {
        PreferenceStore newer(temp);
        newer.Set("score", "200");
        ASSERT_TRUE(newer.Save());
    }
    EXPECT_EQ(ReadText(file), oldText);
    EXPECT_EQ(PreferenceStore(file).Get("score"), "100");

    // A crash half-way through writing the temp file.
    WriteText(temp, "{\"score\": \"3");
    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.MovedAside());
        EXPECT_EQ(store.Get("score"), "100");
        // The next save replaces the stale temp file and leaves none behind.
        store.Set("score", "300");
        ASSERT_TRUE(store.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(PreferenceStore(file).Get("score"), "300");
}

TEST(PreferenceStore, FailedSaveReturnsFalseKeepsOldFileAndValues) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    PreferenceStore store(file);
    store.Set("score", "100");
    ASSERT_TRUE(store.Save());
    const std::string oldText = ReadText(file);

    // The temp file cannot be written (as on a full disk).
    store.Set("score", "200");
    {
        test::FileSizeLimit full(4);
        test::LogCapture log;
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log.Contains("cannot save"));
    }
    EXPECT_EQ(ReadText(file), oldText);
    EXPECT_EQ(store.Get("score"), "200");
    EXPECT_TRUE(folder.FilesStartingWith("prefs.json.tmp").empty()) << "the failed temp file is removed";

    // Once the way is clear the same values reach the file.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(file).Get("score"), "200");
}

} // namespace
} // namespace km
