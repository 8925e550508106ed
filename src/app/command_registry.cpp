/*
 * Creates the registry on first use, so registrars can run in any order, and sorts by name after
 * each addition.
 */
#include "app/command_registry.h"

#include <algorithm>

namespace km {

CommandRegistry& CommandRegistry::Instance() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::Add(CommandInfo command) {
    commands.push_back(std::move(command));
    std::sort(commands.begin(), commands.end(),
              [](const CommandInfo& a, const CommandInfo& b) { return a.name < b.name; });
}

} // namespace km
