// Rates rooms by simulated play: every room is played a number of times by two bots (the debug
// auto-play, which plays the hint or a random move, and the player model, which plays as a
// person would), and its moves to win and its share of plays given up become a rating from
// 1 (very easy) to 5 (very hard). Each play draws its seed from the run's seed, the room and
// the play's number, so a room rates the same whatever order or process it is played in.
#pragma once

#include "levels/tools/player_model_room.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace km {

enum class RATING_BOT : int {
    AUTOPLAY = 0,
    PLAYER_MODEL = 1,
};

struct RoomRating {
    int stage = 1;
    int room = 1; // from 1
    int plays = 0;
    // Moves of the won plays: median and 90th percentile (nearest rank); 0 when none was won.
    int medianMoves = 0;
    int p90Moves = 0;
    double abandonShare = 0.0;
    int rating = 0; // 1..5; 0 when the room could not be played
    // Per bot: median moves of its plays, a given-up play counting as its move limit.
    int autoPlayEffort = 0;
    int playerModelEffort = 0;
    std::string setupError;
};

class RoomRater {
public:
    // Moves after which a bot gives a room up: a person has long left a room by then.
    static constexpr int kDefaultMoveLimit = 150;
    // The player model's effort counts this much more than the debug bot's in the rating: it
    // plays like the people the rating is for.
    static constexpr double kPlayerModelShare = 0.75;
    // Upper bounds of the effort (blended median moves) of ratings 1..4; above is 5. Taken from
    // the quintiles of a sample of every 50th stage, so the shipped rooms spread over all five.
    static constexpr int kEffortBounds[4] = {80, 92, 104, 118};
    // A room given up this often (over both bots; the debug bot gives up most rooms by itself)
    // is rated at least 4, or 5.
    static constexpr double kHardAbandonShare = 0.65;
    static constexpr double kVeryHardAbandonShare = 0.8;

    static RoomPlay PlayOnce(RATING_BOT bot, int stage, int roomIndex, std::uint64_t seed, int moveLimit);
    // The seed of play `play` of one bot in one room.
    static std::uint64_t PlaySeed(std::uint64_t runSeed, RATING_BOT bot, int stage, int roomIndex, int play);
    // `plays` plays with each bot.
    static RoomRating Rate(int stage, int roomIndex, int plays, std::uint64_t runSeed, int moveLimit);
    // The rating of the plays of both bots (autoplay's and the model's, in play order).
    static RoomRating Summarize(int stage, int roomIndex, const std::vector<RoomPlay>& autoPlays,
                                const std::vector<RoomPlay>& modelPlays, int moveLimit);
    static int RatingOf(int effort, double abandonShare);

    // The CSV of `keymaze levels rate`: a header, then one row per room.
    static std::string CsvHeader();
    static std::string CsvRow(const RoomRating& r);
    // A row read back; nothing when it is not one (a header, a blank line, a broken row).
    static std::optional<RoomRating> ParseCsvRow(const std::string& line);
};

} // namespace km
