// keymaze: the game, its headless runs and its level tools behind one command line.
#include "app/command_registry.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace {

// Usage errors (unknown subcommand or flag, bad value) exit with this code.
constexpr int kUsageExitCode = 2;

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"keymaze: a match-3 maze puzzle game with its own level tools", "keymaze"};
    app.fallthrough();
    app.require_subcommand(0, 1);

    km::GlobalOptions global;
    app.add_option("--data-dir", global.dataDir, "Folder for the profile, save file and logs (default: the XDG data folder)");
    app.add_option("--config", global.configFile, "Settings file overriding content/settings.json");

    std::function<int()> body;
    std::map<std::string, std::function<int()>> bodies;
    for (const km::CommandSpec& spec : km::CommandRegistry::Instance().Commands()) {
        CLI::App* cmd = app.add_subcommand(spec.name, spec.description);
        bodies[spec.name] = spec.setup(*cmd, global);
        cmd->callback([&bodies, &body, name = spec.name] { body = bodies[name]; });
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "keymaze: " << e.what() << "\n\n" << app.help();
        return kUsageExitCode;
    }

    try {
        // Global options take effect before any command reads settings or files.
        if (!global.dataDir.empty()) {
            km::Paths::SetDataFolder(global.dataDir);
        }
        if (!global.configFile.empty()) {
            km::Settings::LoadOverrides(global.configFile);
        }
        if (!body) {
            // No subcommand: the game in a window.
            if (auto play = bodies.find("play"); play != bodies.end()) {
                return play->second();
            }
            std::cout << app.help();
            return 0;
        }
        return body();
    } catch (const std::exception& e) {
        std::cerr << "keymaze: " << e.what() << "\n";
        return 1;
    }
}
