// The subcommands of `keymaze`: each command file registers itself here at static
// initialisation, so adding a command never touches main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace km {

// Options shared by every command; filled by main before the chosen command runs.
struct GlobalOptions {
    std::string dataDir;    // empty: the XDG data folder
    std::string configFile; // empty: content/settings.json and the environment only
    bool debug = false;     // --debug: the debug log on (as the "debug" setting)
};

struct CommandInfo {
    std::string name;
    std::string description;
    // Adds the command's options to `cmd` and returns the body to run when the command is chosen.
    // The body returns the process exit code.
    std::function<std::function<int()>(CLI::App& cmd, const GlobalOptions& global)> setup;
};

class CommandRegistry {
public:
    static CommandRegistry& Instance();
    void Add(CommandInfo command);
    const std::vector<CommandInfo>& Commands() const { return commands; }

private:
    std::vector<CommandInfo> commands;
};

// Place one at namespace scope in a command's file: `static CommandRegistrar reg{{...}};`
struct CommandRegistrar {
    explicit CommandRegistrar(CommandInfo command) { CommandRegistry::Instance().Add(std::move(command)); }
};

} // namespace km
