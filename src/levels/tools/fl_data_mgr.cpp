/*
 * Turns rated rooms into samples and the samples into the CSV table. AppendData gets a room's
 * layer strings from the level manager, and AppendLayout files the decoded layout's category
 * counts in one membership per category, under the difficulty of the rating. The table's text is
 * built from the memberships at the time of writing.
 */
#include "levels/tools/fl_data_mgr.h"

#include "engine/core/paths.h"
#include "engine/storage/atomic_file.h"
#include "levels/game_layout.h"
#include "levels/level_json_manager.h"
#include "levels/tools/fl_inference.h"

#include <fstream>

namespace km {

FLDataMgr& FLDataMgr::Instance() {
    static FLDataMgr manager;
    return manager;
}

bool FLDataMgr::AppendData(int gameStage, int gameLevel, int rating) {
    LevelJSONManager& levels = LevelJSONManager::Instance();
    // The level manager keeps the file, so adding further rooms of the same stage does not read it
    // again.
    if (!levels.Load(LevelJSONManager::LevelResourceName(gameStage))) {
        return false;
    }
    const std::optional<LevelStrArray> strings = levels.GetLevelStr(gameLevel);
    if (!strings) {
        return false;
    }
    AppendLayout(GameLayout(*strings), rating);
    return true;
}

void FLDataMgr::AppendLayout(const GameLayout& layout, int rating) {
    FL_DIFFICULTIES diff = FL_DIFFICULTIES::VERYEASY;
    const bool rated = FLDifficultyOfRating(rating, diff);
    for (const auto& [key, count] : layout.categoryDict) {
        // Every key gets its membership, even one never counted.
        FL_membership& m = FindMembership(key);
        // A count of 0 is no sample, so the table describes only rooms where the category occurs.
        // A rating that maps to no difficulty adds no samples at all, but the loop still registers
        // the categories.
        if (rated && count != 0) {
            m.addValue(diff, static_cast<float>(count));
        }
    }
}

// The reference points into the vector, so it is good only until another new name is appended;
// AppendLayout fetches it afresh for each key.
FL_membership& FLDataMgr::FindMembership(const std::string& memberName) {
    if (FL_membership* found = FindFLMembership(memberships, memberName)) {
        return *found;
    }
    memberships.emplace_back();
    memberships.back().name(memberName);
    return memberships.back();
}

std::string FLDataMgr::FLDataText() const {
    std::string text;
    for (const FL_membership& m : memberships) {
        // The kind counts ("Coin", "Mine", ...) are collected but not part of the table.
        if (m.GetName().find("Cat") == std::string::npos) {
            continue;
        }
        for (int d = 0; d < kFLDifficultyCount; ++d) {
            std::string line = m.GetName() + "," + kFLDifficultyNames[static_cast<std::size_t>(d)];
            const std::string samples = m.ConvertToString(static_cast<FL_DIFFICULTIES>(d));
            // Without samples the line has just two fields, name and difficulty, which
            // FL_fuzzifier::Process skips when it reads the table back.
            if (!samples.empty()) {
                line += "," + samples;
            }
            text += line + "\n";
        }
    }
    return text;
}

bool FLDataMgr::OutputFLData(std::string* error) const {
    return OutputFLData(Paths::DataFolder() / kFileName, error);
}

bool FLDataMgr::OutputFLData(const std::filesystem::path& file, std::string* error) const {
    std::string why;
    if (!WriteFileAtomically(file, FLDataText(), &why)) {
        if (error) {
            *error = file.string() + ": " + why;
        }
        return false;
    }
    return true;
}

bool FLDataMgr::WriteLine(const std::string& line, std::string* error) const {
    const std::filesystem::path file = Paths::DataFolder() / kFileName;
    std::ofstream out(file, std::ios::app);
    out << line << "\n";
    // Closing writes out what is still buffered, so the check below also catches a failure that
    // shows only then.
    out.close();
    if (!out) {
        if (error) {
            *error = file.string() + ": cannot be written";
        }
        return false;
    }
    return true;
}

} // namespace km
