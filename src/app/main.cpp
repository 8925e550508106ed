// keymaze: the game, its headless runs and its level tools behind one command line.
#include "app/command_line.h"
#include "engine/core/application.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int code = km::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The persistent managers (the profile among them) go now, not in exit's static destructors.
    km::Application::Shutdown();
    return code;
}
