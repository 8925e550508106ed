// The values the server can tune without a release: the leaderboard refresh intervals and the
// weekly rank brackets with their rewards. Built-in defaults, replaced by the answer of
// "QM7_GetParams" and kept in TQStorage so the last server values apply from the next launch.
// Server values are clamped to sane ranges and descriptions made plain text. Main thread only.
#pragma once

#include "engine/core/singleton_component.h"

#include <array>
#include <string>

namespace km {

class QM7_Params : public SingletonComponent<QM7_Params> {
public:
    static constexpr int kBrackets = 10;
    static constexpr const char* kQM7P_GLOBAL_OBJECT_ID = "QM7P_GLOBAL_OBJECT_ID";
    static constexpr const char* kLB_REFRESH_MIN_ALLTIME = "QM7P_LB_REFRESH_MIN_ALLTIME";
    static constexpr const char* kLB_REFRESH_MIN_WEEKLY = "QM7P_LB_REFRESH_MIN_WEEKLY";
    static constexpr const char* kRK_DESC = "QM7P_RK_DESC";
    static constexpr const char* kRK_RANGE_HIGH = "QM7P_RK_RANGE_HIGH";
    static constexpr const char* kRK_RANGE_LOW = "QM7P_RK_RANGE_LOW";
    static constexpr const char* kRK_REWARD = "QM7P_RK_REWARD";
    static constexpr const char* kReserved = "Reserved";

    static constexpr int kDefaultRefreshAllTime = 240;
    static constexpr int kDefaultRefreshWeekly = 15;
    // A server cannot make the game fetch more than once a minute, nor less than once a week (all
    // time) or a day (this week).
    static constexpr int kMinRefresh = 1;
    static constexpr int kMaxRefreshAllTime = 10080;
    static constexpr int kMaxRefreshWeekly = 1440;

    void InitQM7_Params();
    // Does nothing: called at start-up only so that the object exists.
    void Startup() {}
    void UpdateFromServer(const std::string& jsonstr);
    void SaveQM7_Params();
    std::string GetRankRewardListDesc() const;
    std::string GetRankRewardListNum() const;

    std::string QM7P_GLOBAL_OBJECT_ID;
    int LB_REFRESH_MIN_ALLTIME = kDefaultRefreshAllTime;
    int LB_REFRESH_MIN_WEEKLY = kDefaultRefreshWeekly;
    std::array<std::string, kBrackets> RK_DESC{};
    std::array<int, kBrackets> RK_RANGE_HIGH{};
    std::array<int, kBrackets> RK_RANGE_LOW{};
    std::array<int, kBrackets> RK_REWARD{};

    // A description as shown: "|" (the storage separator) and rich-text markup removed.
    static std::string PlainDescription(const std::string& text);

protected:
    void Awake() override;

private:
    void SetDefaults();
};

} // namespace km
