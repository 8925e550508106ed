#include "app/command_line.h"

#include "app/command_registry.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <iostream>
#include <map>

namespace km {

int RunCommandLine(const std::vector<std::string>& args) {
    CLI::App app{"keymaze: a match-3 maze puzzle game with its own level tools", "keymaze"};
    app.fallthrough();
    app.require_subcommand(0, 1);

    GlobalOptions global;
    app.add_option("--data-dir", global.dataDir,
                   "Folder for the profile, save file and logs (default: the XDG data folder)");
    app.add_option("--config", global.configFile, "Settings file overriding content/settings.json");

    std::function<int()> body;
    std::map<std::string, std::function<int()>> bodies;
    for (const CommandInfo& command : CommandRegistry::Instance().Commands()) {
        CLI::App* cmd = app.add_subcommand(command.name, command.description);
        bodies[command.name] = command.setup(*cmd, global);
        cmd->callback([&bodies, &body, name = command.name] { body = bodies[name]; });
    }

    // CLI11 wants the arguments last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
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
            Paths::SetDataFolder(global.dataDir);
        }
        if (!global.configFile.empty()) {
            Settings::LoadOverrides(global.configFile);
        }
        if (!body) {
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

} // namespace km
