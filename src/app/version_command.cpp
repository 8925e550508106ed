// `keymaze version`: the program's version string.
#include "app/command_registry.h"
#include "engine/core/platform_services.h"

#include <iostream>

namespace km {
namespace {

const CommandRegistrar kVersion{
    {"version", "Print the version of keymaze", [](CLI::App&, const GlobalOptions&) {
         return [] {
             std::cout << "keymaze " << PlatformServices::Version() << "\n";
             return 0;
         };
     }}};

} // namespace
} // namespace km
