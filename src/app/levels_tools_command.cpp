/*
 * Adds the rate, difficulty, curve and job subcommands and holds the code they run. Parsing fills
 * an options struct, and a callback then hands setBody a function whose result is the exit code: 0
 * for success, 1 for a failure, 2 for a stage range or job name that is not accepted. rate plays
 * rooms in worker processes and writes a ratings CSV and a sample table; difficulty and curve load
 * both kinds of data, score each room layout with the fuzzy engine and set the scores beside the
 * ratings. rate and curve read stage files through the shared LevelJSONManager, while difficulty
 * parses the files it is given.
 */
#include "app/levels_tools_command.h"

#include "app/fork_pool.h"
#include "app/option_checks.h"
#include "board/game_constants.h"
#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "engine/storage/atomic_file.h"
#include "levels/game_layout.h"
#include "levels/level_file.h"
#include "levels/level_json_manager.h"
#include "levels/tools/difficulty_curve.h"
#include "levels/tools/fl_data_mgr.h"
#include "levels/tools/fl_engine.h"
#include "levels/tools/level_export_jobs.h"
#include "levels/tools/level_generate_run.h"
#include "levels/tools/level_generator_profile.h"
#include "levels/tools/rank_correlation.h"
#include "levels/tools/room_rater.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

namespace km {
namespace {

// Characters between the brackets of the terminal bar, so one '#' stands for a fortieth of the
// work.
constexpr int kBarWidth = 40;
// A resource name without an extension; Resources::Find turns it into the path of the file to
// read.
constexpr const char* kRatingsResource = "LG_Profiles/FL_ratings";

// A bar on a terminal (redrawn in place), a plain line every tenth of the work otherwise.
class ProgressBar {
public:
    // In the initializers the parameters hide the members of the same names, so each move takes
    // from the parameter. The terminal test looks at standard error because the bar is written
    // there: sending the CSV on standard output to a file keeps the live bar.
    ProgressBar(std::string what, std::string unit, int total)
        : what(std::move(what)), unit(std::move(unit)), total(total), terminal(isatty(STDERR_FILENO) == 1) {}
    // Expects done to be no larger than total, since the dots are kBarWidth - filled and that
    // count must not go below zero. A total of zero counts as finished instead of dividing by it.
    void Show(int done) {
        if (terminal) {
            // Integer division rounds down: 30 of 200 rooms gives 30 * 40 / 200 = 6 marks and 34
            // dots, and the bar is full only when done reaches total.
            const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
            std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                      << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << done << "/"
                      << total << " " << unit << std::flush;
            // The cursor stays on the bar's line until the work is finished; the line break then
            // keeps later messages from being written over the bar.
            if (done >= total) {
                std::cerr << "\n";
            }
            return;
        }
        // With 200 rooms the value stays 0 up to room 19 and becomes 1 at room 20, so a log gets
        // at most eleven lines when done only grows.
        const int tenth = total > 0 ? done * 10 / total : 10;
        if (tenth != lastTenth) {
            lastTenth = tenth;
            std::cerr << what << ": " << done << "/" << total << " " << unit << "\n" << std::flush;
        }
    }

private:
    std::string what;
    std::string unit;
    int total;
    bool terminal;
    // Starts outside 0 to 10 so that the first call prints even when it is still in tenth 0.
    int lastTenth = -1;
};

// The steady clock has an arbitrary zero, so only the difference of two readings means anything;
// it is not moved by changes to the system time.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The rooms of a shipped stage file, as the game plays them; nothing when the file is missing.
std::optional<std::vector<LevelStrArray>> StageRooms(int stage) {
    // The manager is one shared object whose entries belong to the file loaded last. The rooms are
    // therefore copied into a vector of their own, which stays valid when the next stage is
    // loaded.
    LevelJSONManager& manager = LevelJSONManager::Instance();
    const std::string name = LevelJSONManager::LevelResourceName(stage);
    // A file that fails to load or holds no rooms is treated like a missing one, so callers have a
    // single case to handle.
    if (!Resources::Find(name) || !manager.Load(name) || manager.RoomCount() == 0) {
        return std::nullopt;
    }
    std::vector<LevelStrArray> rooms;
    // A file may hold more rooms than the stage uses, or fewer; taking the smaller count keeps the
    // index inside levelEntries and leaves out the surplus.
    const int count = std::min(manager.RoomCount(), GameConstants::GetTotalRooms(stage));
    for (int i = 0; i < count; ++i) {
        rooms.push_back(manager.levelEntries[static_cast<std::size_t>(i)].levelStrArray);
    }
    return rooms;
}

using RatingKey = std::pair<int, int>; // stage, room from 1

// Ratings from a `levels rate` CSV: the named file, else the shipped one (absent is fine).
bool LoadRatings(const std::string& file, std::map<RatingKey, int>& ratings, const std::string& who) {
    // A file the user named must be readable, or the command fails. The shipped file is optional:
    // without it the function succeeds and leaves the map empty, and rooms simply have no rating.
    std::optional<std::string> text;
    std::string name = file;
    if (!file.empty()) {
        text = ReadFileText(file);
        if (!text) {
            std::cerr << who << ": --ratings " << file << ": cannot be read\n";
            return false;
        }
    } else if (auto found = Resources::Find(kRatingsResource)) {
        // From here on name is only used in messages, so a bad row is reported with the path that
        // was really read.
        name = found->string();
        text = ReadFileText(*found);
    }
    if (!text) {
        return true;
    }
    std::istringstream in(*text);
    std::string line;
    int number = 0;
    int bad = 0;
    while (std::getline(in, line)) {
        // Counted before blank and header lines are skipped, so that a reported number matches the
        // line in the file.
        ++number;
        if (line.empty() || line.rfind("stage,", 0) == 0) {
            continue;
        }
        if (const auto r = RoomRater::ParseCsvRow(line)) {
            // Assignment lets a later row for the same stage and room replace an earlier one.
            ratings[{r->stage, r->room}] = r->rating;
        } else if (++bad <= 3) {
            // Only the first three bad rows are reported, which keeps a wrong file from flooding
            // the terminal. Bad rows do not make the load fail.
            std::cerr << who << ": " << name << ":" << number << ": not a rating row; skipped\n";
        }
    }
    return true;
}

// The sample table: the named file, else the shipped one.
bool LoadTable(const std::string& file, FLEngine& engine, const std::string& who) {
    // Both ways of loading end in the same checks: entries in problems are printed as warnings,
    // and only a table without a single sample is refused, because there would be nothing to score
    // against.
    if (file.empty()) {
        if (!engine.Initialize()) {
            std::cerr << who << ": " << engine.error << "\n";
            return false;
        }
    } else {
        const auto text = ReadFileText(file);
        if (!text) {
            std::cerr << who << ": --table " << file << ": cannot be read\n";
            return false;
        }
        engine.InitializeFromText(*text, file);
    }
    for (const std::string& problem : engine.problems) {
        std::cerr << who << ": " << problem << "\n";
    }
    if (engine.memberships.empty()) {
        std::cerr << who << ": the sample table holds no samples\n";
        return false;
    }
    return true;
}

// ---- rate ---------------------------------------------------------------------------------

struct RateOptions {
    std::string stages;
    // Added to the stage in RunRate's loop, so it must be at least 1 for the loop to advance; the
    // option's range check ensures that.
    int every = 1;
    int plays = 10;
    // Replaced by the machine's core count when the subcommand is set up.
    int jobs = 1;
    std::string out;
    std::string table;
    std::uint64_t seed = 1;
    int maxMoves = RoomRater::kDefaultMoveLimit;
};

// Loads all rooms first, rates them in worker processes, then writes the CSV and the sample table
// from the collected results. Rooms without a result are reported and turn the exit code to 1, but
// the rest are still written.
int RunRate(const RateOptions& o) {
    int first = 0;
    int last = 0;
    std::string error;
    if (!ParseStageRange(o.stages, first, last, error)) {
        std::cerr << "levels rate: " << error << "\n";
        return 2;
    }
    struct Task {
        int stage;
        int index;
        LevelStrArray strings;
    };
    std::vector<Task> tasks;
    // The range end is included only if a step lands on it: 1-10 with every 3 rates stages 1, 4, 7
    // and 10, while 1-9 stops at 7.
    for (int stage = first; stage <= last; stage += o.every) {
        const auto rooms = StageRooms(stage);
        if (!rooms) {
            std::cerr << "levels rate: no readable level file for stage " << stage << " ("
                      << LevelJSONManager::LevelResourceName(stage) << ")\n";
            return 1;
        }
        for (std::size_t i = 0; i < rooms->size(); ++i) {
            tasks.push_back(Task{stage, static_cast<int>(i), (*rooms)[i]});
        }
    }
    const double start = WallSeconds();
    ProgressBar bar("levels rate", "rooms", static_cast<int>(tasks.size()));
    // One slot per task, filled by task index. Workers may finish in any order, yet the CSV and
    // the sample table come out in stage and room order.
    std::vector<std::optional<RoomRating>> ratings(tasks.size());
    std::vector<std::string> failures(tasks.size());
    int done = 0;
    const bool complete = RunInForks(
        static_cast<int>(tasks.size()), o.jobs,
        [&](int i) {
            // This part runs in a worker, where changes to variables do not reach the parent, so
            // the outcome has to travel back as the returned string.
            const Task& t = tasks[static_cast<std::size_t>(i)];
            const RoomRating r = RoomRater::Rate(t.stage, t.index, o.plays, o.seed, o.maxMoves);
            // A leading '!' tells the collecting callback that the text is a failure message and
            // not a CSV row. Line breaks are replaced to keep the message on a single line.
            if (!r.setupError.empty()) {
                std::string why = r.setupError;
                std::replace(why.begin(), why.end(), '\n', ' ');
                return "!" + why;
            }
            return RoomRater::CsvRow(r);
        },
        [&](int i, const std::string& line) {
            if (!line.empty() && line[0] == '!') {
                failures[static_cast<std::size_t>(i)] = line.substr(1);
            } else {
                // A row that does not parse leaves the slot empty with no failure text, and the
                // room is then reported as having no result.
                ratings[static_cast<std::size_t>(i)] = RoomRater::ParseCsvRow(line);
            }
            bar.Show(++done);
        });
    const double wall = WallSeconds() - start;

    std::string csv = RoomRater::CsvHeader() + "\n";
    FLDataMgr collector;
    // An incomplete run already counts as failed, even if each slot should turn out to be filled.
    int code = complete ? 0 : 1;
    int rated = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Task& t = tasks[i];
        if (!ratings[i]) {
            std::cerr << "levels rate: stage " << t.stage << " room " << t.index + 1 << ": "
                      << (failures[i].empty() ? "no result (its worker stopped)" : failures[i]) << "\n";
            code = 1;
            continue;
        }
        rated += 1;
        csv += RoomRater::CsvRow(*ratings[i]) + "\n";
        // Only rated rooms become samples, each pairing the layout's features with the simulated
        // rating; this is why the tasks keep the room strings after the plays are over.
        collector.AppendLayout(GameLayout(t.strings), ratings[i]->rating);
    }
    // The CSV goes out before the sample table, so a failure to write --out returns with the table
    // file untouched.
    if (o.out.empty()) {
        std::cout << csv << std::flush;
    } else if (std::string why; !WriteFileAtomically(o.out, csv, &why, 0644, false)) {
        std::cerr << "levels rate: --out " << o.out << ": " << why << "\n";
        return 1;
    }
    const std::filesystem::path table =
        o.table.empty() ? Paths::DataFolder() / FLDataMgr::kFileName : std::filesystem::path(o.table);
    if (std::string why; !collector.OutputFLData(table, &why)) {
        std::cerr << "levels rate: " << why << "\n";
        return 1;
    }
    // Times two because both bots play each room: 20 rated rooms at 10 plays make 400 plays. The
    // cast comes first so that the product is computed as long.
    const long plays = static_cast<long>(rated) * o.plays * 2;
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "levels rate: %d rooms, %ld plays in %.1f s with %d jobs (%.2f rooms per core-second); "
                  "sample table %s\n",
                  rated, plays, wall, o.jobs, wall > 0 ? rated / (wall * o.jobs) : 0.0,
                  table.string().c_str());
    std::cerr << summary;
    return code;
}

// ---- difficulty ----------------------------------------------------------------------------

// The stage of a file named "Level<N>.json" (or "Level<N>"); nothing for any other name.
std::optional<int> StageOfFileName(const std::string& file) {
    std::string stem = std::filesystem::path(file).stem().string();
    // The length test rejects a bare "Level", which has no digits to read. stem() drops just the
    // last extension, so "Level12.old.json" leaves "Level12.old" and fails at the dot.
    if (stem.rfind("Level", 0) != 0 || stem.size() == 5) {
        return std::nullopt;
    }
    int stage = 0;
    for (std::size_t i = 5; i < stem.size(); ++i) {
        // The size test comes before the multiplication and keeps it within int: at most 1000000
        // is multiplied by ten. For "Level12" the value goes 0, 1, 12.
        if (stem[i] < '0' || stem[i] > '9' || stage > 1000000) {
            return std::nullopt;
        }
        stage = stage * 10 + (stem[i] - '0');
    }
    return stage;
}

// Empty ratings or table means the shipped file.
struct DifficultyOptions {
    std::vector<std::string> files;
    bool json = false;
    std::string ratings;
    std::string table;
};

// Scores every room of each given file and compares the scores with the ratings. An unreadable
// file is reported and sets exit code 1, but the others are still processed.
int RunDifficulty(const DifficultyOptions& o) {
    const std::string who = "levels difficulty";
    FLEngine engine;
    std::map<RatingKey, int> ratings;
    if (!LoadTable(o.table, engine, who) || !LoadRatings(o.ratings, ratings, who)) {
        return 1;
    }
    int code = 0;
    nlohmann::json list = nlohmann::json::array();
    std::vector<double> scores;
    std::vector<double> rated;
    // The map keeps stages in ascending order, which the comparison of halves below depends on.
    // Two files with the same stage number are added together.
    std::map<int, std::pair<double, int>> perStage; // stage: sum of scores, rooms
    for (const std::string& file : o.files) {
        const auto text = ReadFileText(file);
        if (!text) {
            std::cerr << who << ": " << file << ": cannot be read\n";
            code = 1;
            continue;
        }
        const LevelFileContent content = LevelFile::Read(*text, file);
        if (!content.readable) {
            std::cerr << who << ": " << file << ": not a level file"
                      << (content.problems.empty() ? "" : " (" + content.problems.front() + ")") << "\n";
            code = 1;
            continue;
        }
        // Without a stage number the rooms are still scored and listed, but they have no rating
        // and stay out of the stage means.
        const std::optional<int> stage = StageOfFileName(file);
        for (std::size_t i = 0; i < content.levelEntries.size(); ++i) {
            const int room = static_cast<int>(i) + 1;
            const GameLayout layout(content.levelEntries[i].levelStrArray);
            const float score = engine.Score(layout.categoryDict);
            std::optional<int> rating;
            if (stage) {
                if (const auto it = ratings.find({*stage, room}); it != ratings.end()) {
                    rating = it->second;
                }
                perStage[*stage].first += score;
                perStage[*stage].second += 1;
            }
            if (rating) {
                // Both lists grow together, so equal positions describe the same room; the rank
                // correlation needs that pairing.
                scores.push_back(score);
                rated.push_back(*rating);
            }
            if (o.json) {
                // The score is rounded to four decimals to match the text output: 0.123456 becomes
                // 1234.56, then 1235, then 0.1235.
                list.push_back({{"file", file},
                                {"stage", stage ? nlohmann::json(*stage) : nlohmann::json(nullptr)},
                                {"room", room},
                                {"score", std::round(score * 10000.0) / 10000.0},
                                {"rating", rating ? nlohmann::json(*rating) : nlohmann::json(nullptr)}});
            } else {
                char line[64];
                std::snprintf(line, sizeof line, "room %d: score %.4f rating ", room, score);
                std::cout << file << ": " << line << (rating ? std::to_string(*rating) : "-") << "\n";
            }
        }
    }
    // With --json the summary moves to standard error, so standard output holds nothing but the
    // JSON document.
    std::ostream& summary = o.json ? std::cerr : std::cout;
    if (o.json) {
        std::cout << list.dump(2) << "\n";
    }
    const std::optional<double> rho = SpearmanRankCorrelation(scores, rated);
    summary << "rooms rated: " << scores.size() << "; rank correlation of score and rating (Spearman): "
            << (rho ? std::to_string(*rho) : std::string("n/a (fewer than two rated rooms, or no spread)"))
            << "\n";
    if (perStage.size() >= 2) {
        // The earlier half of the stages against the later half.
        const std::size_t half = perStage.size() / 2;
        double early = 0.0, late = 0.0;
        int earlyRooms = 0, lateRooms = 0;
        std::size_t k = 0;
        // k++ in the first statement has already moved k on, so the second tests k <= half to pick
        // the same side. With five stages half is 2: the first two go to the early sums and the
        // other three to the late ones. The means are per room, so a stage with more rooms weighs
        // more.
        for (const auto& [stage, sum] : perStage) {
            (k++ < half ? early : late) += sum.first;
            (k <= half ? earlyRooms : lateRooms) += sum.second;
        }
        char line[160];
        std::snprintf(line, sizeof line,
                      "mean score of the earlier %zu stages %.4f, of the later %zu stages %.4f", half,
                      earlyRooms ? early / earlyRooms : 0.0, perStage.size() - half,
                      lateRooms ? late / lateRooms : 0.0);
        summary << line << "\n";
    }
    return code;
}

// ---- curve ----------------------------------------------------------------------------------

struct CurveOptions {
    std::string stages;
    std::string out;
    std::string ratings;
    std::string table;
};

// Builds one point per stage from the mean score and the mean rating of its rooms, then draws them
// all at once. A stage without a readable file ends the command before any PNG is written.
int RunCurve(const CurveOptions& o) {
    const std::string who = "levels curve";
    int first = 0;
    int last = 0;
    std::string error;
    if (!ParseStageRange(o.stages, first, last, error)) {
        std::cerr << who << ": " << error << "\n";
        return 2;
    }
    FLEngine engine;
    std::map<RatingKey, int> ratings;
    if (!LoadTable(o.table, engine, who) || !LoadRatings(o.ratings, ratings, who)) {
        return 1;
    }
    DifficultyCurveData data;
    try {
        const LevelProfileSet profiles = LevelProfileSet::Load(LevelProfileSet::DefaultFolder());
        for (const LevelChapter& chapter : profiles.chapters) {
            // Keeps chapters that overlap the range. One that began earlier is marked at the
            // range's first stage: for 30-80, a chapter of stages 21 to 40 is marked at 30.
            if (chapter.lastStage >= first && chapter.firstStage <= last) {
                data.chapters.push_back({chapter.name, std::max(first, chapter.firstStage)});
            }
        }
    } catch (const std::exception& e) {
        // Chapter marks are an extra, so failing to load the profiles costs only the marks and the
        // curve is still drawn.
        std::cerr << who << ": chapters not marked: " << e.what() << "\n";
    }
    ProgressBar bar(who, "stages", last - first + 1);
    for (int stage = first; stage <= last; ++stage) {
        const auto rooms = StageRooms(stage);
        if (!rooms) {
            std::cerr << who << ": no readable level file for stage " << stage << " ("
                      << LevelJSONManager::LevelResourceName(stage) << ")\n";
            return 1;
        }
        DifficultyCurvePoint point;
        point.stage = stage;
        double sum = 0.0;
        double ratingSum = 0.0;
        int ratingCount = 0;
        for (std::size_t i = 0; i < rooms->size(); ++i) {
            sum += engine.Score(GameLayout((*rooms)[i]).categoryDict);
            if (const auto it = ratings.find({stage, static_cast<int>(i) + 1}); it != ratings.end()) {
                ratingSum += it->second;
                ratingCount += 1;
            }
        }
        point.fuzzy = rooms->empty() ? 0.0 : sum / static_cast<double>(rooms->size());
        // The mean covers just the rooms that have a rating; with none, simulated keeps its
        // initial value and no division by zero takes place.
        if (ratingCount > 0) {
            point.simulated = ratingSum / ratingCount;
        }
        data.points.push_back(point);
        bar.Show(stage - first + 1);
    }
    // WritePng reports through its return value: an empty string is success, other text is the
    // reason for the failure.
    if (std::string why = DifficultyCurve::WritePng(data, o.out); !why.empty()) {
        std::cerr << who << ": " << why << "\n";
        return 1;
    }
    std::cout << "wrote " << o.out << "\n";
    return 0;
}

// ---- job ------------------------------------------------------------------------------------

int RunJob(const std::string& name, const std::string& out, std::uint64_t seed, bool seedGiven, int stage,
           bool newKinds) {
    const std::string who = "levels job";
    const LevelExportJob* job = LevelExportJobs::Find(name);
    if (!job) {
        std::cerr << who << ": no job named \"" << name << "\"; the jobs are:";
        for (const LevelExportJob& j : LevelExportJobs::All()) {
            std::cerr << " " << j.name;
        }
        std::cerr << "\n";
        return 2;
    }
    // Fields are overwritten only for options the user gave, so the context's own defaults apply
    // otherwise. The separate seedGiven flag is needed because a seed of 0 cannot be told from an
    // absent one by value.
    LevelJobContext context;
    context.outDir = out.empty() ? Paths::DataFolder() : std::filesystem::path(out);
    if (seedGiven) {
        context.seed = seed;
    }
    // Zero means the option was not given, as its range check accepts 1 to 1000.
    if (stage > 0) {
        context.stage = stage;
    }
    context.forceNewTile = newKinds;
    context.log = [](const std::string& line) { std::cout << line << "\n"; };
    // The total is known only once the job reports progress, so the bar is created on the first
    // call and keeps that total. It is declared outside the lambda, which captures it by
    // reference, so that it lasts through the whole run.
    std::unique_ptr<ProgressBar> sized;
    context.progress = [&](int done, int total) {
        if (!sized) {
            sized = std::make_unique<ProgressBar>(who + " " + name, "stages", total);
        }
        sized->Show(done);
    };
    std::string why;
    if (!LevelExportJobs::Run(*job, context, why)) {
        std::cerr << who << " " << name << ": " << why << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Each options struct is held by a shared_ptr because CLI11 writes into its fields while parsing,
// after this function has returned. The callback's copy of the pointer keeps the struct alive, and
// the body passed to setBody holds another.
void AddLevelToolSubcommands(CLI::App& levels, const std::function<void(std::function<int()>)>& setBody) {
    // hardware_concurrency may return 0 when the count is unknown; the maximum keeps the default
    // number of jobs at one or more.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    auto rate = std::make_shared<RateOptions>();
    // Must be set before the option is added, since capture_default_str records the value at that
    // moment for the help text.
    rate->jobs = cores;
    CLI::App* rateCmd =
        levels.add_subcommand("rate", "Rate rooms 1..5 by simulated play with two bots (CSV)");
    rateCmd->add_option("--stages", rate->stages, "Stages to rate, A-B (1-1000)")->required();
    rateCmd->add_option("--every", rate->every, "Rate every Kth stage of the range only (a sample)")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    rateCmd->add_option("--plays", rate->plays, "Plays of each room by each bot")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    rateCmd->add_option("--jobs", rate->jobs, "Rooms played at once, in separate processes")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    rateCmd->add_option("--out", rate->out, "CSV file to write (default: standard output)");
    rateCmd->add_option("--seed", rate->seed, "Seed of the run (each play draws its own from it)")
        ->capture_default_str()
        ->check(SeedCheck());
    rateCmd->add_option("--max-moves", rate->maxMoves, "Moves after which a bot gives a room up")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    rateCmd->add_option("--table", rate->table, "Sample table to write (default: <data folder>/FL_data.csv)");
    rateCmd->footer(
        "CSV columns: stage,room,plays,median_moves,p90_moves,abandon_share,rating,autoplay_effort,"
        "model_effort\n"
        "plays counts both bots; median and p90 are over the won plays; abandon_share is the share\n"
        "of plays given up at --max-moves; the efforts are each bot's median moves (a given-up\n"
        "play counts as --max-moves), blended 3:1 (player model : auto-play) into the rating.\n"
        "The same --seed gives the same file whatever --jobs. Progress on standard error.");
    rateCmd->callback([rate, setBody] { setBody([rate] { return RunRate(*rate); }); });

    auto difficulty = std::make_shared<DifficultyOptions>();
    CLI::App* diffCmd = levels.add_subcommand(
        "difficulty", "Fuzzy difficulty score of each room beside its simulated rating");
    diffCmd->add_option("files", difficulty->files, "Level files (Level<N>.json names give the stage)")
        ->required();
    diffCmd->add_flag("--json", difficulty->json,
                      "A JSON list of {file, stage, room, score, rating} (the summary goes to stderr)");
    diffCmd->add_option("--ratings", difficulty->ratings,
                        "Ratings CSV of `levels rate` (default: the shipped LG_Profiles/FL_ratings.csv)");
    diffCmd->add_option("--table", difficulty->table,
                        "Sample table (default: the shipped LG_Profiles/FL_data.csv)");
    diffCmd->footer(
        "score: 1/6 (very easy) .. 5/6 (very hard); rating: 1..5 from simulated play, - (null in\n"
        "JSON) where the ratings hold no row for that stage and room. The summary gives the\n"
        "rank correlation (Spearman) of score and rating over the rated rooms.");
    diffCmd->callback(
        [difficulty, setBody] { setBody([difficulty] { return RunDifficulty(*difficulty); }); });

    auto curve = std::make_shared<CurveOptions>();
    CLI::App* curveCmd = levels.add_subcommand("curve", "Draw the difficulty curve of stages as a PNG");
    curveCmd->add_option("--stages", curve->stages, "Stages, A-B (1-1000)")->required();
    curveCmd->add_option("--out", curve->out, "PNG file to write")->required();
    curveCmd->add_option("--ratings", curve->ratings,
                         "Ratings CSV of `levels rate` (default: the shipped one)");
    curveCmd->add_option("--table", curve->table, "Sample table (default: the shipped one)");
    curveCmd->callback([curve, setBody] { setBody([curve] { return RunCurve(*curve); }); });

    struct JobOptions {
        std::string name;
        std::string out;
        std::uint64_t seed = 0;
        // Kept so that the body can ask after parsing whether --seed was given. The option belongs
        // to the CLI::App, which must still exist when the body runs.
        CLI::Option* seedOption = nullptr;
        int stage = 0;
        bool newKinds = false;
    };
    auto job = std::make_shared<JobOptions>();
    CLI::App* jobCmd = levels.add_subcommand("job", "Run a batch job that writes level files");
    jobCmd->add_option("name", job->name, "The job (see below)")->required();
    jobCmd->add_option("--out", job->out, "Folder for the files (default: the data folder)");
    job->seedOption = jobCmd->add_option("--seed", job->seed, "Seed of the job's draws")->check(SeedCheck());
    jobCmd->add_option("--stage", job->stage, "The stage of ExportJSONToTile")->check(CLI::Range(1, 1000));
    jobCmd->add_flag(
        "--new-kinds", job->newKinds,
        "Every room the job generates must hold one of the newer tile kinds (ExportLevel951_1000 "
        "and ExportLeve1001_1200 never force them, RegenerateLevelWithNewTiles51_500 always does)");
    // The help text is built from the same list that RunJob prints for an unknown name, so a new
    // job appears in both without an edit here.
    std::string jobList = "Jobs:\n";
    for (const LevelExportJob& j : LevelExportJobs::All()) {
        jobList += "  " + std::string(j.name) + ": " + j.description + "\n";
    }
    jobList += "Each file is written whole to a temporary file and then replaces the old one, so an\n"
               "interrupted job leaves the previous file.";
    jobCmd->footer(jobList);
    jobCmd->callback([job, setBody] {
        setBody([job] {
            return RunJob(job->name, job->out, job->seed, job->seedOption->count() > 0, job->stage,
                          job->newKinds);
        });
    });
}

} // namespace km
