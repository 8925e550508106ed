/*
 * Plays a room several times with two bots and boils the plays down to a rating from 1 to 5. Rate
 * gives each play its own seed and sorts the results by bot, Summarize turns them into medians,
 * effort and the share of lost plays, and RatingOf makes the rating from the last two. CsvHeader,
 * CsvRow and ParseCsvRow share one column order and have to change together.
 */
#include "levels/tools/room_rater.h"

#include "board/auto_play_room.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace km {

namespace {

// Nearest rank: the smallest value with at least `share` of the values at or below it.
int Percentile(std::vector<int> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Five values at 0.5 give ceil(2.5) = 3, the third smallest; four give 2, the lower of the
    // middle two. The clamp keeps a share of 0 from reaching before the first value.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

int Effort(const std::vector<RoomPlay>& plays, int moveLimit) {
    std::vector<int> moves;
    for (const RoomPlay& p : plays) {
        // A lost play counts as at least the full move limit, so a room that ended early at move
        // 45 of 60 weighs 60 and does not look easy.
        moves.push_back(p.won ? p.moves : std::max(p.moves, moveLimit));
    }
    return Percentile(moves, 0.5);
}

} // namespace

// The same arguments always give the same seed, so any play can be repeated alone. A stage takes a
// step of 131, which keeps rooms of neighbouring stages apart up to index 130: stage 1 room 130
// gives 262, stage 2 room 0 gives 263. Unsigned overflow simply wraps.
std::uint64_t RoomRater::PlaySeed(std::uint64_t runSeed, RATING_BOT bot, int stage, int roomIndex, int play) {
    const std::uint64_t mixed =
        runSeed * 0x100000001B3ull + static_cast<std::uint64_t>(play) * 2u + static_cast<std::uint64_t>(bot);
    // splitmix64 of the run, the stage and the room, so neighbouring plays get unrelated streams.
    std::uint64_t z = mixed + 0x9E3779B97F4A7C15ull * (static_cast<std::uint64_t>(stage) * 131u +
                                                       static_cast<std::uint64_t>(roomIndex) + 1u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

RoomPlay RoomRater::PlayOnce(RATING_BOT bot, int stage, int roomIndex, std::uint64_t seed, int moveLimit) {
    if (bot == RATING_BOT::PLAYER_MODEL) {
        return PlayerModelRoom::Play(stage, roomIndex, seed, moveLimit);
    }
    const AutoPlayRoomResult r = AutoPlayRoom::Play(stage, roomIndex, seed, moveLimit);
    RoomPlay play;
    // The debug bot's result is put into the same shape as the player model's, with finished
    // standing for won, so later steps treat both alike.
    play.won = r.finished;
    play.ended = r.ended;
    play.moves = r.moves;
    play.gameSeconds = r.gameSeconds;
    play.frames = r.frames;
    play.setupError = r.setupError;
    return play;
}

RoomRating RoomRater::Rate(int stage, int roomIndex, int plays, std::uint64_t runSeed, int moveLimit) {
    std::vector<RoomPlay> autoPlays;
    std::vector<RoomPlay> modelPlays;
    for (int p = 0; p < plays; ++p) {
        for (const RATING_BOT bot : {RATING_BOT::AUTOPLAY, RATING_BOT::PLAYER_MODEL}) {
            RoomPlay play =
                PlayOnce(bot, stage, roomIndex, PlaySeed(runSeed, bot, stage, roomIndex, p), moveLimit);
            // One failed setup ends the rating: the plays so far are dropped, and only the stage,
            // the room number and the error are filled in.
            if (!play.setupError.empty()) {
                RoomRating failed;
                failed.stage = stage;
                failed.room = roomIndex + 1;
                failed.setupError = play.setupError;
                return failed;
            }
            (bot == RATING_BOT::AUTOPLAY ? autoPlays : modelPlays).push_back(play);
        }
    }
    return Summarize(stage, roomIndex, autoPlays, modelPlays, moveLimit);
}

int RoomRater::RatingOf(int effort, double abandonShare) {
    int rating = 5;
    for (int i = 0; i < 4; ++i) {
        // The first bound that holds decides, so the bounds must ascend; an effort equal to a
        // bound gets the easier rating, and one above all four stays at 5.
        if (effort <= kEffortBounds[i]) {
            rating = i + 1;
            break;
        }
    }
    // Lost plays can only raise the rating. The higher share is tested first, since the test below
    // would catch it too and settle for 4.
    if (abandonShare >= kVeryHardAbandonShare) {
        return 5;
    }
    if (abandonShare >= kHardAbandonShare) {
        return std::max(rating, 4);
    }
    return rating;
}

RoomRating RoomRater::Summarize(int stage, int roomIndex, const std::vector<RoomPlay>& autoPlays,
                                const std::vector<RoomPlay>& modelPlays, int moveLimit) {
    RoomRating r;
    r.stage = stage;
    r.room = roomIndex + 1;
    std::vector<int> won;
    int abandoned = 0;
    for (const auto* list : {&autoPlays, &modelPlays}) {
        for (const RoomPlay& p : *list) {
            r.plays += 1;
            // Only won plays enter the median and the 90th percentile, for both bots together. If
            // no play was won, both are 0 and the loss shows in abandonShare and the efforts.
            if (p.won) {
                won.push_back(p.moves);
            } else {
                abandoned += 1;
            }
        }
    }
    // Without plays the share below would divide by zero, so the other fields keep their defaults.
    if (r.plays == 0) {
        return r;
    }
    r.medianMoves = Percentile(won, 0.5);
    r.p90Moves = Percentile(won, 0.9);
    r.abandonShare = static_cast<double>(abandoned) / static_cast<double>(r.plays);
    r.autoPlayEffort = Effort(autoPlays, moveLimit);
    r.playerModelEffort = Effort(modelPlays, moveLimit);
    // A bot without plays has effort 0, which would pull the blend down, so the other bot's effort
    // is then used alone.
    const double effort = autoPlays.empty()    ? r.playerModelEffort
                          : modelPlays.empty() ? r.autoPlayEffort
                                               : kPlayerModelShare * r.playerModelEffort +
                                                     (1.0 - kPlayerModelShare) * r.autoPlayEffort;
    r.rating = RatingOf(static_cast<int>(std::lround(effort)), r.abandonShare);
    return r;
}

std::string RoomRater::CsvHeader() {
    return "stage,room,plays,median_moves,p90_moves,abandon_share,rating,autoplay_effort,model_effort";
}

std::string RoomRater::CsvRow(const RoomRating& r) {
    // Eight 32-bit numbers of up to 11 characters, eight commas and a share such as 0.250 come to
    // 101 characters, well within the buffer.
    char line[160];
    std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%.3f,%d,%d,%d", r.stage, r.room, r.plays, r.medianMoves,
                  r.p90Moves, r.abandonShare, r.rating, r.autoPlayEffort, r.playerModelEffort);
    return line;
}

std::optional<RoomRating> RoomRater::ParseCsvRow(const std::string& line) {
    RoomRating r;
    char tail = 0;
    // sscanf returns how many fields it filled. Seven reach up to the rating, so rows without the
    // two effort columns are accepted and keep the defaults there. The tenth, a single character,
    // catches what follows a full row, and only a line break may stand there. The header line
    // fills none and is rejected.
    const int n = std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%lf,%d,%d,%d%c", &r.stage, &r.room, &r.plays,
                              &r.medianMoves, &r.p90Moves, &r.abandonShare, &r.rating, &r.autoPlayEffort,
                              &r.playerModelEffort, &tail);
    if (n < 7 || (n == 10 && tail != '\r' && tail != '\n') || r.rating < 1 || r.rating > 5 || r.stage < 1 ||
        r.room < 1) {
        return std::nullopt;
    }
    return r;
}

} // namespace km
