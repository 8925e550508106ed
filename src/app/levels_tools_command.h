// The designer's subcommands of `keymaze levels` beyond making and checking files: rate
// (simulated play), difficulty (fuzzy score against the rating), curve (PNG) and job (batch
// jobs writing level files). Added to the `levels` command by its own file.
#pragma once

#include "app/command_registry.h"

#include <functional>

namespace km {

// `setBody` is called with the chosen subcommand's body when the command line picks it.
void AddLevelToolSubcommands(CLI::App& levels, const std::function<void(std::function<int()>)>& setBody);

} // namespace km
