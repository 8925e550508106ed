/*
 * Checks how a profile survives the loss of its preference file by way of the encrypted copy in
 * qm7save.dat. A test books a room, then deletes, damages or rewrites one of the two files, drops
 * the live objects and calls WriteOrRestoreSaveFile(), which either writes the copy or restores
 * from it. Both files lie in the test's own folder, which outlasts Open(), while Player pointers
 * do not and are fetched again. Results are read from the new profile, the decrypted file and the
 * captured log. The last test forks a child and kills it while it saves.
 */
#include "progress/save_file.h"

#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"
#include "engine/storage/storage_test_support.h"
#include "foundation/log_capture.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/player.h"
#include "progress/progress_fixture.h"
#include "progress/stage_room_table.h"
#include "rules/game_constants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace km {
namespace {

class SaveFileTest : public test::ProgressFixture {
protected:
    // Asked of the current store at each call and not kept, because Open() resets the storage it
    // belongs to.
    const TextCipher& Cipher() { return TQStorage::Store()->Cipher(); }
    std::filesystem::path PreferencesFile() { return AppPreferences::Shared().Store().File(); }
    // The preference store is lost (cleared by the system, or moved aside as unreadable).
    void LosePreferences() {
        // The file has to be gone before Open() reads it. Restart() would not do here: it saves
        // first and would put the lost values back on disk.
        std::filesystem::remove(PreferencesFile());
        Open();
    }
    // Matches by name prefix only, and directory order is unspecified, so callers may index the
    // result only once they know it holds a single file.
    std::vector<std::filesystem::path> SetAsideFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("qm7save.dat.bad-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // A profile with progress on disk and in the save file.
    Player* PlayedProfile() {
        // LevelCompleted() comes last because booking the room is what saves. Stage, room and
        // achievements set after it would be missing from the files the tests read next.
        Player* p = Player::Instance();
        p->SetPlayerName("Saver");
        p->currentStage = 4;
        p->gameLevel = 3;
        AchievementManager::Instance().blast_colorbomb = 17;
        AchievementManager::Instance().achievementUnlocked[AC_COMPLETE_THE_1ST_LEVEL] = true;
        p->LevelCompleted({4200, 2, 3});
        return p;
    }
    // The baseline record from which the refusal cases each spoil one field, so that a refusal can
    // be traced to that field.
    GameData Valid() {
        GameData data;
        data.PlayerId = "TQ1";
        data.CurrentStage = 2;
        data.TotalScore = 10;
        data.TotalStar = 1;
        data.StageLevelInfo = StageRoomTable::Empty();
        data.PlayerName = "P";
        return data;
    }
};

TEST_F(SaveFileTest, TheEssentialsComeBackIntoAnEmptyStore) {
    Player* p = PlayedProfile();
    // Copies of the texts, since the Player they come from does not outlive LosePreferences().
    const std::string id = p->tqPlayerId;
    const std::string table = p->CurrentStageLevelInfo();
    const std::string achievements = AchievementManager::Instance().AchievementInfoText();
    {
        test::LogCapture log;
        p->WriteOrRestoreSaveFile();
        EXPECT_TRUE(log.Contains("Write to qm7save.dat success"));
    }
    // The table holds two fields a room, best score then stars. Room index 3 was booked, so three
    // empty rooms give six zeros before 4200|2.
    const std::string json = *Cipher().Decrypt(ReadText(SaveFile::Path()));
    EXPECT_TRUE(json.starts_with("{\"PlayerId\":\"" + id +
                                 "\",\"CurrentStage\":4,\"TotalScore\":4200,\"TotalStar\":2,"
                                 "\"StageLevelInfo\":\"0|0|0|0|0|0|4200|2|0|"))
        << json;
    EXPECT_TRUE(json.ends_with(",\"PlayerName\":\"Saver\"}")) << json;

    // The new profile starts with no score and another id, so the values found after the restore
    // can only have come from the save file.
    LosePreferences();
    p = Player::Instance();
    EXPECT_EQ(p->totalScore, 0);
    EXPECT_NE(p->tqPlayerId, id);
    {
        test::LogCapture log;
        p->WriteOrRestoreSaveFile();
        EXPECT_TRUE(log.Contains("Restore from qm7save.dat success"));
    }
    // A plain Open() and not Restart(), which would save first and hide a restore that had changed
    // memory alone.
    Open(); // the restore is on disk
    p = Player::Instance();
    EXPECT_EQ(p->tqPlayerId, id);
    EXPECT_EQ(p->tqPlayerName, "Saver");
    EXPECT_EQ(p->currentStage, 4);
    EXPECT_EQ(p->totalScore, 4200);
    EXPECT_EQ(p->totalStar, 2);
    EXPECT_EQ(p->CurrentStageLevelInfo(), table);
    EXPECT_EQ(AchievementManager::Instance().AchievementInfoText(), achievements);
    EXPECT_EQ(AchievementManager::Instance().blast_colorbomb, 17);

    // With both files gone there is nothing to restore, and a profile without score must not
    // create a save file of its own.
    LosePreferences();
    test::LogCapture log;
    std::filesystem::remove(SaveFile::Path());
    Player::Instance()->WriteOrRestoreSaveFile();
    EXPECT_TRUE(log.Contains("TotalScore == 0 but no qm7save.dat found"));
    EXPECT_FALSE(std::filesystem::exists(SaveFile::Path()));
}

TEST_F(SaveFileTest, ProgressPastTheLastLevelFileComesBackWhenThePreferencesAreLost) {
    Player* p = Player::Instance();
    // Beyond the level files but still within the playable range. The plausibility check on
    // reading must use the playable limit, or such a player would lose the profile as a damaged
    // file.
    p->currentStage = 1500;
    p->LevelCompleted({900, 1, 1});
    const std::string id = p->tqPlayerId;
    LosePreferences();
    p = Player::Instance();
    ASSERT_EQ(p->currentStage, 1);
    {
        test::LogCapture log;
        p->WriteOrRestoreSaveFile();
        EXPECT_TRUE(log.Contains("Restore from qm7save.dat success"));
        EXPECT_FALSE(log.Contains("Read file error"));
    }
    EXPECT_TRUE(SetAsideFiles().empty()) << "the save file is not set aside";
    Open();
    p = Player::Instance();
    EXPECT_EQ(p->tqPlayerId, id);
    EXPECT_EQ(p->currentStage, 1500);
    EXPECT_EQ(p->totalScore, 900);
}

TEST_F(SaveFileTest, StoredProgressThatNoLongerDecryptsComesBackFromTheSaveFile) {
    Player* p = PlayedProfile();
    const std::string table = p->CurrentStageLevelInfo();
    // The room table's stored value is damaged; everything else in the store is fine.
    PreferenceStore& raw = AppPreferences::Shared().Store();
    // Written beneath the encrypting layer, so the value is no valid ciphertext. The key must be
    // built just as that layer builds it. Otherwise this adds a stray entry and leaves the table
    // intact, which the comparison after Open() would show.
    raw.Set("e:" + Cipher().KeyedHash(Player::kStageLevelInfo), "damaged");
    ASSERT_TRUE(raw.Save());
    const std::string saveFile = ReadText(SaveFile::Path());

    Open();
    p = Player::Instance();
    EXPECT_NE(p->CurrentStageLevelInfo(), table) << "the damaged table reads as empty";
    p->WriteOrRestoreSaveFile();
    EXPECT_EQ(p->CurrentStageLevelInfo(), table);
    EXPECT_EQ(p->totalScore, 4200);
    Open();
    EXPECT_EQ(Player::Instance()->CurrentStageLevelInfo(), table) << "the restore is on disk";
    // Compared as plain text, so that the check does not depend on equal text encrypting to equal
    // bytes.
    EXPECT_EQ(*Cipher().Decrypt(ReadText(SaveFile::Path())), *Cipher().Decrypt(saveFile));
}

TEST_F(SaveFileTest, ADamagedForeignOrImplausibleFileIsSetAsideAndChangesNothing) {
    const std::string good = Cipher().Encrypt(SaveFile::ToJson(Valid()));
    TextCipher foreign(KeyMaterial{"another password", "another salt"});
    // Encrypts the spoiled record with the right key, so it gets through decryption and has to be
    // refused for its content.
    auto record = [&](const std::function<void(GameData&)>& change) {
        GameData data = Valid();
        change(data);
        return Cipher().Encrypt(SaveFile::ToJson(data));
    };
    struct Case {
        const char* what;
        std::string file;
    };
    // The cases go from outside in: bytes that do not decrypt, then text of the wrong shape, then
    // single values out of range. In the table "0|0|...", substr(2) drops the first field and
    // leaves 199 of 200, and position 2 is the star field of the first room.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"not ours", "hello, world"},
        {"other key material", foreign.Encrypt(SaveFile::ToJson(Valid()))},
        {"not an object", Cipher().Encrypt("[1,2,3]")},
        {"a member missing", Cipher().Encrypt("{\"PlayerId\":\"TQ1\",\"CurrentStage\":2,\"TotalScore\":10}")},
        {"a member of another type",
         Cipher().Encrypt("{\"PlayerId\":\"TQ1\",\"CurrentStage\":\"2\",\"TotalScore\":10,"
                          "\"TotalStar\":1,\"StageLevelInfo\":\"\",\"AchievementInfo\":"
                          "\"\",\"PlayerName\":\"P\"}")},
        {"empty id", record([](GameData& d) { d.PlayerId.clear(); })},
        {"stage 0", record([](GameData& d) { d.CurrentStage = 0; })},
        {"a stage past any the game plays",
         record([](GameData& d) { d.CurrentStage = GameConstants::kMaxPlayableStage + 1; })},
        {"negative score", record([](GameData& d) { d.TotalScore = -5; })},
        {"negative stars", record([](GameData& d) { d.TotalStar = -1; })},
        {"199 fields", record([](GameData& d) { d.StageLevelInfo = d.StageLevelInfo.substr(2); })},
        {"4 stars", record([](GameData& d) { d.StageLevelInfo.replace(2, 1, "4"); })},
        {"bad achievements", record([](GameData& d) { d.AchievementInfo = "True,Yes,"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LosePreferences();
        // Leftovers of the previous case would spoil the count of exactly one file below.
        for (const auto& aside : SetAsideFiles()) {
            std::filesystem::remove(aside);
        }
        WriteText(SaveFile::Path(), c.file);
        Player* p = Player::Instance();
        const std::string id = p->tqPlayerId;
        test::LogCapture log;
        p->WriteOrRestoreSaveFile();
        EXPECT_TRUE(log.Contains("Read file error"));
        EXPECT_FALSE(log.Contains("Restore from qm7save.dat success"));
        // The id is still the one made for the new profile, not the TQ1 of the records.
        EXPECT_EQ(p->tqPlayerId, id);
        EXPECT_EQ(p->totalScore, 0);
        EXPECT_EQ(p->currentStage, 1);
        const auto aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u) << "the file is kept aside";
        EXPECT_EQ(ReadText(aside[0]), c.file);
        EXPECT_FALSE(std::filesystem::exists(SaveFile::Path()));
    }
}

// Three files meet the same profile of 4200 points: its own with fewer points, another player's
// with more, and its own with more. Only the last may replace it, so both the id and the progress
// count.
TEST_F(SaveFileTest, AnOlderOrForeignSaveNeverReplacesNewerProgress) {
    Player* p = PlayedProfile();
    GameData older = p->CurrentGameData();
    older.TotalScore = 1000;
    // The same stage as the profile's, which leaves the score alone to mark this record as older.
    older.CurrentStage = 4;
    ASSERT_TRUE(SaveFile::Write(older, Cipher()));
    p->WriteOrRestoreSaveFile();
    EXPECT_EQ(p->totalScore, 4200);
    EXPECT_EQ(SaveFile::Read(Cipher()).data.TotalScore, 4200) << "the file is brought up to date";

    GameData other = p->CurrentGameData();
    other.PlayerId = "TQsomeoneelse";
    // Far above 4200, so that only the differing id can keep this record out.
    other.TotalScore = 99999;
    ASSERT_TRUE(SaveFile::Write(other, Cipher()));
    p->WriteOrRestoreSaveFile();
    EXPECT_EQ(p->totalScore, 4200);
    EXPECT_NE(p->tqPlayerId, "TQsomeoneelse");

    // The same player further on (the preference file lost its last writes) is taken back.
    GameData ahead = p->CurrentGameData();
    ahead.TotalScore = 5000;
    ahead.CurrentStage = 5;
    ASSERT_TRUE(SaveFile::Write(ahead, Cipher()));
    p->WriteOrRestoreSaveFile();
    EXPECT_EQ(p->totalScore, 5000);
    EXPECT_EQ(p->currentStage, 5);
}

TEST_F(SaveFileTest, AFailedWriteIsReportedAndKeepsThePreviousFile) {
    Player* p = PlayedProfile();
    const std::string before = ReadText(SaveFile::Path());
    // Makes the new record differ from the one on disk, so that an overwrite would show in the
    // comparison at the end.
    p->currentStage = 9;
    test::LogCapture log;
    test::FileSizeLimit full(4); // as on a full disk
    EXPECT_FALSE(p->WriteSaveFile());
    EXPECT_TRUE(log.Contains("Write file error"));
    EXPECT_FALSE(log.Contains("Write to qm7save.dat success"));
    EXPECT_EQ(ReadText(SaveFile::Path()), before);
}

// A child books rooms without pause (each booking saves the preference file and the save
// file); it is killed at random moments. Whatever the moment, both files load afterwards, and
// no progress that reached the disk goes back.
TEST_F(SaveFileTest, KillingTheProgramInTheMiddleOfSavesLeavesLoadableFiles) {
    // A fixed seed repeats the delays, though where a kill lands still depends on scheduling.
    std::mt19937 random(20261223);
    long long lastTotal = 0;
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The pipe tells the parent that the first booking is done. Killed earlier, a child might
        // have gained nothing and the growing total could not be checked.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Drops the objects inherited through fork(), so the child continues from what the
            // last kill left on disk.
            Open();
            Player* p = Player::Instance();
            for (int i = 0;; ++i) {
                p->gameLevel = i % 30;
                // Always 10 above the room's best: every booking gains.
                p->LevelCompleted({p->cachedStageScore[p->gameLevel] + 10, 1, 2});
                AchievementManager::Instance().blast_smallbomb++;
                if (i == 0) {
                    // One booking is on disk: from now on the kill may land anywhere.
                    const char byte = 1;
                    [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and does not wait forever.
        const bool saved = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (saved) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Checked only after the kill and the wait, because a failed assertion leaves the test and
        // would otherwise leave the endless child running.
        ASSERT_TRUE(saved) << "the child did not get to save";

        {
            // Opened before Open() so that this store is the first to meet the file after the kill
            // and is the one to report damage. The scope closes it before the profile opens the
            // same file.
            PreferenceStore store(PreferencesFile());
            EXPECT_FALSE(store.MovedAside().has_value()) << "the preference file was damaged";
        }
        test::LogCapture log;
        Open();
        Player* p = Player::Instance();
        EXPECT_GT(p->totalScore, lastTotal) << "each run booked at least one room";
        lastTotal = p->totalScore;
        const SaveFile::ReadResult file = SaveFile::Read(Cipher());
        ASSERT_EQ(file.status, SaveFile::Status::OK) << file.error;
        EXPECT_EQ(file.data.PlayerId, p->tqPlayerId);
        // A kill between the two saves may leave the save file one booking behind, say 110 against
        // 120, which is allowed. The reverse would mean the copy was written first.
        EXPECT_LE(file.data.TotalScore, p->totalScore) << "the save file never runs ahead of the profile";
        EXPECT_FALSE(log.Contains("does not parse"));
    }
}

} // namespace
} // namespace km
