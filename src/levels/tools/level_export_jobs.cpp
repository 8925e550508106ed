/*
 * Runs named batch jobs that write stage files into the output folder: some generate whole stages,
 * some copy shipped stages with certain rooms exchanged, and one only lists rooms. A job is found
 * by name in a fixed table and started through Run, which turns exceptions into an error text.
 * Jobs stop at the first stage they cannot read or write, and files written before that stay.
 * Shipped rooms come from the resources, not from the output folder, so one job's output does not
 * feed the next; the exception is JobReplaceProblemRooms, which needs the files of
 * JobGenerateRiverLevel there.
 */
#include "levels/tools/level_export_jobs.h"

#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/text_split.h"
#include "engine/storage/atomic_file.h"
#include "levels/level_file.h"
#include "levels/level_json_manager.h"
#include "levels/tools/level_generator.h"
#include "levels/tools/level_stage_builder.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace km {

namespace {

using Rooms = std::vector<LevelStrArray>;
// Used when the context has no seed, so that the jobs drawing random numbers here start alike on
// each such run. BuildStage is handed the optional seed as it is.
constexpr std::uint64_t kDefaultJobSeed = 1;

// For "  12 " the first and last kept positions are 2 and 3, so 3 - 2 + 1 = 2 characters remain.
// Text of blanks only gives an empty string, and in that case b is not used.
std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The whole trimmed text must be one integer: "12x", an empty field and a number too large for int
// all give 0. Callers treat 0 as an empty cell or as an invalid list entry.
int Code(const std::string& text) {
    const std::string t = Trimmed(text);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc{} && end == t.data() + t.size() ? v : 0;
}

void Log(const LevelJobContext& c, const std::string& line) {
    if (c.log) {
        c.log(line);
    }
}

void Progress(const LevelJobContext& c, int done, int total) {
    if (c.progress) {
        c.progress(done, total);
    }
}

bool WriteRooms(const LevelJobContext& c, const std::string& fileName, const Rooms& rooms,
                std::string& error) {
    std::error_code ec;
    // The result in ec is not examined, because a folder that could not be made shows up as a
    // failed write just below, with its reason.
    std::filesystem::create_directories(c.outDir, ec);
    const std::filesystem::path file = c.outDir / fileName;
    std::string why;
    if (!WriteFileAtomically(file, LevelFile::Write(rooms), &why, 0644, false)) {
        error = file.string() + ": cannot be written (" + why + "); the previous file is kept";
        return false;
    }
    return true;
}

// The shipped rooms of a stage (the first GetTotalRooms); nothing when its file is missing.
std::optional<Rooms> ShippedRooms(int stage, std::string& error) {
    LevelJSONManager manager;
    const std::string name = LevelJSONManager::LevelResourceName(stage);
    // A file with no rooms counts as unreadable, so a returned list has at least one room.
    if (!Resources::Find(name) || !manager.Load(name) || manager.RoomCount() == 0) {
        error = "no readable level file for stage " + std::to_string(stage) + " (" + name + ")";
        return std::nullopt;
    }
    Rooms rooms;
    for (const LevelEntry& entry : manager.levelEntries) {
        rooms.push_back(entry.levelStrArray);
    }
    return rooms;
}

// A returned list is never empty, which JobGenerateRiverLevel relies on when it draws an index
// into the template.
std::optional<Rooms> RoomsOfResource(const std::string& name, std::string& error) {
    const auto text = Resources::LoadText(name);
    if (!text) {
        error = "the resource " + name + " is missing";
        return std::nullopt;
    }
    const LevelFileContent content = LevelFile::Read(*text, name);
    if (!content.readable || content.levelEntries.empty()) {
        error = name + ": not a level file";
        return std::nullopt;
    }
    Rooms rooms;
    for (const LevelEntry& entry : content.levelEntries) {
        rooms.push_back(entry.levelStrArray);
    }
    return rooms;
}

// Decides what counts as a river room: one cell on any layer with a code from PATH to PATH_LEFT is
// enough. The range test needs the path codes to stay contiguous in the enum. The shuffling and
// regenerating jobs use this to pick the rooms they may not draw from.
bool HasPath(const LevelStrArray& room) {
    for (const std::string& layer : room) {
        for (const std::string& v : SplitText(layer, ',')) {
            const int code = Code(v);
            if (code >= static_cast<int>(TILED_LAYOUT::PATH) &&
                code <= static_cast<int>(TILED_LAYOUT::PATH_LEFT)) {
                return true;
            }
        }
    }
    return false;
}

// The profiles are loaded on the first call, and the language makes that first call thread-safe.
// If loading throws, the static stays unset and the next call tries again.
const LevelProfileSet& Profiles() {
    // Never freed: a job still running on a worker thread at exit may read it.
    static const LevelProfileSet* profiles =
        new LevelProfileSet(LevelProfileSet::Load(LevelProfileSet::DefaultFolder()));
    return *profiles;
}

// Stages `first`..`last`, each generated whole from its chapter, as the build makes them.
bool ExportStages(const LevelJobContext& c, int first, int last, bool forceNewTile, std::string& error) {
    for (int stage = first; stage <= last; ++stage) {
        const StageResult result = LevelStageBuilder::BuildStage(Profiles(), stage, c.seed, forceNewTile);
        // Errors of the build are only logged; the rooms it returned are written all the same.
        // Only a failed write ends the run.
        for (const std::string& e : result.errors) {
            Log(c, e);
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), result.rooms, error)) {
            return false;
        }
        Progress(c, stage - first + 1, last - first + 1);
    }
    return true;
}

// Stage rooms as a copy job writes them: GetTotalRooms of the stage, each checked for odd values.
Rooms Finish(const LevelJobContext& c, int stage, Rooms rooms) {
    // The list is only ever cut, never padded: with a total of 10, 12 rooms become 10 and 8 stay
    // 8. Odd values are logged but left in the rooms. Several jobs call this twice, first so that
    // room numbers refer to rooms that will be kept, then again so that the exchanged rooms are
    // checked too.
    rooms.resize(
        std::min<std::size_t>(rooms.size(), static_cast<std::size_t>(GameConstants::GetTotalRooms(stage))));
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        for (const std::string& line :
             LevelExportJobs::VerifyOutRangeValue(stage, static_cast<int>(r) + 1, rooms[r])) {
            Log(c, line);
        }
    }
    return rooms;
}

bool JobExportJSON(const LevelJobContext& c, std::string& error) {
    const StageResult result = LevelStageBuilder::BuildStage(Profiles(), 1, c.seed, c.forceNewTile);
    // Logged before the write, so the line appears even when the write then fails. The file name
    // differs from the one FileName is asked for elsewhere, as this job is not tied to a stage
    // file.
    Log(c, "File is here: " + (c.outDir / "levelGen100.json").string());
    const bool ok = WriteRooms(c, "levelGen100.json", result.rooms, error);
    Progress(c, 1, 1);
    return ok;
}

bool JobExportJSONToTile(const LevelJobContext& c, std::string& error) {
    // The stage is optional in the context, so it is tested for presence before it is read. There
    // is no default stage.
    if (!c.stage || *c.stage < 1 || *c.stage > GameConstants::kMaxStage) {
        error = "ExportJSONToTile needs --stage S with S in 1-" + std::to_string(GameConstants::kMaxStage);
        return false;
    }
    Log(c, "File is here: " + (c.outDir / LevelStageBuilder::FileName(*c.stage)).string());
    return ExportStages(c, *c.stage, *c.stage, c.forceNewTile, error);
}

bool JobWhole(const LevelJobContext& c, std::string& error) {
    return ExportStages(c, 1, GameConstants::kMaxStage, c.forceNewTile, error);
}
bool Job501(const LevelJobContext& c, std::string& error) {
    return ExportStages(c, 501, GameConstants::kMaxStage, c.forceNewTile, error);
}
bool Job951(const LevelJobContext& c, std::string& error) {
    // The fixed false overrides the context's forceNewTile, so that setting has no effect on this
    // job.
    return ExportStages(c, 951, GameConstants::kMaxStage, false, error);
}
bool Job1001(const LevelJobContext& c, std::string& error) {
    // The range is fixed at 501 to 1000 and does not follow kMaxStage. As in Job951, the context's
    // forceNewTile is not used.
    return ExportStages(c, 501, 1000, false, error);
}

// Makes each river room by generating an ordinary room, laying the ground layer of a randomly
// drawn template room over it and clearing blocks from the paths. One random generator runs
// through all stages, so changing the number of tries or rooms also changes what later rooms draw.
bool JobGenerateRiverLevel(const LevelJobContext& c, std::string& error) {
    const auto templ = RoomsOfResource(LevelExportJobs::kRiverTemplate, error);
    if (!templ) {
        return false;
    }
    RandomGenerator random(c.seed.value_or(kDefaultJobSeed));
    // These stages lie beyond the regular ones, so they share the chapter of the last stage that
    // has a profile, capped at kMaxStage. Only targetGenerateLevel differs from stage to stage.
    const LevelChapter& chapter =
        Profiles().ChapterFor(std::min(Profiles().LastStage(), GameConstants::kMaxStage));
    LevelGenerator generator(chapter.profile, random);
    generator.verifier.forceNewTile = c.forceNewTile;
    // A second verifier is needed because the overlay and the block removal change a room after
    // the generator has finished with it.
    LevelVerifier verifier;
    verifier.forceNewTile = c.forceNewTile;
    const int total = LevelExportJobs::kLastRiverStage - LevelExportJobs::kFirstRiverStage + 1;
    for (int stage = LevelExportJobs::kFirstRiverStage; stage <= LevelExportJobs::kLastRiverStage; ++stage) {
        generator.targetGenerateLevel = stage;
        Rooms rooms;
        // A full set of kMaxRoomPerLevel rooms is made for every stage; Finish later cuts it to
        // the stage's own total.
        for (int room = 1; room <= GameConstants::kMaxRoomPerLevel; ++room) {
            LevelStrArray layers;
            // Each try draws a new room and a new template. Since layers lives outside this loop,
            // the room of the last try is kept even if it failed, and the log then says why.
            for (int attempt = 1; attempt <= LevelExportJobs::kRiverTries; ++attempt) {
                generator.GenerateSingleLevel();
                layers = generator.levelStrArray;
                const LevelStrArray& river =
                    (*templ)[static_cast<std::size_t>(random.Range(0, static_cast<int>(templ->size())))];
                if (!layers.empty() && !river.empty()) {
                    layers[0] = LevelExportJobs::OverlayLayer(layers[0], river[0]);
                }
                // This must follow the overlay, because it reads the paths from layer 0, where the
                // overlay has just put them.
                LevelExportJobs::RemoveBlocksOnPaths(layers);
                if (verifier.Verify(layers)) {
                    break;
                }
                if (attempt == LevelExportJobs::kRiverTries) {
                    Log(c, "Stage: " + std::to_string(stage) + " Room: " + std::to_string(room) +
                               " written after " + std::to_string(attempt) +
                               " tries: " + std::string(verifier.FailedMessage()));
                }
            }
            rooms.push_back(layers);
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), Finish(c, stage, rooms), error)) {
            return false;
        }
        Progress(c, stage - LevelExportJobs::kFirstRiverStage + 1, total);
    }
    return true;
}

// Copies the shipped stages from 51 on and puts river rooms into a few random places of each. The
// chosen places vary with the seed, while the river rooms are handed out strictly in pool order.
bool JobAddRiverLevels(const LevelJobContext& c, std::string& error) {
    // The river rooms, file after file, in order; the pool starts over when it runs out.
    std::vector<std::pair<int, LevelStrArray>> pool; // file number, room
    // Runs parallel to pool and holds each room's number within its file; it is used for the log
    // lines.
    std::vector<int> roomOfPool;
    for (int n = 1;; ++n) {
        // The first file that cannot be read is the normal end of the numbering, so its message
        // goes into a local string and not into error. A gap ends the pool as well: with files 1,
        // 2 and 4, only 1 and 2 are used.
        std::string missing;
        const auto rooms = RoomsOfResource(LevelExportJobs::kRiverFilePrefix + std::to_string(n), missing);
        if (!rooms) {
            break;
        }
        for (std::size_t r = 0; r < rooms->size(); ++r) {
            pool.emplace_back(n, (*rooms)[r]);
            roomOfPool.push_back(static_cast<int>(r) + 1);
        }
    }
    if (pool.empty()) {
        error = std::string("no river files ") + LevelExportJobs::kRiverFilePrefix + "1, 2, ...";
        return false;
    }
    RandomGenerator random(c.seed.value_or(kDefaultJobSeed));
    // Kept across stages, so each stage continues in the pool where the one before stopped. With 7
    // rooms, index 6 is followed by 0.
    std::size_t next = 0;
    const int first = 51;
    const int last = GameConstants::kMaxStage;
    for (int stage = first; stage <= last; ++stage) {
        auto rooms = ShippedRooms(stage, error);
        if (!rooms) {
            return false;
        }
        *rooms = Finish(c, stage, *rooms);
        const int count = static_cast<int>(rooms->size());
        // Stage 500 gets 3 river rooms, stage 501 gets 4. The cap at count is what lets the loop
        // below end: a stage of 2 rooms has only 2 distinct numbers to draw, and both are taken.
        const int replace = std::min(count, stage <= 500 ? 3 : 4);
        std::set<int> chosen;
        // The set swallows repeated draws, so the loop runs until enough different rooms are
        // chosen. It also sorts them, so river rooms are placed in ascending room order whatever
        // order was drawn.
        while (static_cast<int>(chosen.size()) < replace) {
            chosen.insert(random.Range(1, count + 1));
        }
        for (const int room : chosen) {
            const auto& [file, layers] = pool[next];
            Log(c, "Replace river Stage: " + std::to_string(stage) + " Room: " + std::to_string(room) +
                       " River Stage: " + std::to_string(file) +
                       " Room: " + std::to_string(roomOfPool[next]));
            (*rooms)[static_cast<std::size_t>(room - 1)] = layers;
            next = (next + 1) % pool.size();
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), *rooms, error)) {
            return false;
        }
        Progress(c, stage - first + 1, last - first + 1);
    }
    return true;
}

// Permutes the non-river rooms across all stages from 2 on. Every stage is read before the first
// is written, since a room may move to any stage; a missing stage therefore ends the job with
// nothing written.
bool JobShuffleLevel2Plus(const LevelJobContext& c, std::string& error) {
    const int first = 2;
    const int last = GameConstants::kMaxStage;
    std::vector<Rooms> stages;
    std::vector<std::pair<int, int>> pairs; // stage, room (from 1) of every room that is no river room
    for (int stage = first; stage <= last; ++stage) {
        auto rooms = ShippedRooms(stage, error);
        if (!rooms) {
            return false;
        }
        // The cut comes before the rooms are collected. Otherwise a room past the stage's total
        // could enter the shuffle, and a room could land in a place that Finish drops.
        rooms->resize(std::min<std::size_t>(rooms->size(),
                                            static_cast<std::size_t>(GameConstants::GetTotalRooms(stage))));
        for (std::size_t r = 0; r < rooms->size(); ++r) {
            if (!HasPath((*rooms)[r])) {
                pairs.emplace_back(stage, static_cast<int>(r) + 1);
            }
        }
        stages.push_back(std::move(*rooms));
    }
    RandomGenerator random(c.seed.value_or(kDefaultJobSeed));
    // Two passes, each position with a uniformly drawn one.
    const int count = static_cast<int>(pairs.size());
    // Swapping only reorders the list, so each collected room still occurs exactly once after both
    // passes.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int j = random.Range(0, count);
            if (i != j) {
                std::swap(pairs[static_cast<std::size_t>(i)], pairs[static_cast<std::size_t>(j)]);
            }
        }
    }
    std::size_t next = 0;
    for (int stage = first; stage <= last; ++stage) {
        // The source lists stay unchanged while the new ones are built, so a room can be taken
        // from a stage that has already been written. Stage 2 sits at index 0.
        const Rooms& source = stages[static_cast<std::size_t>(stage - first)];
        Rooms rooms;
        for (std::size_t r = 0; r < source.size(); ++r) {
            if (HasPath(source[r])) {
                rooms.push_back(source[r]);
                continue;
            }
            // The list cannot run out: this walk meets the same non-river places that were counted
            // when the pairs were collected, and takes one pair for each.
            const auto [fromStage, fromRoom] = pairs[next++];
            Log(c, "Replaced " + std::to_string(stage) + "-" + std::to_string(r + 1) + " by " +
                       std::to_string(fromStage) + "-" + std::to_string(fromRoom));
            rooms.push_back(
                stages[static_cast<std::size_t>(fromStage - first)][static_cast<std::size_t>(fromRoom - 1)]);
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), Finish(c, stage, rooms), error)) {
            return false;
        }
        Progress(c, stage - first + 1, last - first + 1);
    }
    return true;
}

// A list of rooms ("stage,room" a line, a header line allowed); false with `error` naming the
// file and line of a row that is no room.
bool LoadRoomList(const std::string& resource, std::set<std::pair<int, int>>& rooms, std::string& error) {
    // Rows go into a set, so repeated rooms collapse into one. When a bad row ends the reading,
    // the rows before it are already in the set, so callers must not use it after false.
    const auto file = Resources::Find(resource);
    const auto text = file ? ReadFileText(*file) : std::nullopt;
    if (!text) {
        error = "the room list " + resource + " is missing";
        return false;
    }
    std::size_t start = 0;
    int line = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without a line break runs to the end of the text; start then lies past the
        // end and the loop stops.
        if (end == std::string::npos) {
            end = text->size();
        }
        const std::string row = Trimmed(text->substr(start, end - start));
        start = end + 1;
        // Counted before blank and header rows are skipped, so the number in an error message
        // matches the file.
        ++line;
        // Any row starting with "stage" is skipped, not just the first one.
        if (row.empty() || row.rfind("stage", 0) == 0) {
            continue;
        }
        const std::vector<std::string> fields = SplitText(row, ',');
        // A wrong number of fields becomes 0 and fails the test below together with unreadable
        // numbers: "12,3" is accepted, "12" and "12,x" are refused. A stage has no upper limit
        // here, so callers must cope with stages they do not process.
        const int stage = fields.size() == 2 ? Code(fields[0]) : 0;
        const int room = fields.size() == 2 ? Code(fields[1]) : 0;
        if (stage < 1 || room < 1 || room > GameConstants::kMaxRoomPerLevel) {
            error =
                file->string() + ":" + std::to_string(line) + ": \"" + row + "\" is not a stage,room pair";
            return false;
        }
        rooms.emplace(stage, room);
    }
    return true;
}

// One room generated for a stage from its chapter's profile.
class StageRoomMaker {
public:
    // The seed mixes the stage's own seed with the job's, so a stage gets the same start whichever
    // other stages are processed. Stages past the last profiled one use that last stage's seed and
    // chapter, while the generator is still told the real stage number.
    StageRoomMaker(const LevelJobContext& c, int stage, bool forceNewTile)
        : random(Profiles().StageSeed(std::min(stage, Profiles().LastStage())) ^
                 c.seed.value_or(kDefaultJobSeed)),
          generator(Profiles().ChapterFor(std::min(stage, Profiles().LastStage())).profile, random) {
        generator.targetGenerateLevel = stage;
        generator.verifier.forceNewTile = forceNewTile;
    }
    // Successive calls continue with the same generator, so the rooms of a stage depend on how
    // many were made before them.
    LevelStrArray Make() {
        generator.GenerateSingleLevel();
        return generator.levelStrArray;
    }

private:
    // Must stay declared before generator: members are initialised in this order, and the
    // generator's constructor is given this object.
    RandomGenerator random;
    LevelGenerator generator;
};

// Replaces the listed rooms of a stage with generated ones and writes only the stages that occur
// in the list. Stages that are not listed get no file.
bool JobRegenerateLevels(const LevelJobContext& c, std::string& error) {
    std::set<std::pair<int, int>> listed;
    if (!LoadRoomList(LevelExportJobs::kProblemRooms, listed, error)) {
        return false;
    }
    // Collecting the stages in a set means each file is read and written once, however many of its
    // rooms are listed. Stages above kMaxStage are dropped.
    std::set<int> stages;
    for (const auto& [stage, room] : listed) {
        if (stage <= GameConstants::kMaxStage) {
            stages.insert(stage);
        }
    }
    Log(c, "Level count " + std::to_string(listed.size()) + " Room count " + std::to_string(listed.size()));
    int done = 0;
    for (const int stage : stages) {
        auto rooms = ShippedRooms(stage, error);
        if (!rooms) {
            return false;
        }
        *rooms = Finish(c, stage, *rooms);
        StageRoomMaker maker(c, stage, c.forceNewTile);
        for (std::size_t r = 0; r < rooms->size(); ++r) {
            const int room = static_cast<int>(r) + 1;
            // A listed river room stays as it is and uses up no generated room. A listed number
            // beyond the stage's rooms is never reached.
            if (listed.count({stage, room}) && !HasPath((*rooms)[r])) {
                (*rooms)[r] = maker.Make();
                Log(c, "Stage: " + std::to_string(stage) + " Room: " + std::to_string(room) +
                           " generated new level");
            }
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), Finish(c, stage, *rooms), error)) {
            return false;
        }
        Progress(c, ++done, static_cast<int>(stages.size()));
    }
    return true;
}

// Each stage of the run gets new rooms in a shuffled choice of its non-river rooms; the stage
// kNewTilesStageOffset later keeps those rooms as they were in the earlier stage, in the same
// places, and is generated anew around them. Both keep their river rooms in place.
bool RegenerateWithNewTiles(const LevelJobContext& c, int first, int last, std::string& error) {
    RandomGenerator random(c.seed.value_or(kDefaultJobSeed));
    for (int stage = first; stage <= last; ++stage) {
        const int later = stage + LevelExportJobs::kNewTilesStageOffset;
        auto earlier = ShippedRooms(stage, error);
        auto following = ShippedRooms(later, error);
        if (!earlier || !following) {
            return false;
        }
        *earlier = Finish(c, stage, *earlier);
        *following = Finish(c, later, *following);
        // Only the earlier stage decides which places can be chosen; its river rooms are left out
        // here and so are never replaced in it.
        std::vector<int> candidates; // rooms from 1
        for (std::size_t r = 0; r < earlier->size(); ++r) {
            if (!HasPath((*earlier)[r])) {
                candidates.push_back(static_cast<int>(r) + 1);
            }
        }
        const int count = static_cast<int>(candidates.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                const int j = random.Range(0, count);
                if (i != j) {
                    std::swap(candidates[static_cast<std::size_t>(i)],
                              candidates[static_cast<std::size_t>(j)]);
                }
            }
        }
        // Cutting the shuffled list is what makes the choice random. A stage with fewer candidates
        // than kNewTilesRooms has all of them chosen.
        candidates.resize(std::min<std::size_t>(candidates.size(), LevelExportJobs::kNewTilesRooms));
        const std::set<int> chosen(candidates.begin(), candidates.end());

        // The copy must be taken before the loop below overwrites the chosen rooms, because the
        // later stage receives them in their old form.
        const Rooms original = *earlier;
        // New kinds are forced for both makers, whatever the context says.
        StageRoomMaker earlierMaker(c, stage, true);
        for (std::size_t r = 0; r < earlier->size(); ++r) {
            const int room = static_cast<int>(r) + 1;
            const std::string at = "Stage: " + std::to_string(stage) + " Room: " + std::to_string(room);
            if (chosen.count(room)) {
                (*earlier)[r] = earlierMaker.Make();
                Log(c, at + " generated new level");
            } else {
                Log(c, at + " use existing");
            }
        }
        StageRoomMaker laterMaker(c, later, true);
        for (std::size_t r = 0; r < following->size(); ++r) {
            const int room = static_cast<int>(r) + 1;
            const std::string at = "Stage: " + std::to_string(later) + " Room: " + std::to_string(room);
            // If room 5 is chosen and 6 is not, the earlier stage gets a new room 5 and keeps 6,
            // while the later stage gets the old room 5 and, unless its own 6 has a path, a new 6.
            // Chosen numbers come from the earlier stage, so original has each of them.
            if (chosen.count(room) && r < original.size()) {
                (*following)[r] = original[r];
                Log(c,
                    at + " copy room from Stage " + std::to_string(stage) + " Room: " + std::to_string(room));
            } else if (HasPath((*following)[r])) {
                Log(c, at + " use existing");
            } else {
                (*following)[r] = laterMaker.Make();
                Log(c, at + " generated new level");
            }
        }
        // The earlier stage is written first. If the later one then fails, the new earlier file
        // stays in the folder without its partner.
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), Finish(c, stage, *earlier), error) ||
            !WriteRooms(c, LevelStageBuilder::FileName(later), Finish(c, later, *following), error)) {
            return false;
        }
        Progress(c, stage - first + 1, last - first + 1);
    }
    return true;
}

bool JobRegenerateWithNewTiles(const LevelJobContext& c, std::string& error) {
    return RegenerateWithNewTiles(c, LevelExportJobs::kNewTilesFirstStage,
                                  LevelExportJobs::kNewTilesLastStage, error);
}

// Replaces each listed room with the next unused one from the pool. Both lists are read before
// anything is written, and all stages from 21 on are written, including those with no listed room.
bool JobReplaceProblemRooms(const LevelJobContext& c, std::string& error) {
    std::set<std::pair<int, int>> problems;
    std::set<std::pair<int, int>> notFill;
    if (!LoadRoomList(LevelExportJobs::kProblemRooms, problems, error) ||
        !LoadRoomList(LevelExportJobs::kNotFillRooms, notFill, error)) {
        return false;
    }
    // The pool: the rooms of stage 1001 on, as GenerateRiverLevel wrote them into the folder.
    int poolStage = LevelExportJobs::kFirstRiverStage;
    int poolRoom = 0;
    std::optional<Rooms> poolRooms;
    // Hands out the next pool room along with its origin. The position is held in the captured
    // variables, so it carries on from stage to stage and no pool room is given out twice.
    auto nextFromPool = [&](LevelStrArray& out, int& fromStage, int& fromRoom) {
        while (true) {
            if (!poolRooms || poolRoom >= static_cast<int>(poolRooms->size())) {
                // The first call finds no rooms loaded and must open the first pool stage without
                // advancing. After that, reaching the end of a file moves on to the next stage and
                // back to its first room.
                if (poolRooms) {
                    ++poolStage;
                }
                poolRoom = 0;
                const std::filesystem::path file = c.outDir / LevelStageBuilder::FileName(poolStage);
                const auto text = ReadFileText(file);
                // Running out of pool files is an error, not a reason to start over. Stages
                // already finished keep their new files; the current one is not written.
                if (!text) {
                    error = "the replacement rooms ran out at " + file.string() +
                            " (run GenerateRiverLevel into the same folder first)";
                    return false;
                }
                const LevelFileContent content = LevelFile::Read(*text, file.string());
                // A file that yields no entries leaves an empty list, and the loop then moves on
                // to the next stage by itself.
                poolRooms = Rooms{};
                for (const LevelEntry& entry : content.levelEntries) {
                    poolRooms->push_back(entry.levelStrArray);
                }
                continue;
            }
            // poolRoom counts the rooms passed so far, so after the increment it is the room
            // number from 1, which is how the not-fill list names rooms. Skipped rooms are counted
            // as well.
            const int room = ++poolRoom;
            if (notFill.count({poolStage, room})) {
                continue;
            }
            out = (*poolRooms)[static_cast<std::size_t>(room - 1)];
            fromStage = poolStage;
            fromRoom = room;
            return true;
        }
    };
    const int first = 21;
    const int last = GameConstants::kMaxStage;
    for (int stage = first; stage <= last; ++stage) {
        auto rooms = ShippedRooms(stage, error);
        if (!rooms) {
            return false;
        }
        *rooms = Finish(c, stage, *rooms);
        for (std::size_t r = 0; r < rooms->size(); ++r) {
            const int room = static_cast<int>(r) + 1;
            const std::string at = "Stage: " + std::to_string(stage) + " Room: " + std::to_string(room);
            // Being listed is the only condition here. Unlike in JobRegenerateLevels, a listed
            // river room is replaced too.
            if (!problems.count({stage, room})) {
                continue;
            }
            int fromStage = 0;
            int fromRoom = 0;
            if (!nextFromPool((*rooms)[r], fromStage, fromRoom)) {
                return false;
            }
            Log(c, at + " replace by Stage: " + std::to_string(fromStage) +
                       " Room: " + std::to_string(fromRoom));
        }
        if (!WriteRooms(c, LevelStageBuilder::FileName(stage), Finish(c, stage, *rooms), error)) {
            return false;
        }
        Progress(c, stage - first + 1, last - first + 1);
    }
    return true;
}

// The two collected strings run in parallel: paths in 51-3 and 51-7 give "51, 51, " and "3, 7, ",
// so the entries match by position.
bool JobShowRiverLevels(const LevelJobContext& c, std::string& error) {
    std::string levels = "Level Str: ";
    std::string rooms = "Room Str: ";
    for (int stage = 1; stage <= GameConstants::kMaxStage; ++stage) {
        auto shipped = ShippedRooms(stage, error);
        if (!shipped) {
            return false;
        }
        for (std::size_t r = 0; r < shipped->size(); ++r) {
            if (HasPath((*shipped)[r])) {
                Log(c, "Level " + std::to_string(stage) + "-" + std::to_string(r + 1) + " has path");
                levels += std::to_string(stage) + ", ";
                rooms += std::to_string(r + 1) + ", ";
            }
        }
        Progress(c, stage, GameConstants::kMaxStage);
    }
    Log(c, levels);
    Log(c, rooms);
    return true;
}

} // namespace

// Same work as the job with fixed bounds, for a range the caller picks. It does not pass through
// Run, so it needs its own catch. An empty range, with firstStage above lastStage, succeeds
// without writing.
bool LevelExportJobs::RegenerateLevelWithNewTiles(const LevelJobContext& context, int firstStage,
                                                  int lastStage, std::string& error) {
    try {
        return RegenerateWithNewTiles(context, firstStage, lastStage, error);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::vector<std::string> LevelExportJobs::VerifyOutRangeValue(int stage, int room,
                                                              const std::vector<std::string>& layers) {
    std::vector<std::string> lines;
    for (const std::string& layer : layers) {
        for (const std::string& text : SplitText(layer, ',')) {
            const std::string t = Trimmed(text);
            int value = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
            const bool number = ec == std::errc{} && end == t.data() + t.size();
            // The length is taken from the untrimmed text, so any blanks still in it count.
            // "12345" is reported for its length and "-1" for its value, while a short text that
            // is no number, such as "abc", passes unreported.
            if (text.size() > 4 || (number && (value > kMaxTiledLayoutCode || value < 0))) {
                lines.push_back("Level " + std::to_string(stage) + "-" + std::to_string(room) +
                                " with abnormal value " + text);
            }
        }
    }
    return lines;
}

// Overlay cells win wherever they hold a non-zero number: "1, 2, 3" under "0, 7, 0" gives "1, 7,
// 3". Cells are paired by position, so with different cell counts the generated layer comes back
// unchanged.
std::string LevelExportJobs::OverlayLayer(const std::string& generated, const std::string& overlay) {
    std::vector<std::string> a = SplitText(generated, ',');
    const std::vector<std::string> b = SplitText(overlay, ',');
    if (a.size() != b.size()) {
        return generated;
    }
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Code(b[i]) != 0) {
            a[i] = b[i];
        }
        out += (i == 0 ? "" : ", ") + Trimmed(a[i]);
    }
    return out;
}

// Clears block codes from layers 1 to 4 in the cells where layer 0 has a path. A layer with a
// different cell count is skipped, since its positions would not match the paths.
void LevelExportJobs::RemoveBlocksOnPaths(std::vector<std::string>& layers) {
    if (layers.empty()) {
        return;
    }
    const std::vector<std::string> base = SplitText(layers[0], ',');
    for (std::size_t l = 1; l < layers.size() && l < 5; ++l) {
        std::vector<std::string> values = SplitText(layers[l], ',');
        if (values.size() != base.size()) {
            continue;
        }
        bool changed = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int path = Code(base[i]);
            const int code = Code(values[i]);
            if (path >= static_cast<int>(TILED_LAYOUT::PATH) &&
                path <= static_cast<int>(TILED_LAYOUT::PATH_LEFT) &&
                code >= static_cast<int>(TILED_LAYOUT::BLOCK1) &&
                code <= static_cast<int>(TILED_LAYOUT::BLOCK3)) {
                values[i] = "0";
                changed = true;
            }
        }
        // A layer in which nothing was cleared keeps its exact text; only changed ones are joined
        // again with uniform separators.
        if (changed) {
            std::string out;
            for (std::size_t i = 0; i < values.size(); ++i) {
                out += (i == 0 ? "" : ", ") + Trimmed(values[i]);
            }
            layers[l] = out;
        }
    }
}

// The table is built once and never changes, so the pointers that Find returns stay valid until
// the program ends.
const std::vector<LevelExportJob>& LevelExportJobs::All() {
    static const std::vector<LevelExportJob> jobs = {
        {"ExportJSON", "stage 1 generated into levelGen100.json", JobExportJSON},
        {"ExportJSONToTile", "one stage (--stage S) generated into Level<S>.json", JobExportJSONToTile},
        {"ExportWholeTicketLevel", "stages 1-1000 generated", JobWhole},
        {"ExportLevel501_1000", "stages 501-1000 generated", Job501},
        {"ExportLevel951_1000", "stages 951-1000 generated, no new kind forced", Job951},
        {"ExportLeve1001_1200", "stages 501-1000 generated, no new kind forced", Job1001},
        {"GenerateRiverLevel", "stages 1001-1050 generated with the river template's paths laid over",
         JobGenerateRiverLevel},
        {"AddRiverLevels_51_1000",
         "stages 51-1000 copied, 3 (4 past stage 500) rooms each from the river files", JobAddRiverLevels},
        {"ShuffleLevel2Plus", "stages 2-1000 rewritten with their rooms shuffled, river rooms kept in place",
         JobShuffleLevel2Plus},
        {"RegenerateLevels", "the rooms of the problem list generated anew in their stages, river rooms kept",
         JobRegenerateLevels},
        {"RegenerateLevelWithNewTiles51_500",
         "35 non-river rooms of each of stages 51-500 generated anew with new kinds forced; stage S+450 "
         "keeps "
         "the old rooms in those places and is generated anew around them",
         JobRegenerateWithNewTiles},
        {"RegenerateLevelWithNewTiles21_1000",
         "stages 21-1000 copied, each room of the problem list replaced by the next room of stage 1001 on "
         "in the folder (skipping the not-fill list)",
         JobReplaceProblemRooms},
        {"ShowRiverLevels", "lists the rooms with conveyor paths; writes nothing", JobShowRiverLevels},
    };
    return jobs;
}

// The name must match exactly, including case; null means there is no such job.
const LevelExportJob* LevelExportJobs::Find(const std::string& name) {
    for (const LevelExportJob& job : All()) {
        if (name == job.name) {
            return &job;
        }
    }
    return nullptr;
}

// Exceptions derived from std::exception end as a false result with their text in error, so a
// caller has one way of failure to handle for them.
bool LevelExportJobs::Run(const LevelExportJob& job, const LevelJobContext& context, std::string& error) {
    try {
        return job.run(context, error);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

} // namespace km
