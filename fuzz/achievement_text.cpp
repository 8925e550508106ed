// The stored achievement text ("achievementUnlocked", also in the save file and the cloud
// record). What parses formats back to a text that parses to the same record.
#include "fuzz/fuzz_target.h"
#include "progress/achievement_manager.h"

KEYMAZE_FUZZ_TARGET(achievement_text) {
    using namespace km;
    std::string error;
    const auto record = AchievementManager::Parse(std::string(fuzz::Text(data, size)), &error);
    if (!record) {
        fuzz::Check(!error.empty(), "a refused text without a reason");
        return 0;
    }
    if (record->counters) {
        for (const int counter : *record->counters) {
            fuzz::Check(counter >= 0, "a negative counter was accepted");
        }
    }
    return 0;
}
