/*
 * Scores a layout by looking up each category count of the input among the memberships and storing
 * its degree per difficulty as one more entry in resultMember. After the loop those entries are
 * reduced to a single number, so resultMember still shows afterwards what fired.
 */
#include "levels/tools/fl_inference.h"

namespace km {

namespace {

// "CatB" (straight runs of five or more both ways) makes a room easier: its degrees enter inverted.
constexpr const char* kInvertedCategory = "CatB";

} // namespace

FL_membership* FindFLMembership(std::vector<FL_membership>& list, const std::string& memberName) {
    const int hash = FL_membership::NameHash(memberName);
    for (FL_membership& m : list) {
        if (m.isMemberNameHash(hash) && m.isMemberName(memberName)) {
            return &m;
        }
    }
    return nullptr;
}

const FL_membership* FindFLMembership(const std::vector<FL_membership>& list, const std::string& memberName) {
    return FindFLMembership(const_cast<std::vector<FL_membership>&>(list), memberName);
}

float FL_inference::Process(const std::vector<FL_membership>& aMemberships,
                            const std::map<std::string, int>& input) {
    memberships = &aMemberships;
    // A fresh member drops the degrees of the previous call, which would otherwise be added in
    // again.
    resultMember = FL_membership{};
    for (const auto& [key, count] : input) {
        const FL_membership* m = FindFLMembership(aMemberships, key);
        if (!m) {
            continue;
        }
        for (int d = 0; d < kFLDifficultyCount; ++d) {
            const auto diff = static_cast<FL_DIFFICULTIES>(d);
            const float c = m->Evaluate(diff, count);
            // A degree of 0.3 enters as 0.7. A degree of 0 would enter as a full 1, so it is left
            // out.
            if (key == kInvertedCategory) {
                if (1.0f - c < 1.0f) {
                    resultMember.addValue(diff, 1.0f - c);
                }
            } else if (c > 0.0f) {
                resultMember.addValue(diff, c);
            }
        }
    }
    return resultMember.CenterOfGravity();
}

} // namespace km
