// The whole command line of keymaze, shared by main and the app tests: parses the arguments
// (without the program name) against every registered command and runs the chosen one.
#pragma once

#include <string>
#include <vector>

namespace km {

// Usage errors (unknown command or flag, bad value) print the usage and return this.
inline constexpr int kUsageExitCode = 2;

// Returns the exit code: the command's own, 0 for --help, kUsageExitCode for usage errors, 1
// when the command throws (its message is printed). No command runs the game in a window.
int RunCommandLine(const std::vector<std::string>& args);

} // namespace km
