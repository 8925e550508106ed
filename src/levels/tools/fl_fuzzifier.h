// Reads the difficulty sample table (one record a line: category, difficulty name, samples)
// into finalized memberships. Rows of one category are gathered into one membership wherever
// they stand; a sample that is not a whole number is reported and skipped, the rest still load.
#pragma once

#include "levels/tools/fl_membership.h"

#include <string>
#include <string_view>
#include <vector>

namespace km {

class FL_fuzzifier {
public:
    // Appends to `memberships`; `problems` gets one line per skipped field, naming `source`,
    // the line and the text.
    static void Process(std::string_view text, std::vector<FL_membership>& memberships,
                        std::vector<std::string>* problems = nullptr, std::string_view source = "FL_data");
};

} // namespace km
