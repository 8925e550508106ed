// Splits stored texts (profile fields, maze tables, layout layers) at one separator character.
#pragma once

#include <string>
#include <vector>

namespace km {

// Every part between separators, empty ones included: "a,,b" is {"a", "", "b"}, "" is {""}.
std::vector<std::string> SplitText(const std::string& text, char separator);

} // namespace km
