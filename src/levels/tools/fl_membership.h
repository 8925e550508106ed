// One category of the difficulty analysis: the rated samples of a layout category (such as
// "CatA", cells with a single cross of neighbours) per difficulty, and after finalizing one
// triangle per difficulty (feet at the smallest and largest sample, peak at the average), the
// lowest and highest averages open to their side. Plain data, no engine state.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace km {

enum class FL_DIFFICULTIES : int {
    VERYEASY = 0,
    EASY = 1,
    NEUTRAL = 2,
    HARD = 3,
    VERYHARD = 4,
};

inline constexpr int kFLDifficultyCount = 5;
// Names in the sample table, in the order of FL_DIFFICULTIES.
inline constexpr std::array<const char*, kFLDifficultyCount> kFLDifficultyNames = {
    "VeryEasy", "Easy", "Neutral", "Hard", "VeryHard"};

class FL_membership {
public:
    void name(const std::string& nameValue);
    const std::string& GetName() const { return memberName; }
    bool isMemberName(const std::string& memberNameValue) const { return memberName == memberNameValue; }
    bool isMemberNameHash(int hashValue) const { return memberNameHash == hashValue; }
    // The hash every lookup tries first; the name itself decides.
    static int NameHash(const std::string& nameValue);

    void addValue(FL_DIFFICULTIES diff, float value);
    // That difficulty's samples joined by ","; empty for none.
    std::string ConvertToString(FL_DIFFICULTIES diff) const;
    // Min, max and average per difficulty and the two shoulders. A difficulty without samples
    // has no triangle (every degree 0) and takes no part in choosing the shoulders.
    void finalizeDatabase();

    // Membership degree of a count in 0..1.
    float Evaluate(FL_DIFFICULTIES diff, int value) const;
    float Evaluate(float minValue, float maxValue, float avgValue, float targetValue,
                   FL_DIFFICULTIES diff) const;

    static float RSSValue(const std::vector<float>& aList);
    static float SumValue(const std::vector<float>& aList);
    static float MaxValue(const std::vector<float>& aList);
    // Between 1/6 and 5/6; 3/6 (neutral) when no degree fired at all.
    float CenterOfGravity() const;

    std::vector<float>& Values(FL_DIFFICULTIES diff) { return values[Index(diff)]; }
    const std::vector<float>& Values(FL_DIFFICULTIES diff) const { return values[Index(diff)]; }
    float Min(FL_DIFFICULTIES diff) const { return minimum[Index(diff)]; }
    float Max(FL_DIFFICULTIES diff) const { return maximum[Index(diff)]; }
    float Avg(FL_DIFFICULTIES diff) const { return average[Index(diff)]; }

    std::string memberName;
    int memberNameHash = 0;
    FL_DIFFICULTIES leftShoulder = FL_DIFFICULTIES::VERYEASY;
    FL_DIFFICULTIES rightShoulder = FL_DIFFICULTIES::VERYEASY;
    float tmpAverageMinValue = 0.0f;
    float tmpAverageMaxValue = 0.0f;

private:
    static std::size_t Index(FL_DIFFICULTIES diff) { return static_cast<std::size_t>(diff); }
    // veryEasyValue .. veryHardValue, and their min, max and average.
    std::array<std::vector<float>, kFLDifficultyCount> values;
    std::array<float, kFLDifficultyCount> minimum{};
    std::array<float, kFLDifficultyCount> maximum{};
    std::array<float, kFLDifficultyCount> average{};
};

// The difficulty of a rating 1..5; nothing for any other rating.
bool FLDifficultyOfRating(int rating, FL_DIFFICULTIES& diff);
// "VeryEasy" .. "VeryHard"; any other text is EASY.
FL_DIFFICULTIES FLDifficultyOfName(const std::string& text);

} // namespace km
