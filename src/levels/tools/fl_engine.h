// The difficulty estimator: loads the sample table "LG_Profiles/FL_data" into memberships once
// (Initialize), then scores layouts: CrispInput (the layout's category counts, held by
// reference, so the caller keeps the map alive), Inference, Defuzzifly. Main thread only.
#pragma once

#include "levels/tools/fl_membership.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class FLEngine {
public:
    static constexpr const char* kSampleResource = "LG_Profiles/FL_data";

    static FLEngine& Instance();

    // Reloads the shipped table; false (with `error`) when it is missing. Skipped fields are
    // kept in `problems`.
    bool Initialize();
    // The same from a table's text (a file the designer names, tests).
    void InitializeFromText(std::string_view text, std::string_view source);
    void CrispInput(const std::map<std::string, int>& dict) { storedInput = &dict; }
    void Inference();
    float Defuzzifly() const { return inferenceResult; }
    // The three steps for one layout's counts.
    float Score(const std::map<std::string, int>& dict);

    std::vector<FL_membership> memberships;
    const std::map<std::string, int>* storedInput = nullptr;
    float inferenceResult = 0.0f;
    std::vector<std::string> problems;
    std::string error;
};

} // namespace km
