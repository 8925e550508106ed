// Every key the game looks up is in every language table, and no table holds a key nothing
// uses. Keys are found as string literals of the key shape in the sources (comments left
// out) and in content; "ACDesc" + number is the achievements' family. Each table also keeps
// the placeholders (%1, %2, ...) of the English text and has no empty text.
#include "progress/achievement_type.h"
#include "progress/player.h"
#include "shell/tq_localization_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace km {
namespace {

const std::filesystem::path kSource = KEYMAZE_SOURCE_DIR;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Comments mention keys without using them.
std::string WithoutComments(const std::string& code) {
    static const std::regex comments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    return std::regex_replace(code, comments, " ");
}

// The shape of a text key: a screen's prefix and an UpperCamel name.
const std::regex& KeyLiteral() {
    static const std::regex literal(
        R"re("((?:Txt|MM|LS|LB|RK|SC|ST|AC|HP|GN|LD|DL|LC|CM|CN)[A-Z][A-Za-z0-9]*)")re");
    return literal;
}

std::set<std::string> UsedKeys() {
    std::set<std::string> keys;
    auto collect = [&keys](const std::string& text) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), KeyLiteral());
             it != std::sregex_iterator(); ++it) {
            keys.insert((*it)[1].str());
        }
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "src")) {
        const auto& path = entry.path();
        // The profile's stored names share the leaderboard prefix; the profile shows no texts.
        if ((path.filename() == "player.cpp" || path.filename() == "save_file.cpp") &&
            path.parent_path().filename() == "progress") {
            continue;
        }
        if (path.extension() == ".cpp" || path.extension() == ".h") {
            collect(WithoutComments(ReadAll(path)));
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "content")) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "Localization" &&
            entry.path().extension() == ".json") {
            collect(ReadAll(entry.path()));
        }
    }
    // The achievements' descriptions are looked up as "ACDesc" + their number.
    EXPECT_TRUE(keys.erase("ACDesc")) << "the achievements still read their descriptions";
    for (int id = 1; id <= AC_TOTAL; ++id) {
        keys.insert("ACDesc" + std::to_string(id));
    }
    return keys;
}

std::map<std::string, std::string, std::less<>> Table(const std::string& code) {
    const std::filesystem::path file =
        kSource / "content" / (TQLocalizationManager::ResourcePathFor(code) + ".json");
    std::string error;
    auto table = TQLocalizationManager::ParseLanguageFile(ReadAll(file), error);
    EXPECT_TRUE(table.has_value()) << file << ": " << error;
    return table.value_or(std::map<std::string, std::string, std::less<>>{});
}

std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex mark(R"(%[0-9])");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), mark); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

class LanguageTable : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageTable, HoldsExactlyTheKeysTheGameUses) {
    static const std::set<std::string> used = UsedKeys();
    ASSERT_GT(used.size(), 100u) << "the scan found the keys";
    const auto table = Table(GetParam());
    const auto english = Table("EN");
    for (const std::string& key : used) {
        EXPECT_TRUE(table.contains(key)) << GetParam() << " lacks " << key;
    }
    for (const auto& [key, text] : table) {
        EXPECT_TRUE(used.contains(key)) << GetParam() << " has " << key << ", which nothing uses";
        EXPECT_FALSE(text.empty()) << GetParam() << " " << key;
        if (auto en = english.find(key); en != english.end()) {
            EXPECT_EQ(Placeholders(text), Placeholders(en->second)) << GetParam() << " " << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageTable, ::testing::ValuesIn(Player::kLanguageCodes),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace km
