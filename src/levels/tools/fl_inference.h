// One inference of the difficulty analysis: fuzzifies a layout's category counts against the
// memberships, gathers the fired degrees per difficulty and returns their centre of gravity,
// a crisp score between 1/6 (very easy) and 5/6 (very hard).
#pragma once

#include "levels/tools/fl_membership.h"

#include <map>
#include <string>
#include <vector>

namespace km {

class FL_inference {
public:
    float Process(const std::vector<FL_membership>& aMemberships, const std::map<std::string, int>& input);

    const std::vector<FL_membership>* memberships = nullptr;
    FL_membership resultMember;
};

// The first membership with that name (hash first, then the name itself); null for none.
const FL_membership* FindFLMembership(const std::vector<FL_membership>& list, const std::string& memberName);
FL_membership* FindFLMembership(std::vector<FL_membership>& list, const std::string& memberName);

} // namespace km
