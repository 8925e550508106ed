// Draws the difficulty curve of a run of stages as a PNG: per stage the mean simulated rating
// (1..5, where the stage was rated) and the mean fuzzy score (scaled to the same 1..5), with
// the chapters marked, so a designer sees where the game gets harder or suddenly easier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace km {

struct DifficultyCurvePoint {
    int stage = 1;
    double fuzzy = 0.0;              // mean score, 1/6..5/6
    std::optional<double> simulated; // mean rating 1..5 of the stage's rated rooms
};

struct DifficultyCurveChapter {
    std::string name;
    int firstStage = 1;
};

struct DifficultyCurveData {
    std::vector<DifficultyCurvePoint> points; // by stage
    std::vector<DifficultyCurveChapter> chapters;
};

class DifficultyCurve {
public:
    static constexpr int kWidth = 1400;
    static constexpr int kHeight = 560;
    // Stages averaged into one point of the smoothed lines drawn over the per-stage dots.
    static constexpr int kSmoothStages = 9;

    // Empty on success, else what went wrong (naming the file).
    static std::string WritePng(const DifficultyCurveData& data, const std::filesystem::path& file);
};

} // namespace km
