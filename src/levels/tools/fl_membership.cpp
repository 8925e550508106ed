/*
 * Builds the triangles of one category from its samples and reads degrees off them. Samples go in
 * first, finalizeDatabase then derives feet, peaks and shoulders, and Evaluate works on those, so
 * a sample added later moves no triangle until finalizeDatabase runs again. The same type also
 * collects fired degrees during an inference; CenterOfGravity then reads the raw lists and needs
 * no finalizing.
 */
#include "levels/tools/fl_membership.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace km {

namespace {

constexpr FL_DIFFICULTIES kAll[kFLDifficultyCount] = {FL_DIFFICULTIES::VERYEASY, FL_DIFFICULTIES::EASY,
                                                      FL_DIFFICULTIES::NEUTRAL, FL_DIFFICULTIES::HARD,
                                                      FL_DIFFICULTIES::VERYHARD};

// An enum value can come from a cast of any integer, so this guards the array index in the methods
// that call it.
bool Known(FL_DIFFICULTIES diff) {
    const int d = static_cast<int>(diff);
    return d >= 0 && d < kFLDifficultyCount;
}

} // namespace

// Ratings count from 1 and the enum from 0, so 3 becomes NEUTRAL (2). On false, diff is left as it
// was.
bool FLDifficultyOfRating(int rating, FL_DIFFICULTIES& diff) {
    if (rating < 1 || rating > kFLDifficultyCount) {
        return false;
    }
    diff = static_cast<FL_DIFFICULTIES>(rating - 1);
    return true;
}

FL_DIFFICULTIES FLDifficultyOfName(const std::string& text) {
    for (int d = 0; d < kFLDifficultyCount; ++d) {
        if (text == kFLDifficultyNames[static_cast<std::size_t>(d)]) {
            return static_cast<FL_DIFFICULTIES>(d);
        }
    }
    return FL_DIFFICULTIES::EASY;
}

int FL_membership::NameHash(const std::string& nameValue) {
    // FNV-1a: cheap, and the same on every run (lookups still compare the name).
    std::uint32_t h = 2166136261u;
    for (const char c : nameValue) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return static_cast<int>(h);
}

// Sets name and hash together. Lookups test the hash first, so a memberName assigned on its own
// would not be found.
void FL_membership::name(const std::string& nameValue) {
    memberName = nameValue;
    memberNameHash = NameHash(nameValue);
}

void FL_membership::addValue(FL_DIFFICULTIES diff, float value) {
    if (Known(diff)) {
        values[Index(diff)].push_back(value);
    }
}

std::string FL_membership::ConvertToString(FL_DIFFICULTIES diff) const {
    if (!Known(diff)) {
        return "";
    }
    std::string out;
    for (const float v : values[Index(diff)]) {
        if (!out.empty()) {
            out += ",";
        }
        // The shortest text that reads back as the same float; whole counts print as integers.
        char text[32];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
        out.append(text, ec == std::errc{} ? end : text);
    }
    return out;
}

void FL_membership::finalizeDatabase() {
    tmpAverageMinValue = 0.0f;
    tmpAverageMaxValue = 0.0f;
    bool anyAverage = false;
    for (const FL_DIFFICULTIES d : kAll) {
        const std::vector<float>& list = values[Index(d)];
        float max = 0.0f;
        float min = 0.0f;
        float sum = 0.0f;
        for (const float v : list) {
            if (v > max) {
                max = v;
            }
            if (v < min || min == 0.0f) {
                min = v;
            }
            sum += v;
        }
        minimum[Index(d)] = min;
        maximum[Index(d)] = max;
        // No samples: no average (0/0 would poison the shoulders and every later comparison).
        average[Index(d)] = list.empty() ? 0.0f : sum / static_cast<float>(list.size());
        if (list.empty()) {
            continue;
        }
        const float avg = average[Index(d)];
        if (!anyAverage || avg > tmpAverageMaxValue) {
            tmpAverageMaxValue = avg;
        }
        if (!anyAverage || avg < tmpAverageMinValue || tmpAverageMinValue == 0.0f) {
            tmpAverageMinValue = avg;
        }
        anyAverage = true;
    }
    if (!anyAverage) {
        return;
    }
    // The exact float comparison works because the two extremes were copied from this same array.
    // Equal averages go to the first difficulty in order, for both shoulders. A lone difficulty
    // with samples becomes both, and then every count has degree 1 in it.
    for (const FL_DIFFICULTIES d : kAll) {
        if (!values[Index(d)].empty() && average[Index(d)] == tmpAverageMinValue) {
            leftShoulder = d;
            break;
        }
    }
    for (const FL_DIFFICULTIES d : kAll) {
        if (!values[Index(d)].empty() && average[Index(d)] == tmpAverageMaxValue) {
            rightShoulder = d;
            break;
        }
    }
}

float FL_membership::Evaluate(FL_DIFFICULTIES diff, int value) const {
    if (!Known(diff) || values[Index(diff)].empty()) {
        return 0.0f;
    }
    return Evaluate(minimum[Index(diff)], maximum[Index(diff)], average[Index(diff)],
                    static_cast<float>(value), diff);
}

// Degree on a triangle: with feet 2 and 8 and peak 4, a count of 3 gives (3-2)/(4-2) = 0.5 and 6
// gives (8-6)/(8-4) = 0.5. The shoulder tests must come before the feet test, or counts beyond the
// outer foot would drop to 0 instead of staying at 1.
float FL_membership::Evaluate(float minValue, float maxValue, float avgValue, float targetValue,
                              FL_DIFFICULTIES diff) const {
    if (!Known(diff)) {
        return 0.0f;
    }
    const float a = targetValue;
    if (diff == leftShoulder && a <= avgValue) {
        return 1.0f;
    }
    if (diff == rightShoulder && a >= avgValue) {
        return 1.0f;
    }
    // Excluding the feet also keeps both divisors below above zero. With a single sample, feet and
    // peak coincide and this returns 0 for every count that no shoulder caught.
    if (a <= minValue || a >= maxValue) {
        return 0.0f;
    }
    if (a <= avgValue) {
        return (a - minValue) / (avgValue - minValue);
    }
    return (maxValue - a) / (maxValue - avgValue);
}

// Root of the sum of squares: 0.6 and 0.8 give 1.0. Several strong degrees can exceed 1, which is
// fine for a weight.
float FL_membership::RSSValue(const std::vector<float>& aList) {
    float sum = 0.0f;
    for (const float v : aList) {
        sum += v * v;
    }
    return std::sqrt(sum);
}

float FL_membership::SumValue(const std::vector<float>& aList) {
    float sum = 0.0f;
    for (const float v : aList) {
        sum += v;
    }
    return sum;
}

float FL_membership::MaxValue(const std::vector<float>& aList) {
    float max = 0.0f;
    for (const float v : aList) {
        if (v > max) {
            max = v;
        }
    }
    return max;
}

// Mean of the positions 1/6 to 5/6, weighted by each difficulty's RSSValue. EASY at 1 and HARD at
// 3 give (2/6 + 12/6) / 4, about 0.58.
float FL_membership::CenterOfGravity() const {
    double numerator = 0.0;
    float denominator = 0.0f;
    for (int d = 0; d < kFLDifficultyCount; ++d) {
        const float r = RSSValue(values[static_cast<std::size_t>(d)]);
        numerator += static_cast<double>(r) * (d + 1) / 6.0;
        denominator += r;
    }
    // Written as a negation so that a NaN sum ends up here too.
    if (!(denominator > 0.0f)) {
        // Nothing fired: nothing is known about the layout, so it is rated neutral, not 0/0.
        return 3.0f / 6.0f;
    }
    return static_cast<float>(numerator) / denominator;
}

} // namespace km
