// `keymaze levels`: make, check, draw and count level files.
//   generate --stages A-B [--out DIR] [--jobs N] [--seed S]   make level files from the profiles
//   verify FILE...                                             check every room of level files
//   preview --stage S --room R --out FILE.png                  draw one room's layers
//   stats --stages A-B                                         tile kinds per stage, CSV
#include "app/command_registry.h"
#include "app/levels_tools_command.h"
#include "app/option_checks.h"
#include "engine/core/resources.h"
#include "levels/game_layout.h"
#include "levels/level_file.h"
#include "levels/level_json_manager.h"
#include "levels/tools/level_generate_run.h"
#include "levels/tools/level_preview.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace km {
namespace {

// A stage's level file: from `dir` when given, else the resource "Levels/Level<N>".
std::optional<std::pair<std::string, std::string>> LoadStageFile(int stage, const std::string& dir) {
    // Returns the file's name with its text: the callers use the name in their messages and the
    // text for parsing. Both ways of failing print their own line and give nothing back, so a
    // caller only has to turn the empty result into its exit code.
    std::filesystem::path file;
    if (!dir.empty()) {
        // Stage 7 in folder "out" becomes out/Level7.json. The path is not tested for existence
        // here, so a missing file shows up below as one that cannot be read.
        file = std::filesystem::path(dir) / ("Level" + std::to_string(stage) + ".json");
    } else if (auto found = Resources::Find(LevelJSONManager::LevelResourceName(stage))) {
        file = *found;
    } else {
        std::cerr << "levels: no level file for stage " << stage << " ("
                  << LevelJSONManager::LevelResourceName(stage) << ")\n";
        return std::nullopt;
    }
    auto text = ReadFileText(file);
    if (!text) {
        std::cerr << "levels: " << file.string() << ": cannot be read\n";
        return std::nullopt;
    }
    return std::make_pair(file.string(), std::move(*text));
}

// Reads a level file strictly; prints its faults. Nothing when it cannot be read at all.
std::optional<LevelFileContent> ReadChecked(const std::string& name, const std::string& text, bool& faulty) {
    // Problems and readability are separate answers: a file may have faults and still yield rooms.
    // Its problems are printed to stderr, and the rooms are still returned for the caller to use.
    LevelFileContent content = LevelFile::Read(text, name);
    for (const std::string& problem : content.problems) {
        std::cerr << problem << "\n";
    }
    // Only ever turns the flag on, so a caller can pass the same flag through a loop of files and
    // a clean file does not wipe out an earlier file's fault.
    faulty = faulty || !content.problems.empty();
    if (!content.readable) {
        return std::nullopt;
    }
    return content;
}

// Binds the options of `generate` to storage that the caller keeps. The parser writes through
// these references after this function has returned, so the pointed-to objects have to outlive the
// parse.
void SetupGenerate(CLI::App& cmd, std::shared_ptr<LevelGenerateArgs> args,
                   std::shared_ptr<std::string> stages, std::shared_ptr<std::uint64_t> seed,
                   CLI::Option*& seedOption) {
    cmd.add_option("--stages", *stages, "Stages to make, A-B (1-1000)")->required();
    cmd.add_option("--out", args->outDir, "Folder for Level<N>.json")->capture_default_str();
    cmd.add_option("--jobs", args->jobs, "Stages made at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    // Handed back so that the caller can tell whether the option was given. The value alone cannot
    // show it, because 0 is both the initial value and a seed the user may ask for.
    seedOption = cmd.add_option("--seed", *seed, "Base seed instead of the profiles' own, 0 to 2^64-1")
                     ->check(SeedCheck());
    cmd.add_option("--profiles", args->profiles,
                   "Folder of the profile files (default: content/LevelProfiles)");
    cmd.add_flag("--verify", args->verify, "Read every file back and verify each room");
    cmd.add_option("--manifest", args->manifest, "Write the files' SHA-256 list here");
}

// Checks all the files even after a failure and returns 1 if any file could not be read, had a
// reading problem or held a rejected room, otherwise 0. The results per room go to stdout and the
// reading problems to stderr.
int RunVerify(const std::vector<std::string>& files) {
    bool failed = false;
    LevelVerifier verifier;
    for (const std::string& name : files) {
        auto text = ReadFileText(name);
        if (!text) {
            std::cerr << name << ": cannot be read\n";
            failed = true;
            continue;
        }
        // The shared flag makes the run fail for a faulty file even when each of its rooms is then
        // accepted.
        auto content = ReadChecked(name, *text, failed);
        if (!content) {
            continue;
        }
        int accepted = 0;
        for (std::size_t room = 0; room < content->levelEntries.size(); ++room) {
            if (verifier.Verify(content->levelEntries[room].levelStrArray)) {
                ++accepted;
                std::cout << name << ": room " << room + 1 << ": accepted\n";
            } else {
                failed = true;
                // The rule and message are read straight after the Verify that failed, because the
                // one verifier is used again for the next room.
                std::cout << name << ": room " << room + 1 << ": rule "
                          << LevelVerifier::kRuleIds[*verifier.failedRule] << ": " << verifier.FailedMessage()
                          << "\n";
            }
        }
        std::cout << name << ": " << accepted << " of " << content->levelEntries.size()
                  << " rooms accepted\n";
    }
    return failed ? 1 : 0;
}

// Draws one room and returns 0, or 1 when the file cannot be loaded, has faults, lacks the room or
// the picture cannot be written. A named file wins over the folder and the stage lookup; the stage
// number then only appears in the title.
int RunPreview(int stage, int room, const std::string& out, const std::string& file, const std::string& dir) {
    std::optional<std::pair<std::string, std::string>> loaded;
    if (!file.empty()) {
        auto text = ReadFileText(file);
        if (!text) {
            std::cerr << "levels preview: " << file << ": cannot be read\n";
            return 1;
        }
        loaded = std::make_pair(file, std::move(*text));
    } else {
        loaded = LoadStageFile(stage, dir);
    }
    if (!loaded) {
        return 1;
    }
    bool faulty = false;
    auto content = ReadChecked(loaded->first, loaded->second, faulty);
    if (!content) {
        return 1;
    }
    // Rooms count from 1 for the user and from 0 in the vector: with three entries, room 3 reads
    // index 2 and room 4 is refused. A file without entries refuses every number.
    if (room < 1 || room > static_cast<int>(content->levelEntries.size())) {
        std::cerr << "levels preview: " << loaded->first << " holds rooms 1-" << content->levelEntries.size()
                  << ", not room " << room << "\n";
        return 1;
    }
    const LevelStrArray& strings = content->levelEntries[room - 1].levelStrArray;
    LevelVerifier verifier;
    // The verdict goes into the picture's title only. A rejected room is still drawn and does not
    // change the exit code, so a broken layout can be looked at.
    const bool accepted = verifier.Verify(strings);
    const std::string title = "Stage " + std::to_string(stage) + ", room " + std::to_string(room) +
                              (accepted ? "" : "  [rejected: " + std::string(verifier.FailedMessage()) + "]");
    if (std::string error = LevelPreview::WritePng(strings, title, out); !error.empty()) {
        std::cerr << "levels preview: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << out << "\n";
    // The picture is written even from a file with reading problems, but the exit code still
    // reports them.
    return faulty ? 1 : 0;
}

// Prints one CSV header and then one row per stage that could be loaded, from first to last
// inclusive. A stage that cannot be loaded gets no row rather than a row of zeros, and the run
// goes on and ends with 1.
int RunStats(int first, int last, const std::string& dir) {
    // Columns: floors and add-ons first, then every tile kind.
    static constexpr TILE_TYPE kKinds[] = {
        TILE_TYPE::NORMAL,       TILE_TYPE::BOMBSMALL, TILE_TYPE::BOMBHORIZONTAL,  TILE_TYPE::BOMBVERTICAL,
        TILE_TYPE::BOMBRANDOM,   TILE_TYPE::BOMBCOLOR, TILE_TYPE::BOMBCOLORLOCKED, TILE_TYPE::COIN,
        TILE_TYPE::GENCOINJAR,   TILE_TYPE::MINE,      TILE_TYPE::SHIELD,          TILE_TYPE::TRAFFICLIGHT,
        TILE_TYPE::BLOCKMOVABLE, TILE_TYPE::COLORCUBE, TILE_TYPE::SUPERRUNE,       TILE_TYPE::BLOCKCAKE,
        TILE_TYPE::ICEBOMB,      TILE_TYPE::LADYBUG,   TILE_TYPE::BOMBINACTIVE,    TILE_TYPE::COLORDESTROYER,
    };
    // These names after "stage" stand in the same order as the counters 0 to 20 filled below. A
    // new column needs its name, its counter and the print loop's limit changed together, or the
    // values slide under the wrong headings.
    std::cout
        << "stage,rooms,cells,holes,backtile1,backtile2,golden,fixedcolour,lock1,lock2,block1,block2,block3,"
           "web,frozen1,frozen2,countdown,path,snakeheader,ladybugheader,crateheader,icebombheader";
    for (TILE_TYPE kind : kKinds) {
        std::string name = TileTypeName(static_cast<int>(kind));
        for (char& c : name) {
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which a plain char can hold.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::cout << "," << name;
    }
    std::cout << "\n";
    bool failed = false;
    for (int stage = first; stage <= last; ++stage) {
        auto loaded = LoadStageFile(stage, dir);
        if (!loaded) {
            failed = true;
            continue;
        }
        auto content = ReadChecked(loaded->first, loaded->second, failed);
        if (!content) {
            continue;
        }
        // Both tallies are created anew for each stage, so a row sums over that stage's rooms and
        // carries nothing over from the one before.
        long counts[22]{};
        std::map<int, long> kinds;
        for (const LevelEntry& entry : content->levelEntries) {
            const GameLayout layout(entry.levelStrArray);
            long* c = counts;
            c[0] += 1;
            for (int x = 0; x < layout.layoutCols; ++x) {
                for (int y = 0; y < layout.layoutRows; ++y) {
                    const CombinedLayoutTile& cell = layout.Cell(x, y);
                    ++c[1];
                    // Each comparison adds 1 or 0. The columns overlap: a golden cell with back
                    // tile level 1 counts under both backtile1 and golden, so they do not add up
                    // to the number of cells.
                    c[2] += cell.type == 0;
                    c[3] += cell.backTileLevel == 1;
                    c[4] += cell.backTileLevel == 2;
                    c[5] += cell.goldenBackTile && cell.backTileLevel > 0;
                    // Type 1 counts here only with a subtype from 1 to 6; with subtype 0 it is
                    // still a cell of that kind but adds nothing to this column.
                    c[6] += cell.type == 1 && cell.subType >= 1 && cell.subType <= 6;
                    c[7] += cell.lockLevel == 1;
                    c[8] += cell.lockLevel == 2;
                    c[9] += cell.blockLevel == 1;
                    c[10] += cell.blockLevel == 2;
                    c[11] += cell.blockLevel == 3;
                    c[12] += cell.blockWebLevel > 0;
                    c[13] += cell.frozenLevel == 1;
                    c[14] += cell.frozenLevel == 2;
                    c[15] += cell.numberValue > 0;
                    c[16] += layout.pathData.RawData(x, y) > 0;
                    // Tallies every type met, including those without a column, such as 0, which
                    // is reported as a hole instead.
                    ++kinds[cell.type];
                }
            }
            // Header settings belong to the room, so they are added once per room, outside the
            // cell loops.
            c[17] += layout.header.useSnake;
            c[18] += layout.header.dropLadyBug;
            c[19] += layout.header.dropBlockMovable;
            c[20] += layout.header.dropIceBomb;
        }
        std::cout << stage;
        for (int i = 0; i < 21; ++i) {
            std::cout << "," << counts[i];
        }
        for (TILE_TYPE kind : kKinds) {
            // Indexing the map yields 0 for a kind the stage never used, so each row has the same
            // number of columns.
            std::cout << "," << kinds[static_cast<int>(kind)];
        }
        std::cout << "\n";
    }
    return failed ? 1 : 0;
}

const CommandRegistrar kLevels{
    {"levels", "Make, check, draw and count level files", [](CLI::App& cmd, const GlobalOptions&) {
         // Exactly one subcommand must be given, so a single body is chosen and preview and stats
         // can share the `dir` field.
         cmd.require_subcommand(1);
         // Holds whatever the options write to and the chosen action reads. It lives on the heap
         // because parsing and running both happen after this setup function has returned.
         struct State {
             std::shared_ptr<LevelGenerateArgs> generate = std::make_shared<LevelGenerateArgs>();
             std::shared_ptr<std::string> stages = std::make_shared<std::string>();
             std::shared_ptr<std::uint64_t> seed = std::make_shared<std::uint64_t>(0);
             CLI::Option* seedOption = nullptr;
             std::vector<std::string> files;
             int stage = 1;
             int room = 1;
             std::string out;
             std::string file;
             std::string dir;
             std::string statsStages;
             std::function<int()> body;
         };
         // The bodies below point at the state without owning it: the returned body owns it, and
         // a body that held it would hold itself.
         auto state = std::make_shared<State>();
         // The defaults have to be in place before the options are added, since
         // capture_default_str takes the values for the help text at that moment.
         state->generate->outDir = "Levels";
         // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least
         // one job.
         state->generate->jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

         CLI::App* generate = cmd.add_subcommand("generate", "Make level files from the profiles");
         SetupGenerate(*generate, state->generate, state->stages, state->seed, state->seedOption);
         // The callback runs during parsing and only stores the work; the function returned at the
         // end carries it out.
         generate->callback([state] {
             state->body = [s = state.get()] {
                 // Works on a copy, so the range and seed filled in here leave the parsed options
                 // untouched.
                 LevelGenerateArgs args = *s->generate;
                 std::string error;
                 if (!ParseStageRange(*s->stages, args.firstStage, args.lastStage, error)) {
                     std::cerr << "levels generate: " << error << "\n";
                     // 2 stands for a bad command line, as opposed to 1 for work that failed.
                     return 2;
                 }
                 // True only when --seed was given; otherwise the seed in the arguments stays as
                 // it was.
                 if (*s->seedOption) {
                     args.seed = *s->seed;
                 }
                 return RunLevelGenerate(args, std::cout, std::cerr);
             };
         });

         CLI::App* verify = cmd.add_subcommand("verify", "Check every room of level files");
         // A missing file is reported like an unreadable one, and the other files are still checked.
         verify->add_option("files", state->files, "Level files")->required();
         verify->callback([state] { state->body = [s = state.get()] { return RunVerify(s->files); }; });

         CLI::App* preview = cmd.add_subcommand("preview", "Draw one room's five layers as a PNG");
         preview->add_option("--stage", state->stage, "Stage (1-1000)")
             ->required()
             ->check(CLI::Range(1, 1000));
         // Only the lower bound can be checked here; the upper one depends on the file and is
         // tested once it has been read.
         preview->add_option("--room", state->room, "Room of the stage, from 1")
             ->required()
             ->check(CLI::PositiveNumber);
         preview->add_option("--out", state->out, "PNG file to write")->required();
         preview->add_option("--file", state->file, "Level file to read instead of the stage's");
         preview->add_option("--dir", state->dir, "Folder of Level<N>.json instead of the content roots");
         preview->callback([state] {
             state->body = [s = state.get()] {
                 return RunPreview(s->stage, s->room, s->out, s->file, s->dir);
             };
         });

         CLI::App* stats = cmd.add_subcommand("stats", "Count the tile kinds of each stage (CSV on stdout)");
         stats->add_option("--stages", state->statsStages, "Stages, A-B")->required();
         stats->add_option("--dir", state->dir, "Folder of Level<N>.json instead of the content roots");
         stats->callback([state] {
             state->body = [s = state.get()] {
                 int first = 0;
                 int last = 0;
                 std::string error;
                 if (!ParseStageRange(s->statsStages, first, last, error)) {
                     std::cerr << "levels stats: " << error << "\n";
                     return 2;
                 }
                 return RunStats(first, last, s->dir);
             };
         });
         // The other tools' subcommands get a setter instead of the state, so their actions are
         // stored and run the same way as those above.
         AddLevelToolSubcommands(cmd, [state](std::function<int()> body) { state->body = std::move(body); });
         // This function owns the state and so keeps the raw pointers in the body valid while it
         // runs. Without a stored body it returns the usage code 2.
         return [state] { return state->body ? state->body() : 2; };
     }}};

} // namespace
} // namespace km
