/*
 * Turns a stage range and a set of arguments into one batch run and an exit code. RunLevelGenerate
 * loads the profiles, checks that they reach the last stage, hands the arguments to
 * LevelStageBuilder::Run and prints the totals it returns. Progress and errors go to `err`, the
 * summary to `out`. The manifest and the stamp file come last and are skipped as soon as the batch
 * reports an error.
 */
#include "levels/tools/level_generate_run.h"

#include "levels/tools/level_stage_builder.h"
#include "rules/game_constants.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <sstream>

namespace km {

namespace {

// Succeeds only when the whole text is one number: "12a", " 12", "+12" and an empty text fail, as
// does a value too large for an int.
bool ParseInt(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

constexpr int kBarWidth = 40;

} // namespace

bool ParseStageRange(const std::string& text, int& first, int& last, std::string& error) {
    const std::size_t dash = text.find('-');
    const std::string_view a = std::string_view(text).substr(0, dash);
    // Without a dash both ends are the same text, so "7" means 7-7. Only the first dash splits:
    // "3-9-12" leaves "9-12" as the end, which ParseInt refuses, and "-5" has an empty start.
    const std::string_view b = dash == std::string::npos ? a : std::string_view(text).substr(dash + 1);
    if (!ParseInt(a, first) || !ParseInt(b, last)) {
        error = "--stages: \"" + text + "\" is not a stage or a range A-B";
        return false;
    }
    if (first < 1 || last > GameConstants::kMaxStage || first > last) {
        error = "--stages: \"" + text + "\" must lie within 1-" + std::to_string(GameConstants::kMaxStage) +
                " with A <= B";
        return false;
    }
    return true;
}

int RunLevelGenerate(const LevelGenerateArgs& args, std::ostream& out, std::ostream& err) {
    LevelProfileSet profiles;
    try {
        profiles =
            LevelProfileSet::Load(args.profiles.empty() ? LevelProfileSet::DefaultFolder() : args.profiles);
    } catch (const std::exception& e) {
        err << "levels generate: " << e.what() << "\n";
        return 1;
    }
    // Checked before the batch starts, so a range beyond the profiles ends the run with no stage
    // made.
    if (profiles.LastStage() < args.lastStage) {
        err << "levels generate: the profiles cover stages 1-" << profiles.LastStage() << " only\n";
        return 1;
    }

    const bool terminal = isatty(STDERR_FILENO) == 1;
    // Guards `lastShown` and keeps the pieces of one progress line together when stages finish on
    // different threads.
    std::mutex progressMutex;
    int lastShown = -1;
    LevelBatchOptions options;
    options.firstStage = args.firstStage;
    options.lastStage = args.lastStage;
    options.jobs = args.jobs;
    options.seed = args.seed;
    options.outDir = args.outDir;
    options.verifyWritten = args.verify;
    options.progress = [&](int done, int total) {
        std::lock_guard lock(progressMutex);
        if (terminal) {
            // Integer share of the bar: 3 of 8 stages fill 3 * 40 / 8 = 15 places. An empty run
            // shows a full bar instead of dividing by zero.
            const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
            err << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << done
                << "/" << total << " stages" << std::flush;
            if (done == total) {
                err << "\n";
            }
        } else {
            // A plain line every tenth of the run keeps logs short.
            const int tenth = total > 0 ? done * 10 / total : 10;
            // With 25 stages, `done` 1 and 2 give tenth 0 and 3 gives tenth 1, so 2 prints nothing
            // new. The start value -1 lets the first call print.
            if (tenth != lastShown) {
                lastShown = tenth;
                err << "levels generate: " << done << "/" << total << " stages\n" << std::flush;
            }
        }
    };
    // The progress callback refers to locals of this function, so it must not be called after this
    // function returns.
    const LevelBatchResult batch = LevelStageBuilder::Run(profiles, options);

    const LevelGenerationStats& s = batch.stats;
    out << "stages " << args.firstStage << "-" << args.lastStage << ": " << batch.stages << " stages, "
        << s.rooms << " rooms in " << std::fixed << std::setprecision(2) << batch.seconds << " s with "
        << args.jobs << " jobs\n";
    out << "passes " << s.passes << ", retries " << s.Retries() << ", passes without an area "
        << s.failedPasses << ", plain-board fall-backs " << s.fallbacks << ", rooms with fewer kinds "
        << s.kindShortfalls << ", layers dropped " << s.droppedLayers << "\n";
    out << "rejects per rule:";
    for (int rule = 0; rule < LevelVerifier::RULE_COUNT; ++rule) {
        out << " " << LevelVerifier::kRuleIds[rule] << "=" << s.rejects[rule];
    }
    out << "\n";
    if (args.verify) {
        out << "verified " << batch.verifiedRooms << " rooms read back from " << args.outDir.string() << "\n";
    }
    for (const std::string& error : batch.errors) {
        err << "levels generate: " << error << "\n";
    }
    // The summary has been printed by now even for a failed batch; the files below are left alone.
    if (!batch.errors.empty()) {
        return 1;
    }
    if (!args.manifest.empty()) {
        std::ofstream manifest(args.manifest, std::ios::trunc);
        for (const auto& [stage, hash] : batch.sha256) {
            manifest << hash << "  " << LevelStageBuilder::FileName(stage) << "\n";
        }
        // Closed first, so a failed final flush (a full disk) is seen too.
        manifest.close();
        if (!manifest) {
            err << "levels generate: " << args.manifest.string() << ": cannot be written\n";
            return 1;
        }
    }
    // Comes after the manifest check, so a manifest that cannot be written leaves the stamp
    // untouched.
    if (!args.stampFile.empty()) {
        std::ofstream stamp(args.stampFile, std::ios::trunc);
        stamp << batch.stages << " stages\n";
    }
    return 0;
}

} // namespace km
