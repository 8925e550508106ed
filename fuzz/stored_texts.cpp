// The small texts the profile keeps beside its tables: the maze's corridors ("mazePathString"),
// stored numbers (invariant decimal texts) and names. Fast enough to reach corners the whole
// profile target, which loads and books a profile per input, reaches rarely.
#include "foundation/tq_storage.h"
#include "fuzz/fuzz_target.h"
#include "progress/maze_manager.h"
#include "progress/player.h"

#include <cmath>

KEYMAZE_FUZZ_TARGET(stored_texts) {
    using namespace km;
    const std::string text(fuzz::Text(data, size));

    int skipped = 0;
    const auto corridors = MazeManager::ParsePaths(text, &skipped);
    fuzz::Check(skipped >= 0, "a negative count of skipped corridors");
    int skippedAgain = 0;
    fuzz::Check(MazeManager::ParsePaths(MazeManager::FormatPaths(corridors), &skippedAgain) == corridors &&
                    skippedAgain == 0,
                "corridors changed once written");

    if (const auto value = TQStorage::ParseFloat(text)) {
        if (std::isfinite(*value)) {
            const auto again = TQStorage::ParseFloat(TQStorage::FormatFloat(*value));
            fuzz::Check(again.has_value() && *again == *value, "a number changed once written");
        }
    }
    if (const auto value = TQStorage::ParseInt(text)) {
        fuzz::Check(TQStorage::ParseInt(std::to_string(*value)) == value,
                    "a whole number changed once written");
    }

    const std::string cut = Player::CutPlayerName(text);
    fuzz::Check(cut.size() <= text.size() && text.starts_with(cut), "a cut name is not the name's start");
    fuzz::Check(Player::CutPlayerName(cut) == cut, "a cut name is cut again");
    const std::string code = Player::ValidLanguageCode(text);
    fuzz::Check(Player::ValidLanguageCode(code) == code, "a language code is not valid");
    return 0;
}
