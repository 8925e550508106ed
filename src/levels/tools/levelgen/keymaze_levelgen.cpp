// keymaze-levelgen: the build's level maker. Writes the level files of a range of stages from
// the profiles; the same run as `keymaze levels generate`, without the game around it.
#include "engine/core/random.h"
#include "levels/tools/level_generate_run.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <thread>

// Turns the command line into a LevelGenerateArgs and hands it to RunLevelGenerate, whose result
// becomes the exit code. The stage range is kept as text while parsing and split afterwards by
// ParseStageRange, so a bad range is reported here before any stage is made.
int main(int argc, char** argv) {
    CLI::App app{"Writes the level files of a range of stages from the level profiles", "keymaze-levelgen"};
    km::LevelGenerateArgs args;
    std::string stages = "1-1000";
    std::uint64_t seed = 0;
    // hardware_concurrency may return 0 when the count is unknown, and at least one job is needed.
    args.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--profiles", args.profiles,
                   "Folder of the profile files (default: content/LevelProfiles)");
    app.add_option("--out", args.outDir, "Folder for Level<N>.json")->required();
    app.add_option("--stages", stages, "Stages to make, A-B");
    app.add_option("--jobs", args.jobs, "Stages made at once")->check(CLI::Range(1, 256));
    auto* seedOption = app.add_option("--seed", seed, "Base seed instead of the profiles' own, 0 to 2^64-1")
                           ->check(CLI::Validator(
                               [](const std::string& value) {
                                   // CLI11 takes an empty string from a validator as acceptance
                                   // and anything else as the error text.
                                   return km::ParseSeed(value) ? std::string()
                                                               : "wants a whole number from 0 to "
                                                                 "18446744073709551615, got \"" +
                                                                     value + "\"";
                               },
                               "SEED"));
    app.add_flag("--verify", args.verify, "Read every file back and verify each room");
    app.add_option("--manifest", args.manifest, "Write the files' SHA-256 list here");
    app.add_option("--stamp", args.stampFile, "File touched after a run without errors");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as a ParseError, but with exit code 0; real mistakes all
        // leave with 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // Tests whether the option was given, not its value, so an explicit seed of 0 still overrides
    // the profiles.
    if (*seedOption) {
        args.seed = seed;
    }
    std::string error;
    if (!km::ParseStageRange(stages, args.firstStage, args.lastStage, error)) {
        std::cerr << "keymaze-levelgen: " << error << "\n";
        return 2;
    }
    return km::RunLevelGenerate(args, std::cout, std::cerr);
}
