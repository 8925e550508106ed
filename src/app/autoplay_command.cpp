// `keymaze autoplay`: plays rooms of a stage headless with the debug auto-play bot, as fast
// as the CPU allows, and prints each room's statistics line and a summary. Every room is seeded
// with --seed, as `keymaze board` seeds it, so a room plays the same with any --jobs; jobs are
// separate processes, their results gathered in room order (the engine's state is per thread,
// so rooms could share one process on threads; forked workers measured faster). With an
// explicit --data-dir the won rooms are booked into that folder's profile, in room order by this
// process alone once every room has ended, so the profile is the same with any --jobs.
#include "app/command_registry.h"
#include "app/fork_pool.h"
#include "app/option_checks.h"
#include "app/player_session.h"
#include "board/auto_play_room.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/storage/data_folder_lock.h"
#include "foundation/tq_event_manager.h"
#include "levels/level_json_manager.h"
#include "online/aws_manager.h"
#include "progress/achievement_manager.h"
#include "progress/player_room_binding.h"
#include "rules/game_constants.h"
#include "shell/game_gui.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace km {
namespace {

// Upper end of the --jobs range. Each job is a process of its own, so this bounds how many workers
// one run may ask for.
constexpr int kMaxJobs = 256;

// "GameAutoPlay": the Game scene with the bot playing, at the auto-play speed, and staying on
// the room's end (for screenshots and for watching the rules in the window).
const bool kAutoPlaySceneRegistered =
    (SceneManager::RegisterScene("GameAutoPlay",
                                 [](Scene& scene) {
                                     GameLayer* layer = GameScene::Build(scene, true);
                                     GameGUI::Build(*layer);
                                     layer->bot.autoPlay = true;
                                     layer->bot.autoPlayMoveLimit = 0;
                                     // A callable that does nothing takes the place of the
                                     // new-game request, so whatever raises it at the room's end
                                     // leaves the scene where it is instead of starting another
                                     // room.
                                     layer->player.requestNewGame = [] {};
                                     Time::SetTimeScale(GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
                                 }),
     true);

// What the command line fills in. An empty rooms text means the whole maze and an empty csv means
// no file. The values set here are also the defaults that the help prints, through
// capture_default_str.
struct Options {
    int stage = 1;
    std::string rooms;
    std::uint64_t seed = 1;
    int jobs = 1;
    std::string csv;
    int maxMoves = GameConstants::DEBUG_NO_MOVE_AUTO_PLAY_TIME;
    // "bot": the auto-play's sped-up clock; "player": one frame of 1/60 s of game time each.
    std::string clock = "bot";
};

// Any text but "player" gives the bot's scale, so a new clock name needs a case here as well as in
// the option's IsMember list. At scale 1 a 60 Hz frame is 1/60 s of game time; at the bot's
// tenfold scale it is 10/60, that is 1/6 s.
float ClockTimeScale(const std::string& clock) {
    return clock == "player" ? 1.0f : GameConstants::DEBUG_AUTO_PLAY_TIMESCALE;
}

// The game events of the achievements raised while a room is played: they are replayed into
// the profile's achievements when the room is booked.
constexpr std::size_t kRoomEventCount = kAchievementCounterEvents.size() + 2;
using RoomEvents = std::array<int, kRoomEventCount>;

// Gives each counter slot its event. With a table of n entries, slots 0 to n-1 come from the
// table, slot n is the 30-chain event and slot n+1 the 50-chain one. That is why kRoomEventCount
// adds 2; an index past the end would also give the 50-chain event. Recording and booking both go
// through here, so a slot means the same event in the worker and in the parent.
const char* RoomEventName(std::size_t index) {
    if (index < kAchievementCounterEvents.size()) {
        return kAchievementCounterEvents[index].first;
    }
    return index == kAchievementCounterEvents.size() ? AchievementManager::kEventChains30
                                                     : AchievementManager::kEventChains50;
}

// Counts those events for as long as it lives: one per room played.
class RoomEventRecorder {
public:
    // Registers one listener per slot. The destructor walks the same indices with the same object
    // and methods, so each registration made here is taken back.
    RoomEventRecorder() { Listen(std::make_index_sequence<kRoomEventCount>(), true); }
    ~RoomEventRecorder() { Listen(std::make_index_sequence<kRoomEventCount>(), false); }
    // The listeners hold this object's address, so a copy would count nothing itself, yet its
    // destructor would still try to remove listeners.
    RoomEventRecorder(const RoomEventRecorder&) = delete;
    RoomEventRecorder& operator=(const RoomEventRecorder&) = delete;

    RoomEvents events{};

private:
    // The listener is told nothing here about which event fired, so each slot gets its own
    // instance of this method, with the slot number fixed at compile time.
    template <std::size_t index> void Record() { ++events[index]; }
    // The fold over the comma operator calls the static overload below once per index, from left
    // to right. Method and event name are both derived from the same index, which keeps counter
    // and event paired.
    template <std::size_t... index> void Listen(std::index_sequence<index...>, bool start) {
        (Listen(RoomEventName(index), TQEventManager::Listener::Of(this, &RoomEventRecorder::Record<index>),
                start),
         ...);
    }
    static void Listen(const char* event, const TQEventManager::Listener& listener, bool start) {
        if (start) {
            TQEventManager::StartListening(event, listener);
        } else {
            TQEventManager::StopListening(event, listener);
        }
    }
};

// One room's result and what booking it needs.
struct PlayedRoom {
    AutoPlayRoomResult result;
    // Counts in the slot order of RoomEventName.
    RoomEvents events{};
};

// Both ends are included and count from 1, as the user types them. Run turns them into the
// zero-based indices used everywhere after that.
struct RoomRange {
    int first = 1;
    int last = 1;
};

// "A-B" or "A", rooms from 1.
std::optional<RoomRange> ParseRooms(const std::string& text) {
    // "3-7" reads 3, then the dash, then 7. For "5" the read of the dash fails and last keeps the
    // copy of first, giving 5 to 5. The upper limit is not checked here, since it depends on the
    // stage's level file; Run does that.
    RoomRange range;
    char dash = 0;
    std::istringstream in(text);
    if (!(in >> range.first)) {
        return std::nullopt;
    }
    range.last = range.first;
    if (in >> dash) {
        if (dash != '-' || !(in >> range.last)) {
            return std::nullopt;
        }
    }
    // Catches text after a complete range: "3-7x" leaves "x" and is refused. The same test turns
    // down "0-4" for its first room and "7-3" for its order.
    std::string rest;
    if (in >> rest || range.first < 1 || range.last < range.first) {
        return std::nullopt;
    }
    return range;
}

double WallSeconds() {
    // The steady clock does not jump when the system time is set. Its zero point is arbitrary, so
    // just the difference of two readings means something.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This thread's CPU time: what a frame costs, whatever else the machine runs.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One room's result as one line of the worker pipe (tab-separated; the statistics line last).
std::string Encode(int index, const PlayedRoom& played) {
    // Writes 26 fields in the order in which Decode reads them by number, so a field added or
    // moved here must change there too. Tab separates the fields and newline ends the line, so the
    // text fields must contain neither.
    const AutoPlayRoomResult& r = played.result;
    std::ostringstream out;
    // Seventeen significant digits are enough for a double to come back from text with the same
    // value, so the trip through the pipe does not alter times.
    out.precision(17);
    out << index << '\t' << r.room << '\t' << r.finished << '\t' << r.ended << '\t' << r.moves << '\t'
        << r.score << '\t' << r.coins << '\t' << r.maxCoins << '\t' << r.stars << '\t' << r.shuffles << '\t'
        << r.gameSeconds << '\t' << r.frames << '\t' << r.wallSeconds << '\t' << r.busiestFrameSeconds << '\t'
        << r.setupError << '\t' << r.roomSeconds << '\t' << r.anySpiderHit << '\t' << r.anyIceBombMelt << '\t'
        << r.endedRoom.levelDropLadyBugChance << '\t' << r.endedRoom.levelDropIceBombChance << '\t';
    // The counts share one field, each followed by a comma, such as "2,0,1,". Decode splits that
    // field again with its own stream.
    for (const int count : played.events) {
        out << count << ',';
    }
    out << '\t' << r.abandoned << '\t' << r.unplayableReason << '\t' << r.cpuSeconds << '\t'
        << r.busiestFrameCpuSeconds << '\t' << r.statistics << '\n';
    return out.str();
}

// Reads one line of Encode back. On false, index and played may be partly filled, so the caller
// has to drop them. The stage is not part of the line; the caller sets it.
bool Decode(const std::string& line, int& index, PlayedRoom& played) {
    AutoPlayRoomResult& r = played.result;
    std::vector<std::string> f;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) {
        f.push_back(field);
    }
    // Encode writes 26 fields, but getline yields no last field when the text ends in a tab. A
    // room with empty statistics therefore arrives as 25, and the statistics are read below just
    // when a 26th is there. Empty fields in the middle, such as a blank set-up error, do keep
    // their place.
    if (f.size() < 25) {
        return false;
    }
    // The number conversions throw on text that is no number or out of range. The catch turns that
    // into false, so a damaged line counts as a missing result and does not end the run.
    try {
        index = std::stoi(f[0]);
        r.room = std::stoi(f[1]);
        r.finished = f[2] == "1";
        r.ended = f[3] == "1";
        r.moves = std::stoi(f[4]);
        r.score = std::stoi(f[5]);
        r.coins = std::stoi(f[6]);
        r.maxCoins = std::stoi(f[7]);
        r.stars = std::stoi(f[8]);
        r.shuffles = std::stoi(f[9]);
        r.gameSeconds = std::stod(f[10]);
        r.frames = std::stol(f[11]);
        r.wallSeconds = std::stod(f[12]);
        r.busiestFrameSeconds = std::stod(f[13]);
        r.setupError = f[14];
        r.roomSeconds = std::stod(f[15]);
        r.anySpiderHit = f[16] == "1";
        r.anyIceBombMelt = f[17] == "1";
        r.endedRoom.levelDropLadyBugChance = std::stof(f[18]);
        r.endedRoom.levelDropIceBombChance = std::stof(f[19]);
        std::istringstream events(f[20]);
        std::string count;
        for (int& value : played.events) {
            if (!std::getline(events, count, ',')) {
                return false;
            }
            value = std::stoi(count);
        }
        // The ended room repeats values already sent, so they are copied from the result instead
        // of being sent twice. Booking works from this link: a further value it needs must be
        // added to the line or set here.
        r.endedRoom.levelScore = r.score;
        r.endedRoom.levelCoin = r.coins;
        r.endedRoom.levelMaxCoin = r.maxCoins;
        r.endedRoom.levelMovedStep = r.moves;
        r.abandoned = f[21] == "1";
        r.unplayableReason = f[22];
        r.cpuSeconds = std::stod(f[23]);
        r.busiestFrameCpuSeconds = std::stod(f[24]);
        r.statistics = f.size() > 25 ? f[25] : "";
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

PlayedRoom PlayOne(const Options& options, int roomIndex) {
    // Has to exist before Play starts, or events raised early in the room would be missed. Its
    // counts are copied out before it goes out of scope and stops listening.
    RoomEventRecorder recorder;
    PlayedRoom played;
    // Every room from the run's seed itself: `keymaze board --seed N` shows the board it began with.
    played.result = AutoPlayRoom::Play(options.stage, roomIndex, options.seed, options.maxMoves, WallSeconds,
                                       CpuSeconds, ClockTimeScale(options.clock));
    played.events = recorder.events;
    return played;
}

// Books the won rooms into the data folder's profile in room order, each as the game books a
// won room (its achievement events, its end, one commit). Only rooms of the profile's stage.
int BookRooms(const Options& options, const std::vector<int>& indices,
              const std::map<int, PlayedRoom>& results) {
    Player& player = PlayerSession::Open();
    if (player.currentStage != options.stage) {
        std::cerr << "keymaze autoplay: the profile in " << Paths::DataFolder().string() << " is at stage "
                  << player.currentStage << "; the rooms of stage " << options.stage << " are not booked\n";
        // A profile at another stage is reported but is not an error, so the exit status stays
        // what the played rooms made it.
        return 0;
    }
    int code = 0;
    bool booked = false;
    for (const int index : indices) {
        const auto it = results.find(index);
        // Rooms without a result and rooms that were not won leave no trace in the profile.
        if (it == results.end() || !it->second.result.finished) {
            continue;
        }
        booked = true;
        const PlayedRoom& played = it->second;
        // The steps for one room follow in a fixed order: this mark, the room's events, entering
        // the room, booking its end. Moving the mark behind the events would make it cover what
        // this very room raised.
        AchievementManager::Instance().MarkAchievementUnlockedForLevelStart();
        for (std::size_t event = 0; event < kRoomEventCount; ++event) {
            // The recorder counted one per raised event, so a count of 3 is replayed as three
            // triggers.
            for (int n = 0; n < played.events[event]; ++n) {
                TQEventManager::TriggerEvent(RoomEventName(event));
            }
        }
        PlayerSession::EnterRoom(player, index);
        // A copy, because the results are const here. The worker's line carries no stage, room
        // index or board, so the first two are set from the profile and this index, and the board
        // string is left empty.
        PlayerRoomLink link = played.result.endedRoom;
        link.currentStage = player.currentStage;
        link.gameLevel = index;
        link.levelBoardString.clear();
        PlayerRoomBinding::RoomEnd end;
        end.seconds = static_cast<float>(played.result.roomSeconds);
        end.anySpiderHit = played.result.anySpiderHit;
        end.anyIceBombMelt = played.result.anyIceBombMelt;
        if (!PlayerRoomBinding::BookRoom(player, link, end).saved) {
            std::cerr << "keymaze autoplay: stage " << options.stage << " room " << index + 1
                      << ": the profile in " << Paths::DataFolder().string() << " could not be written\n";
            // A failed save is remembered for the exit status, and the loop goes on with the later
            // rooms.
            code = 1;
        }
    }
    // Done once after the whole loop, not per room, since EnterRoom chooses each room explicitly
    // above. When no room was won the profile is not moved on.
    if (booked) {
        // On as after the last win, so the profile's room is not one already won.
        PlayerSession::MoveOnAfterWin(player);
    }
    // Asks for an existing instance instead of creating one: if nothing has set it up by now,
    // there is nothing to finish.
    if (AWSManager* aws = AWSManager::ExistingInstance()) {
        aws->FinishRequests(); // the uploads of the booked rooms
    }
    return code;
}

int Run(const Options& options, bool bookRooms) {
    if (bookRooms) {
        // Said before the rooms are played, not after: another game has the profile.
        DataFolderLock::HoldForRun(Paths::DataFolder());
    }
    // An empty result stands for two cases, no --rooms at all and a text that does not parse. The
    // next test tells them apart by the option's text, and just the second ends the run.
    const std::optional<RoomRange> range =
        options.rooms.empty() ? std::optional<RoomRange>() : ParseRooms(options.rooms);
    if (!options.rooms.empty() && !range) {
        std::cerr << "keymaze autoplay: --rooms wants A-B or A with rooms from 1, got \"" << options.rooms
                  << "\"\n";
        return 2;
    }
    const std::string file = LevelJSONManager::LevelResourceName(options.stage);
    LevelJSONManager& manager = LevelJSONManager::Instance();
    if (!Resources::Find(file) || !manager.Load(file) || manager.RoomCount() == 0) {
        std::cerr << "keymaze autoplay: no readable level file for stage " << options.stage << " (" << file
                  << ")\n";
        return 1;
    }
    // The smaller of the two counts rules: with 12 rooms in the file and a total of 10, rooms 1 to
    // 10 can be played.
    const int roomCount = std::min(manager.RoomCount(), GameConstants::GetTotalRooms(options.stage));
    const RoomRange rooms = range.value_or(RoomRange{1, roomCount});
    // Checking the last room is enough, because ParseRooms has already made sure that the first is
    // at least 1 and not above the last.
    if (rooms.last > roomCount) {
        std::cerr << "keymaze autoplay: stage " << options.stage << " has rooms 1-" << roomCount << ", not "
                  << rooms.last << "\n";
        return 1;
    }
    // "3-5" becomes 2, 3, 4. Messages that print an index add the 1 back.
    std::vector<int> indices;
    for (int room = rooms.first; room <= rooms.last; ++room) {
        indices.push_back(room - 1);
    }
    const double start = WallSeconds();
    // Keyed by the zero-based index, so the order in which workers answer does not matter; the
    // loops below look the rooms up in the order of indices.
    std::map<int, PlayedRoom> results;
    // Every room goes through the workers' encoding, even with one job, so the booked profile
    // cannot differ by --jobs.
    RunInForks(
        static_cast<int>(indices.size()), options.jobs,
        [&](int i) {
            // This part runs in a worker process, so nothing it changes in memory reaches the
            // parent. The returned line is all that does.
            std::string line = Encode(indices[static_cast<std::size_t>(i)],
                                      PlayOne(options, indices[static_cast<std::size_t>(i)]));
            line.pop_back(); // the pool ends each answer with its own newline
            return line;
        },
        [&](int, const std::string& line) {
            // This part runs in the parent. A line that does not decode gets no entry in the map
            // and is reported below as a room without a result.
            PlayedRoom played;
            played.result.stage = options.stage;
            int index = 0;
            if (Decode(line, index, played)) {
                results[index] = played;
            }
        });
    // Covers the playing alone; loading the level file, writing the CSV and booking are outside
    // the speedup figure.
    const double wall = WallSeconds() - start;

    std::ofstream csv;
    if (!options.csv.empty()) {
        // Opened after the rooms have been played. If that fails, the run ends here, before any
        // statistics are printed or any room is booked.
        csv.open(options.csv, std::ios::trunc);
        if (!csv) {
            std::cerr << "keymaze autoplay: cannot write the CSV file " << options.csv << "\n";
            return 1;
        }
        csv << "stage,room,finished,moves,score,coins,max_coins,stars,shuffles,game_s,frames,wall_s,busiest_"
               "frame_s,"
               "statistics\n";
    }
    int finished = 0;
    int abandoned = 0;
    int unplayable = 0;
    long moves = 0;
    double game = 0.0;
    long frames = 0;
    double cpu = 0.0;
    double busiestCpu = 0.0;
    int code = 0;
    for (const int index : indices) {
        const auto it = results.find(index);
        if (it == results.end()) {
            std::cerr << "keymaze autoplay: stage " << options.stage << " room " << index + 1
                      << ": no result (its worker stopped)\n";
            code = 1;
            continue;
        }
        const AutoPlayRoomResult& r = it->second.result;
        // A room that could not be set up has no statistics worth printing, so it is skipped and
        // adds to none of the totals.
        if (!r.setupError.empty()) {
            std::cerr << "keymaze autoplay: stage " << options.stage << " room " << r.room << ": "
                      << r.setupError << "\n";
            code = 1;
            continue;
        }
        // Unlike a set-up error, this does not skip the room: it sets the exit status, and the
        // statistics line and totals below still include it. The same holds for a room that did
        // not end.
        if (!r.unplayableReason.empty()) {
            std::cerr << "keymaze autoplay: stage " << options.stage << " room " << r.room
                      << ": the room cannot be played (" << r.unplayableReason << ")\n";
            code = 1;
        }
        if (!r.ended) {
            std::cerr << "keymaze autoplay: stage " << options.stage << " room " << r.room
                      << ": did not end within the game-time limit\n";
            code = 1;
        }
        std::cout << r.statistics << "\n";
        finished += r.finished ? 1 : 0;
        abandoned += r.abandoned ? 1 : 0;
        unplayable += r.unplayableReason.empty() ? 0 : 1;
        moves += r.moves;
        game += r.gameSeconds;
        frames += r.frames;
        cpu += r.cpuSeconds;
        busiestCpu = std::max(busiestCpu, r.busiestFrameCpuSeconds);
        if (csv) {
            // Holds just the numeric columns. The statistics text is written separately, so its
            // length is not bound by this buffer, and the quotes keep any commas in it within one
            // column.
            char line[256];
            std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%.3f,%ld,%.6f,%.6f,", options.stage,
                          r.room, r.finished ? 1 : 0, r.moves, r.score, r.coins, r.maxCoins, r.stars,
                          r.shuffles, r.gameSeconds, r.frames, r.wallSeconds, r.busiestFrameSeconds);
            csv << line << '"' << r.statistics << "\"\n";
        }
    }
    // rooms counts the rooms asked for, including those without a result. 600 game seconds in 3
    // wall seconds give a speedup of 200, and 0.5 CPU seconds over 10000 frames give a frame_us of
    // 50. Both divisions are guarded, so a run without frames prints 0.
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "autoplay: rooms=%zu finished=%d moves=%ld game_s=%.1f wall_s=%.3f speedup=%.0f "
                  "abandoned=%d unplayable=%d frames=%ld frame_us=%.2f busiest_us=%.1f",
                  indices.size(), finished, moves, game, wall, wall > 0.0 ? game / wall : 0.0, abandoned,
                  unplayable, frames, frames > 0 ? cpu / static_cast<double>(frames) * 1e6 : 0.0,
                  busiestCpu * 1e6);
    std::cout << summary << "\n";
    std::cout.flush();
    if (bookRooms) {
        // The larger code wins, so a successful booking cannot hide a failed room, nor the other
        // way round.
        code = std::max(code, BookRooms(options, indices, results));
    }
    return code;
}

const CommandRegistrar kAutoplay{
    {"autoplay", "Play rooms of a stage headless with the auto-play bot and print their statistics",
     [](CLI::App& cmd, const GlobalOptions& global) {
         // Shared, because the options are filled in after this lambda has returned and are read
         // later still by the function it returns. The global options are held by reference and
         // must outlive that function; dataDir is looked at when the command runs, not while it is
         // being declared.
         auto options = std::make_shared<Options>();
         cmd.add_option("--stage", options->stage, "Stage, from 1")
             ->required()
             ->check(CLI::Range(1, GameConstants::kMaxStage));
         cmd.add_option("--rooms", options->rooms, "Rooms A-B of the stage's maze, from 1 (default: all)");
         cmd.add_option("--seed", options->seed,
                        "Seed of every room, 0 to 2^64-1, as `keymaze board --seed` takes it (the same seed, "
                        "the same board)")
             ->capture_default_str()
             ->check(SeedCheck());
         cmd.add_option("--jobs", options->jobs, "Rooms played at once, in separate processes")
             ->capture_default_str()
             ->check(CLI::Range(1, kMaxJobs));
         cmd.add_option("--csv", options->csv, "Also write one CSV row per room to this file");
         cmd.add_option(
                "--max-moves", options->maxMoves,
                "Moves after which the bot gives a room up and goes on (0: play every room to its win)")
             ->capture_default_str()
             ->check(CLI::Range(0, 1000000));
         cmd.add_option("--clock", options->clock,
                        "Game time per frame: bot (the auto-play's 10x clock) or player (1/60 s, as a player "
                        "sees it)")
             ->capture_default_str()
             ->check(CLI::IsMember({"bot", "player"}));
         cmd.footer(
             "Each room prints its statistics line (STAGE, LEVEL = room, SHUFFLE = shuffles, "
             "COIN_PERCENTAGE,\n"
             "MOVING_MAX_DURATION = longest busy time of a tile in seconds, LEVEL_FINISHED = 1 when won,\n"
             "LEVEL_MAX_COINS, REMOVED_BACKTILE%, FREESLOT% = empty board cells at the end), then one "
             "summary:\n"
             "  autoplay: rooms=N finished=F moves=M game_s=G wall_s=W speedup=X abandoned=A unplayable=U\n"
             "            frames=N frame_us=MEAN busiest_us=MAX\n"
             "speedup is game seconds per wall second at the run's clock; frames counts the 60 Hz\n"
             "frames played, frame_us the mean CPU microseconds one cost and busiest_us the costliest.\n"
             "With --clock bot (the default) each frame carries 1/6 s of game time, ten player frames'\n"
             "worth of events; --clock player plays 1/60 s per frame, so frame_us and busiest_us are\n"
             "what a player's 60 Hz frame costs (the bot still moves as soon as the board is still,\n"
             "but its random move every 5 game seconds falls elsewhere, so the lines may differ).\n"
             "finished counts the rooms the bot won (key at the bottom, bonus phase over); abandoned the\n"
             "rooms given up at --max-moves (with the default of 50 most rooms end so: use 0 to play them\n"
             "to the win); unplayable the rooms for which no playable board could be made (the fill gave\n"
             "up, for a layout of isolated cells or fixed coins in a line: such a room ends at once).\n"
             "Each room is played from --seed itself, so `keymaze board --stage S --room R --seed N` prints\n"
             "the board room R started from.\n"
             "With --data-dir D, each won room is then booked into the profile in D as the game books "
             "it\n"
             "(best score and stars, totals, rooms played, achievements), in room order whatever --jobs;\n"
             "only rooms of the profile's current stage. The profile then moves on to the room the maze\n"
             "offers after the last one booked (the next stage once its main path is won). Without\n"
             "--data-dir the player's own profile is left alone.\n"
             "Exit status: 0 when every room ended, 1 when a room could not be set up, cannot be played\n"
             "or did not end, or the profile could not be written.");
         // Only a folder named on the command line: a bot run never changes the player's own profile.
         return [options, &global] { return Run(*options, !global.dataDir.empty()); };
     }}};

} // namespace
} // namespace km
