// Collects rated rooms for the difficulty analysis: each rated room adds its layout category
// counts as samples of its rating (1 very easy .. 5 very hard), and the whole collection is
// written as the sample table "FL_data.csv" (the form "LG_Profiles/FL_data" ships in). Samples
// accumulate for the life of the process; writing never clears them.
#pragma once

#include "levels/tools/fl_membership.h"

#include <filesystem>
#include <string>
#include <vector>

namespace km {

class GameLayout;

class FLDataMgr {
public:
    static constexpr const char* kFileName = "FL_data.csv";

    static FLDataMgr& Instance();

    void InitFLDataMgr() {}
    // The room of the stage's shipped level file (room index from 0); false when it is missing.
    bool AppendData(int gameStage, int gameLevel, int rating);
    // The same for a decoded layout in hand.
    void AppendLayout(const GameLayout& layout, int rating);
    // The membership of that name, appended when there is none yet.
    FL_membership& FindMembership(const std::string& memberName);
    // The table's text: five lines per "Cat" category, in the order of first appearance.
    std::string FLDataText() const;
    // Replaces data folder + "/FL_data.csv" (or `file`) whole and atomically, so an interrupted
    // write leaves the previous table; false with `error` naming the file.
    bool OutputFLData(std::string* error = nullptr) const;
    bool OutputFLData(const std::filesystem::path& file, std::string* error = nullptr) const;
    // Appends one line to data folder + "/FL_data.csv", creating it; false when it cannot.
    bool WriteLine(const std::string& line, std::string* error = nullptr) const;

    std::vector<FL_membership> memberships;
};

} // namespace km
