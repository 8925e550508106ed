// keymaze: the game, its headless runs and its level tools behind one command line.
#include "app/command_line.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return km::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
