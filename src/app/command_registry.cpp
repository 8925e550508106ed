#include "app/command_registry.h"

#include <algorithm>

namespace km {

CommandRegistry& CommandRegistry::Instance() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::Add(CommandSpec spec) {
    commands.push_back(std::move(spec));
    std::sort(commands.begin(), commands.end(),
              [](const CommandSpec& a, const CommandSpec& b) { return a.name < b.name; });
}

} // namespace km
