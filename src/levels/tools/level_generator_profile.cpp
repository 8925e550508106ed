/*
 * Turns JSON profile texts into an ordered list of chapters, each holding a full set of generator
 * settings, a stage range and a seed. The data runs from a sorted folder listing through the file
 * texts to one chapter per file, which starts as a copy of the chapter before it and overwrites
 * just the members it names. Reading is strict: an unknown member, a wrong type or a broken range
 * throws with the file and the place in it, so a set is returned whole or not at all. Stage
 * lookups afterwards rely on the gapless ranges enforced while parsing.
 */
#include "levels/tools/level_generator_profile.h"

#include "engine/core/paths.h"
#include "engine/core/resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace km {

namespace {

using nlohmann::json;

// Builds messages such as "a.json: coins[2].minCount: must be a whole number". Being noreturn, it
// lets callers go straight on to use the value they have just checked.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw std::runtime_error(file + ": " + where + ": " + what);
}

// Goes by how the number is written in the JSON: 5 passes, while 5.0 and "5" are refused.
int Int(const json& value, const std::string& file, const std::string& where) {
    if (!value.is_number_integer()) {
        Fail(file, where, "must be a whole number");
    }
    return value.get<int>();
}

// Whole numbers pass too, so a percentage may be written as 1 as well as 0.5.
float Float(const json& value, const std::string& file, const std::string& where) {
    if (!value.is_number()) {
        Fail(file, where, "must be a number");
    }
    return value.get<float>();
}

// Reads a list of records; each record's members are matched against `fields`.
template <typename Record>
std::vector<Record>
List(const json& value, const std::string& file, const std::string& where,
     const std::map<std::string, std::function<void(Record&, const json&, const std::string&)>>& fields) {
    if (!value.is_array()) {
        Fail(file, where, "must be a list of entries");
    }
    std::vector<Record> list;
    int index = 0;
    for (const json& item : value) {
        // Indices count from 0, so the third entry of "coins" is reported as coins[2].
        const std::string at = where + "[" + std::to_string(index++) + "]";
        if (!item.is_object()) {
            Fail(file, at, "must be an object");
        }
        Record record;
        for (const auto& [key, member] : item.items()) {
            const auto field = fields.find(key);
            // A misspelled member stops the load here; skipping it would leave the record's own
            // value in force without a word.
            if (field == fields.end()) {
                Fail(file, at + "." + key, "unknown member");
            }
            field->second(record, member, at + "." + key);
        }
        // LevelGenerator::WeightedChoice subtracts these weights in turn from a draw of 1..100.
        // With weights 30 and 50, a draw of 45 passes the first, leaving 15, and takes the second;
        // a draw of 90 leaves 60, then 10, and chooses nothing. The total is not checked here, so
        // a sum below 100 leaves room for "none".
        if (record.occurance < 0 || record.occurance > 100) {
            Fail(file, at + ".occurance", "must be 0..100");
        }
        list.push_back(record);
    }
    return list;
}

std::vector<LGP_Area> Areas(const json& value, const std::string& file, const std::string& where) {
    auto list = List<LGP_Area>(
        value, file, where,
        {{"occurance",
          [&](LGP_Area& r, const json& v, const std::string& w) { r.occurance = Int(v, file, w); }},
         {"width", [&](LGP_Area& r, const json& v, const std::string& w) { r.width = Int(v, file, w); }},
         {"height", [&](LGP_Area& r, const json& v, const std::string& w) { r.height = Int(v, file, w); }}});
    for (std::size_t i = 0; i < list.size(); ++i) {
        // These limits are literals, while LevelGenerator sizes its grid by
        // GameConstants::kMaxCols and kMaxRows, so a change of board size has to be carried over
        // by hand.
        if (list[i].width < 1 || list[i].width > 9 || list[i].height < 1 || list[i].height > 12) {
            Fail(file, where + "[" + std::to_string(i) + "]", "area must be 1..9 wide and 1..12 high");
        }
    }
    return list;
}

std::vector<LGP_FillPercentage> Percentages(const json& value, const std::string& file,
                                            const std::string& where) {
    using R = LGP_FillPercentage;
    auto list = List<R>(
        value, file, where,
        {{"occurance", [&](R& r, const json& v, const std::string& w) { r.occurance = Int(v, file, w); }},
         {"minPercentage",
          [&](R& r, const json& v, const std::string& w) { r.minPercentage = Float(v, file, w); }},
         {"maxPercentage",
          [&](R& r, const json& v, const std::string& w) { r.maxPercentage = Float(v, file, w); }},
         {"spreadMax", [&](R& r, const json& v, const std::string& w) { r.spreadMax = Int(v, file, w); }},
         {"mirrorPercentage",
          [&](R& r, const json& v, const std::string& w) { r.mirrorPercentage = Float(v, file, w); }}});
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The pair can be compared only once the whole entry is read, because its members are
        // stored one at a time. Equal bounds are allowed and fix the percentage.
        if (list[i].minPercentage > list[i].maxPercentage) {
            Fail(file, where + "[" + std::to_string(i) + "]", "minPercentage is above maxPercentage");
        }
    }
    return list;
}

std::vector<LGP_FillCount> Counts(const json& value, const std::string& file, const std::string& where) {
    using R = LGP_FillCount;
    auto list = List<R>(
        value, file, where,
        {{"occurance", [&](R& r, const json& v, const std::string& w) { r.occurance = Int(v, file, w); }},
         {"minCount", [&](R& r, const json& v, const std::string& w) { r.minCount = Int(v, file, w); }},
         {"maxCount", [&](R& r, const json& v, const std::string& w) { r.maxCount = Int(v, file, w); }},
         {"spreadMax", [&](R& r, const json& v, const std::string& w) { r.spreadMax = Int(v, file, w); }},
         {"mirrorPercentage",
          [&](R& r, const json& v, const std::string& w) { r.mirrorPercentage = Float(v, file, w); }}});
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Testing minCount alone for a negative value is enough, since maxCount may not be below
        // it. 0 and 0 pass; 3 and 2 fail, and so do -1 and 2.
        if (list[i].minCount > list[i].maxCount || list[i].minCount < 0) {
            Fail(file, where + "[" + std::to_string(i) + "]",
                 "counts must satisfy 0 <= minCount <= maxCount");
        }
    }
    return list;
}

// Finds the profile field by its JSON key and replaces its value as a whole. Lists are not merged
// with inherited ones: a chapter that gives "coins" drops every inherited coins entry, and an
// empty list clears them.
void ApplyMember(LevelGeneratorProfile& p, const std::string& key, const json& v, const std::string& file) {
    using P = LevelGeneratorProfile;
    // The tables map keys to pointers to members, so one lookup serves all lists of a record type.
    // A new profile field needs an entry in the matching table, or its key ends in "unknown
    // member".
    static const std::map<std::string, std::vector<LGP_FillPercentage> P::*> percentages = {
        {"backTiles", &P::backTiles},
        {"backTilesGolden", &P::backTilesGolden},
        {"blocks", &P::blocks},
        {"locks", &P::locks},
        {"blockWeb", &P::blockWeb},
        {"frozen", &P::frozen},
        {"blockMovable", &P::blockMovable},
        {"bombInactive", &P::bombInactive},
        {"holes", &P::holes},
        {"backTilesLight", &P::backTilesLight},
        {"backTilesGoldenLight", &P::backTilesGoldenLight},
    };
    static const std::map<std::string, std::vector<LGP_FillCount> P::*> counts = {
        {"trafficLight", &P::trafficLight},
        {"colorDestroyer", &P::colorDestroyer},
        {"icebomb", &P::icebomb},
        {"genCoinJar", &P::genCoinJar},
        {"cakes", &P::cakes},
        {"colorCube", &P::colorCube},
        {"shield", &P::shield},
        {"mine", &P::mine},
        {"bombColorLocked", &P::bombColorLocked},
        {"superRune", &P::superRune},
        {"coins", &P::coins},
        {"colorTiles", &P::colorTiles},
        {"bombs", &P::bombs},
        {"ladybug", &P::ladybug},
        {"rivers", &P::rivers},
    };
    static const std::map<std::string, int P::*> ints = {
        {"minTileTypes", &P::minTileTypes},
        {"maxTileTypes", &P::maxTileTypes},
        {"headerUseSnakeOccurance", &P::headerUseSnakeOccurance},
        {"headerBlockMovableOccurance", &P::headerBlockMovableOccurance},
        {"headerIceBombOccurance", &P::headerIceBombOccurance},
        {"headerLadybugOccurance", &P::headerLadybugOccurance},
    };
    if (key == "area") {
        p.area = Areas(v, file, key);
    } else if (const auto pct = percentages.find(key); pct != percentages.end()) {
        p.*(pct->second) = Percentages(v, file, key);
    } else if (const auto cnt = counts.find(key); cnt != counts.end()) {
        p.*(cnt->second) = Counts(v, file, key);
    } else if (const auto i = ints.find(key); i != ints.end()) {
        p.*(i->second) = Int(v, file, key);
    } else if (key == "icebombNumberPercentage") {
        p.icebombNumberPercentage = Float(v, file, key);
    } else {
        Fail(file, key, "unknown member");
    }
}

// Scrambles 64 bits so that inputs close together come out far apart. Each step can be undone (an
// addition, xor-shifts, products with odd constants, all wrapping), so different inputs never
// share a result. Changing a constant or a shift changes every stage seed and with it the
// generated rooms.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

// The order of the files matters, as both the inheritance and the expected first stage come from
// the file before.
LevelProfileSet LevelProfileSet::Parse(const std::vector<std::pair<std::string, std::string>>& files) {
    LevelProfileSet set;
    LevelGeneratorProfile inherited;
    std::uint64_t inheritedSeed = 0;
    for (const auto& [file, text] : files) {
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::parse_error& e) {
            throw std::runtime_error(file + ": not JSON (" + e.what() + ")");
        }
        if (!doc.is_object()) {
            throw std::runtime_error(file + ": not a JSON object");
        }
        LevelChapter chapter;
        chapter.file = file;
        // Start from the previous chapter's final settings: if the first file sets "coins" and the
        // second gives just "area", the second keeps those coins. The seed is inherited likewise,
        // but the name and the stages are not.
        chapter.profile = inherited;
        chapter.seed = inheritedSeed;
        bool hasStages = false;
        for (const auto& [key, value] : doc.items()) {
            if (key == "name") {
                if (!value.is_string()) {
                    Fail(file, key, "must be text");
                }
                chapter.name = value.get<std::string>();
            } else if (key == "comment") {
                // Designer's notes.
            } else if (key == "stages") {
                if (!value.is_array() || value.size() != 2) {
                    Fail(file, key, "must be [first, last]");
                }
                chapter.firstStage = Int(value[0], file, "stages[0]");
                chapter.lastStage = Int(value[1], file, "stages[1]");
                hasStages = true;
            } else if (key == "seed") {
                // The parser stores whole numbers without a minus sign as unsigned, so -1 and 1.0
                // are refused while the full 64-bit range stays usable, which Int could not offer.
                if (!value.is_number_unsigned()) {
                    Fail(file, key, "must be a whole number of 0 or more");
                }
                chapter.seed = value.get<std::uint64_t>();
            } else {
                ApplyMember(chapter.profile, key, value, file);
            }
        }
        if (!hasStages) {
            Fail(file, "stages", "missing");
        }
        // Ranges have to join without gap or overlap, beginning at stage 1. After a chapter ending
        // at 20, [21, 21] is accepted, while [20, 40] and [22, 40] fail. ChapterFor depends on
        // this, as it compares last stages only.
        const int expectedFirst = set.chapters.empty() ? 1 : set.chapters.back().lastStage + 1;
        if (chapter.firstStage != expectedFirst || chapter.lastStage < chapter.firstStage) {
            Fail(file, "stages",
                 "must start at stage " + std::to_string(expectedFirst) + " and not end before it");
        }
        // Checked after all members are in, because either bound may be inherited: a file that
        // raises only minTileTypes to 6 fails against an inherited maximum of 5.
        if (chapter.profile.minTileTypes < 0 || chapter.profile.minTileTypes > chapter.profile.maxTileTypes) {
            Fail(file, "minTileTypes", "must satisfy 0 <= minTileTypes <= maxTileTypes");
        }
        // With every weight at 0 no area is ever chosen and every pass of every room fails.
        if (std::none_of(chapter.profile.area.begin(), chapter.profile.area.end(),
                         [](const LGP_Area& a) { return a.occurance > 0; })) {
            Fail(file, "area", "a chapter needs at least one area with an occurance above 0");
        }
        // This copy has to be taken before the move below, which leaves the chapter's lists
        // without dependable contents.
        inherited = chapter.profile;
        inheritedSeed = chapter.seed;
        set.chapters.push_back(std::move(chapter));
    }
    return set;
}

LevelProfileSet LevelProfileSet::Load(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    // With an error code, a folder that cannot be opened yields an empty range instead of an
    // exception; the check after the loop tells that case from a folder without profiles.
    // Subfolders are not searched, and the extension must match exactly.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            names.push_back(entry.path());
        }
    }
    if (ec) {
        throw std::runtime_error(folder.string() + ": cannot list the profile folder (" + ec.message() + ")");
    }
    // Directory order is unspecified, so sorting is what fixes the chapter order. Names compare as
    // text: "10.json" comes before "2.json", so numbered files need leading zeros.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        throw std::runtime_error(folder.string() + ": no profile files (*.json)");
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& name : names) {
        auto text = ReadFileText(name);
        // Skipping an unreadable file would change what later chapters inherit, so the whole load
        // stops.
        if (!text) {
            throw std::runtime_error(name.string() + ": cannot be read");
        }
        files.emplace_back(name.string(), std::move(*text));
    }
    return Parse(files);
}

// The first content root that has the folder wins. Otherwise a path relative to the working
// directory is returned unchecked, and Load reports it if it cannot be listed.
std::filesystem::path LevelProfileSet::DefaultFolder() {
    std::error_code ec;
    for (const auto& root : Paths::ContentRoots()) {
        if (std::filesystem::is_directory(root / "LevelProfiles", ec)) {
            return root / "LevelProfiles";
        }
    }
    return "LevelProfiles";
}

// Takes the first chapter that ends at or after the stage. With ranges 1..20 and 21..40, stage 21
// gives the second, stage 50 falls through to the last, and 0 gives the first. The reference
// points into this set and lives no longer than its chapter list stays unchanged.
const LevelChapter& LevelProfileSet::ChapterFor(int stage) const {
    for (const LevelChapter& chapter : chapters) {
        if (stage <= chapter.lastStage) {
            return chapter;
        }
    }
    // An empty set also falls out of the loop, and back() on an empty list would be undefined.
    if (chapters.empty()) {
        throw std::runtime_error("no level profile chapters loaded");
    }
    return chapters.back();
}

std::uint64_t LevelProfileSet::StageSeed(int stage, const std::uint64_t* baseSeed) const {
    // A given base seed replaces the chapter's for every stage; the chapters are then not
    // consulted, so even an empty set works.
    const std::uint64_t base = baseSeed ? *baseSeed : ChapterFor(stage).seed;
    // The stage is mixed before it meets the base: a plain xor would give 3 both for base 1 with
    // stage 2 and for base 2 with stage 1. Under one base, different stages always get different
    // seeds, since Mix never maps two inputs to one result.
    return Mix(base ^ Mix(static_cast<std::uint64_t>(stage)));
}

} // namespace km
