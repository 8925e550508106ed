// `keymaze sounds`: the game's synthesized sounds, listed or written as WAV files, to listen to
// them or look at them outside the game.
#include "app/command_registry.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace km {
namespace {

struct Options {
    std::string out;
    std::vector<std::string> names;
};

float Peak(const AudioClip& clip) {
    float peak = 0.0f;
    for (float s : clip.Samples()) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

// Names and folder are checked before anything is synthesized, so a mistyped name among several
// stops the run with no file written. A write that fails later returns 1 too, but leaves the files
// already written in place.
int Run(const Options& options) {
    const std::vector<std::string> known = AudioClips::Names();
    std::vector<std::string> names = options.names.empty() ? known : options.names;
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::cerr << "keymaze sounds: no sound \"" << name << "\" (see keymaze sounds without --name)\n";
            return 1;
        }
    }
    if (!options.out.empty()) {
        std::error_code error;
        // The overload with an error code reports a failure here instead of throwing; a folder
        // that already exists is no error.
        std::filesystem::create_directories(options.out, error);
        if (error) {
            std::cerr << "keymaze sounds: cannot make the folder " << options.out << ": " << error.message()
                      << "\n";
            return 1;
        }
    }
    for (const std::string& name : names) {
        // The interval covers the synthesis alone: measuring the peak and writing the file come
        // after it.
        const auto started = std::chrono::steady_clock::now();
        const auto clip = AudioClips::Synthesize(name);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // A width holds for the next item only, while alignment and precision stay set on the
        // stream, so each row sets them again. A name longer than 24 characters shifts its row
        // rather than being cut.
        std::cout << std::left << std::setw(24) << name << std::right << std::fixed << std::setprecision(3)
                  << std::setw(8) << clip->Seconds() << " s  peak " << std::setprecision(2) << Peak(*clip)
                  << "  built in " << std::setprecision(1) << ms << " ms";
        if (!options.out.empty()) {
            const std::string path = (std::filesystem::path(options.out) / (name + ".wav")).string();
            // An empty string means the file was written. Otherwise the unfinished row is ended
            // first, so that the error starts on its own line.
            if (const std::string why = WavFile::Write(*clip, path); !why.empty()) {
                std::cout << "\n";
                std::cerr << "keymaze sounds: " << why << "\n";
                return 1;
            }
            std::cout << "  -> " << path;
        }
        std::cout << "\n";
    }
    return 0;
}

const CommandRegistrar kSounds{
    {"sounds", "List the game's synthesized sounds, or write them as WAV files",
     [](CLI::App& cmd, const GlobalOptions&) {
         // Shared because the parser fills these fields after this set-up function has returned;
         // the returned lambda holds them until the command runs.
         auto options = std::make_shared<Options>();
         cmd.add_option("--out", options->out, "Folder to write NAME.wav files into (made when missing)");
         cmd.add_option("--name", options->names, "Only this sound (repeatable; default: every sound)");
         cmd.footer("Each line: the sound's name, its length, its loudest sample (full scale is 1) and\n"
                    "the time it took to synthesize. Music is 16-bar loops; effects are one-shots.");
         return [options] { return Run(*options); };
     }}};

} // namespace
} // namespace km
