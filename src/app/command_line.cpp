/*
 * Builds one parser from the registered commands, parses the arguments and then runs at most one
 * command body. Parsing only picks: a subcommand's callback stores its function in `body`, and
 * nothing is run until parsing has succeeded. Between the two, the global options take effect in a
 * fixed order: data folder, settings overrides, debug log. Parse errors and errors thrown while
 * running are caught apart, because they return different exit codes.
 */
#include "app/command_line.h"

#include "app/command_registry.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string_view>

namespace km {

namespace {

constexpr std::string_view kDebugSetting = "debug";
constexpr std::string_view kDebugLogFile = "debug.log";

// The preference file must never be the log.
const bool kLogNameReserved = (AppPreferences::ReserveFileName(std::string(kDebugLogFile)), true);

// --debug or the "debug" setting turn the debug log on, its file in the data folder.
void EnableDebugLog(bool flag) {
    // The setting is checked even when the flag is given, so --debug does not hide a bad value:
    // "yes" throws and ends the run with exit code 1.
    const std::string setting = Settings::GetOr(kDebugSetting, "false");
    if (setting != "true" && setting != "false" && setting != "1" && setting != "0") {
        throw std::runtime_error("settings: \"debug\" must be true or false, not \"" + setting + "\"");
    }
    const bool on = flag || setting == "true" || setting == "1";
    TQDebug::SetEnabled(on);
    TQDebug::SetLogFile(on ? Paths::DataFolder() / kDebugLogFile : std::filesystem::path());
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    CLI::App app{"keymaze: a match-3 maze puzzle game with its own level tools", "keymaze"};
    // Lets global options follow the command, as in `keymaze play --debug`. Subcommands inherit
    // this when they are created, so it has to be set before the loop below.
    app.fallthrough();
    app.require_subcommand(0, 1);

    GlobalOptions global;
    app.add_option("--data-dir", global.dataDir,
                   "Folder for the profile, save file and logs (default: the XDG data folder)");
    app.add_option("--config", global.configFile, "Settings file overriding content/settings.json");
    app.add_flag("--debug", global.debug,
                 "Write the debug log to standard error and to debug.log in the data folder (also the "
                 "\"debug\" setting)");

    std::function<int()> body;
    std::map<std::string, std::function<int()>> bodies;
    for (const CommandInfo& command : CommandRegistry::Instance().Commands()) {
        CLI::App* cmd = app.add_subcommand(command.name, command.description);
        // Every setup runs before parsing, when `global` still holds its defaults; a body may read
        // it, a setup may not rely on it.
        bodies[command.name] = command.setup(*cmd, global);
        // Only selects the body: running it here would be inside parse(), before the global
        // options apply.
        cmd->callback([&bodies, &body, name = command.name] { body = bodies[name]; });
    }

    // `keymaze help [COMMAND ...]`: the same text as --help, on stdout, exit 0.
    std::vector<std::string> helpTopic;
    CLI::App* help =
        app.add_subcommand("help", "Print this help, or a command's (keymaze help levels generate)");
    help->add_option("command", helpTopic, "Command (and subcommand) to describe");
    help->callback([&] {
        CLI::App* topic = &app;
        std::string usageName = app.get_name();
        for (const std::string& name : helpTopic) {
            // For `help levels generate` the walk goes from the app to levels to generate, and
            // usageName ends as "keymaze levels generate". An unknown name becomes a ParseError,
            // so it counts as a usage error.
            try {
                topic = topic->get_subcommand(name);
            } catch (const CLI::OptionNotFound&) {
                throw CLI::ValidationError("help", "no command \"" + name + "\"");
            }
            usageName += " " + topic->get_name();
        }
        // App::help() would describe the chosen subcommand, i.e. "help" itself.
        body = [topic, usageName] {
            std::cout << topic->get_formatter()->make_help(topic, usageName, CLI::AppFormatMode::Normal);
            return 0;
        };
    });

    // CLI11 wants the arguments last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Both help exceptions derive from ParseError, so they must be caught before it.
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
        // Comes last because it needs the final data folder for the log's path and any "debug"
        // value from the overrides.
        EnableDebugLog(global.debug);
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
