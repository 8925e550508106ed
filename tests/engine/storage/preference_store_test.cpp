#include "engine/storage/preference_store.h"

#include "engine/storage/storage_test_support.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <set>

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
