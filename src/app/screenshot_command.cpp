// `keymaze screenshot`: runs a scene headless for a number of frames and writes the last
// frame as PNG.
#include "app/command_registry.h"
#include "app/option_checks.h"
#include "app/pixel_size.h"
#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/particle_system.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

namespace km {
namespace {

constexpr int kDefaultFrames = 30;
constexpr int kMaxFrames = 100000;
constexpr int kMinSide = 1;
constexpr int kMaxSide = 8192;
constexpr std::uint64_t kDefaultSeed = 1;

std::optional<PixelSize> ParseSize(const std::string& text) {
    return ParsePixelSize(text, kMinSide, kMaxSide);
}

struct Options {
    std::string scene;
    std::string out;
    std::string size = std::to_string(kDesignWidth / 2) + "x" + std::to_string(kDesignHeight / 2);
    int frames = kDefaultFrames;
    std::uint64_t seed = kDefaultSeed;
};

int Run(const Options& options) {
    const PixelSize size = *ParseSize(options.size); // checked by the option's validator
    Random::InitState(options.seed);
    ParticleSystem::ResetSeeds();

    HeadlessOptions headless;
    headless.width = size.width;
    headless.height = size.height;
    HeadlessPlatform platform(headless);
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(options.scene);
    platform.RunFrames(options.frames);
    platform.SavePng(options.out);
    Application::SetPlatform(nullptr);
    std::cout << "wrote " << options.out << " (" << size.width << "x" << size.height << ", scene "
              << options.scene << ", " << options.frames << " frames)\n";
    return 0;
}

const CommandRegistrar kScreenshot{
    {"screenshot", "Render a scene headless and write the last frame as PNG",
     [](CLI::App& cmd, const GlobalOptions&) {
         auto options = std::make_shared<Options>();
         cmd.add_option("--scene", options->scene, "Name of the scene to run: " + SceneNames())
             ->required()
             ->check(SceneCheck());
         cmd.add_option("--out", options->out, "PNG file to write")->required();
         cmd.add_option("--size", options->size, "Picture size in pixels, WxH")
             ->capture_default_str()
             ->check(CLI::Validator(
                 [](const std::string& value) {
                     return ParseSize(value) ? std::string()
                                             : "wants WxH with sides " + std::to_string(kMinSide) + ".." +
                                                   std::to_string(kMaxSide) + ", got \"" + value + "\"";
                 },
                 "WxH"));
         cmd.add_option("--frames", options->frames,
                        "Frames to run before the picture is taken (1/60 s each)")
             ->capture_default_str()
             ->check(CLI::Range(1, kMaxFrames));
         cmd.add_option("--seed", options->seed, "Seed of the random numbers, 0 to 2^64-1")
             ->capture_default_str()
             ->check(SeedCheck());
         return [options] { return Run(*options); };
     }}};

} // namespace
} // namespace km
