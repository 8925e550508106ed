/*
 * Keeps the memberships built from the sample table and scores category counts against them. A
 * table has to be loaded before Score, which works with whatever memberships are there. Loading
 * clears them first, so a reload does not count samples twice, and a failed Initialize leaves
 * none.
 */
#include "levels/tools/fl_engine.h"

#include "engine/core/resources.h"
#include "levels/tools/fl_fuzzifier.h"
#include "levels/tools/fl_inference.h"

namespace km {

FLEngine& FLEngine::Instance() {
    static FLEngine engine;
    return engine;
}

bool FLEngine::Initialize() {
    memberships.clear();
    problems.clear();
    error.clear();
    const auto file = Resources::Find(kSampleResource);
    const std::optional<std::string> text = file ? ReadFileText(*file) : std::nullopt;
    if (!text) {
        error = std::string("the difficulty sample table ") + kSampleResource + " is missing or unreadable";
        return false;
    }
    FL_fuzzifier::Process(*text, memberships, &problems, file->string());
    return true;
}

void FLEngine::InitializeFromText(std::string_view text, std::string_view source) {
    memberships.clear();
    problems.clear();
    error.clear();
    FL_fuzzifier::Process(text, memberships, &problems, source);
}

void FLEngine::Inference() {
    static const std::map<std::string, int> kNothing;
    FL_inference inference;
    inferenceResult = inference.Process(memberships, storedInput ? *storedInput : kNothing);
}

float FLEngine::Score(const std::map<std::string, int>& dict) {
    // The map's address stays in `storedInput` after the return, so Inference may be called on its
    // own later only while that map is alive.
    CrispInput(dict);
    Inference();
    return Defuzzifly();
}

} // namespace km
