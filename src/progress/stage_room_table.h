// The stage room table: best score and best stars (0..3) of each of the 100 room slots of the
// current stage, stored as "score|stars|" per room (200 fields). Parse is strict, so callers
// can tell a table the game wrote from a damaged or foreign one.
#pragma once

#include "rules/game_constants.h"

#include <array>
#include <optional>
#include <string>

namespace km {

struct StageRoomTable {
    static constexpr int kRooms = GameConstants::kMaxLevelPerStage;
    static constexpr int kFields = 2 * kRooms;
    static constexpr int kMaxStars = 3;

    std::array<int, kRooms> score{};
    std::array<int, kRooms> star{};

    std::string Format() const;
    // The text of a fresh table: "0|" two hundred times.
    static std::string Empty();
    // Nothing (and `error` says why) unless the text has exactly 200 fields, each followed by
    // "|", scores whole numbers >= 0 and stars 0..3.
    static std::optional<StageRoomTable> Parse(const std::string& text, std::string* error = nullptr);
    // What can be read of a damaged text: fields in order as far as they parse, the rest 0.
    static StageRoomTable ParseLenient(const std::string& text);
};

} // namespace km
