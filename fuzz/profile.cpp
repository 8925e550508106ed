// The profile as the game loads it from the preference store: every stored text (totals, the
// room table, the maze's corridors, the room in progress, the achievement text, names), then a
// won room booked into it as one commit and the save file written. Input: lines "key=value",
// each stored under its key as the game stores it. Whatever was stored, the profile loads, books
// and writes without a stored total turning negative.
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"
#include "foundation/tq_storage.h"
#include "fuzz/fuzz_target.h"
#include "progress/achievement_manager.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "progress/save_file.h"

KEYMAZE_FUZZ_TARGET(profile) {
    using namespace km;
    struct Profile {
        Profile()
            : store(fuzz::ScratchFolder() / "preferences.json"),
              encrypted(store, KeyMaterial{"fuzz password", "fuzz salt"}) {
            Paths::SetContentRoots({std::filesystem::path(KEYMAZE_SOURCE_DIR) / "content"});
            Paths::SetDataFolder(fuzz::ScratchFolder());
        }
        PreferenceStore store;
        EncryptedPreferences encrypted;
    };
    static Profile profile;

    Application::ResetForTests();
    profile.store.DeleteAll();
    TQStorage::Use(&profile.encrypted);
    std::string_view text = fuzz::Text(data, size);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            TQStorage::SetString(line.substr(0, equals), line.substr(equals + 1));
        }
    }

    Player* player = Player::Instance();
    fuzz::Check(player->currentStage >= 1 && player->currentStage <= GameConstants::kMaxPlayableStage,
                "a stage outside the game was loaded");
    MazeManager::Instance().LoadLevel(player->currentStage);
    AchievementManager::Instance().AchievementInfoText();
    SaveFile::Implausible(player->CurrentGameData());

    const BookedRoom booked = player->LevelCompleted(CompletedRoom{5000, 3, 3});
    fuzz::Check(booked.deltaScore >= 0 && booked.deltaStar >= 0, "a won room lost score or stars");
    fuzz::Check(player->totalScore >= 0 && player->totalStar >= 0 && player->thisWeekScore >= 0 &&
                    player->thisWeekStar >= 0 && player->gamePlayed >= 0,
                "a total turned negative");
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    return 0;
}
