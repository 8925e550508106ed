/*
 * Keeps the tunable refresh intervals and rank brackets, and moves them between built-in defaults,
 * storage and a server answer. Loading lays the stored values over the defaults; a server answer
 * overwrites the fields it carries, and the whole set is then saved. Each array is stored as one
 * string with a bar after every value, so a description must not contain a bar. The global object
 * id also marks that something was saved: while it is empty, loading stops at the defaults.
 */
#include "online/qm7_params.h"

#include "engine/core/log.h"
#include "foundation/tq_storage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

namespace km {

namespace {

struct DefaultBracket {
    const char* desc;
    // high is the better end and so the smaller number: Top 10 runs from high 4 to low 10.
    int high;
    int low;
    int reward;
};

constexpr std::array<DefaultBracket, QM7_Params::kBrackets> kDefaults = {{
    {"Top 3", 1, 3, 5},
    {"Top 10", 4, 10, 4},
    {"Top 50", 11, 50, 3},
    {"Top 200", 51, 200, 2},
    {"Top 500", 201, 500, 1},
    {"Top 1000", 501, 1000, 0},
    {"Top 2000", 1001, 2000, -1},
    {"2000+", 2001, 99999999, -2},
    {"Reserved", -1, -1, -999},
    {"Reserved", -1, -1, -999},
}};

// Empty parts between bars are kept so that positions still match: "a||b" gives a, an empty part
// and b. Text after the last bar counts only when there is some.
std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// A bar follows the last value too, so SplitBars gets back all ten parts even when the last is
// empty.
template <class T> std::string JoinBars(const std::array<T, QM7_Params::kBrackets>& values) {
    std::ostringstream out;
    for (const T& v : values) {
        out << v << "|";
    }
    return out.str();
}

std::optional<int> IntMember(const nlohmann::json& item, const std::string& key) {
    if (!item.contains(key) || !item[key].is_number()) {
        return std::nullopt;
    }
    const double value = item[key].get<double>();
    // Tested as a double before the cast, which would be undefined out of range; the negated form
    // also turns away NaN. A fraction is cut, so 5.9 gives 5.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

void QM7_Params::Awake() {
    InitQM7_Params();
}

void QM7_Params::SetDefaults() {
    QM7P_GLOBAL_OBJECT_ID.clear();
    LB_REFRESH_MIN_ALLTIME = kDefaultRefreshAllTime;
    LB_REFRESH_MIN_WEEKLY = kDefaultRefreshWeekly;
    for (int i = 0; i < kBrackets; ++i) {
        RK_DESC[i] = kDefaults[i].desc;
        RK_RANGE_HIGH[i] = kDefaults[i].high;
        RK_RANGE_LOW[i] = kDefaults[i].low;
        RK_REWARD[i] = kDefaults[i].reward;
    }
}

std::string QM7_Params::PlainDescription(const std::string& text) {
    std::string plain;
    bool inTag = false;
    // A tag runs to a later '>': one look for the last one, not a search per '<' (a long run of
    // '<' would take quadratic time).
    const std::size_t lastClose = text.rfind('>');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '<' with no '>' anywhere after it is kept as text, so "5 < 6" stays whole.
        if (c == '<' && lastClose != std::string::npos && lastClose > i) {
            inTag = true;
            continue;
        }
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        // The cast matters where char is signed: UTF-8 bytes above 0x7F would otherwise look
        // negative and be dropped. Line feeds go too, which keeps each description on one line in
        // the reward list.
        if (c == '|' || static_cast<unsigned char>(c) < 0x20) {
            continue;
        }
        plain += c;
    }
    return plain;
}

void QM7_Params::InitQM7_Params() {
    // Defaults go in first, so a value that is missing or unreadable below has something to fall
    // back on.
    SetDefaults();
    QM7P_GLOBAL_OBJECT_ID = TQStorage::GetString(kQM7P_GLOBAL_OBJECT_ID);
    if (QM7P_GLOBAL_OBJECT_ID.empty()) {
        return;
    }
    LB_REFRESH_MIN_ALLTIME = std::clamp(TQStorage::GetInt(kLB_REFRESH_MIN_ALLTIME, kDefaultRefreshAllTime),
                                        kMinRefresh, kMaxRefreshAllTime);
    LB_REFRESH_MIN_WEEKLY = std::clamp(TQStorage::GetInt(kLB_REFRESH_MIN_WEEKLY, kDefaultRefreshWeekly),
                                       kMinRefresh, kMaxRefreshWeekly);
    const auto desc = SplitBars(TQStorage::GetString(kRK_DESC));
    for (std::size_t i = 0; i < desc.size() && i < kBrackets; ++i) {
        if (!desc[i].empty()) {
            RK_DESC[i] = desc[i];
        }
    }
    const std::array<std::pair<const char*, std::array<int, kBrackets>*>, 3> numbers = {
        {{kRK_RANGE_HIGH, &RK_RANGE_HIGH}, {kRK_RANGE_LOW, &RK_RANGE_LOW}, {kRK_REWARD, &RK_REWARD}}};
    for (const auto& [key, array] : numbers) {
        const auto parts = SplitBars(TQStorage::GetString(key));
        for (std::size_t i = 0; i < parts.size() && i < kBrackets; ++i) {
            // A part that does not parse leaves the default in its own slot; the others still
            // apply.
            if (const auto value = TQStorage::ParseInt(parts[i])) {
                (*array)[i] = *value;
            }
        }
    }
}

void QM7_Params::UpdateFromServer(const std::string& jsonstr) {
    auto json = nlohmann::json::parse(jsonstr, nullptr, false);
    // The answer may be a JSON string that itself holds the JSON; one such layer is unwrapped.
    if (json.is_string()) {
        json = nlohmann::json::parse(json.get<std::string>(), nullptr, false);
    }
    if (!json.is_object() || !json.contains("Item") || !json["Item"].is_object()) {
        TQDebug::Log("QM7_Params: the server answer has no Item; nothing changed");
        return;
    }
    const auto& item = json["Item"];
    // Unlike the fields below, a missing or non-text id does not keep its old value but becomes
    // empty.
    QM7P_GLOBAL_OBJECT_ID = item.contains("GLOBAL_OBJECT_ID") && item["GLOBAL_OBJECT_ID"].is_string()
                                ? PlainDescription(item["GLOBAL_OBJECT_ID"].get<std::string>())
                                : std::string();
    if (const auto v = IntMember(item, "LB_REFRESH_MIN_ALLTIME")) {
        LB_REFRESH_MIN_ALLTIME = std::clamp(*v, kMinRefresh, kMaxRefreshAllTime);
    }
    if (const auto v = IntMember(item, "LB_REFRESH_MIN_WEEKLY")) {
        LB_REFRESH_MIN_WEEKLY = std::clamp(*v, kMinRefresh, kMaxRefreshWeekly);
    }
    for (int n = 1; n <= kBrackets; ++n) {
        // Server keys count from 1 and the arrays from 0: RK_1_DESC fills slot 0.
        const std::string prefix = "RK_" + std::to_string(n) + "_";
        // A description with no plain text left keeps the one shown, as the next launch would.
        if (item.contains(prefix + "DESC") && item[prefix + "DESC"].is_string()) {
            if (std::string plain = PlainDescription(item[prefix + "DESC"].get<std::string>());
                !plain.empty()) {
                RK_DESC[n - 1] = std::move(plain);
            }
        }
        if (const auto v = IntMember(item, prefix + "RANGE_HIGH")) {
            RK_RANGE_HIGH[n - 1] = *v;
        }
        if (const auto v = IntMember(item, prefix + "RANGE_LOW")) {
            RK_RANGE_LOW[n - 1] = *v;
        }
        if (const auto v = IntMember(item, prefix + "REWARD")) {
            RK_REWARD[n - 1] = *v;
        }
    }
    SaveQM7_Params();
}

void QM7_Params::SaveQM7_Params() {
    TQStorage::SetString(kQM7P_GLOBAL_OBJECT_ID, QM7P_GLOBAL_OBJECT_ID);
    TQStorage::SetInt(kLB_REFRESH_MIN_ALLTIME, LB_REFRESH_MIN_ALLTIME);
    TQStorage::SetInt(kLB_REFRESH_MIN_WEEKLY, LB_REFRESH_MIN_WEEKLY);
    TQStorage::SetString(kRK_DESC, JoinBars(RK_DESC));
    TQStorage::SetString(kRK_RANGE_HIGH, JoinBars(RK_RANGE_HIGH));
    TQStorage::SetString(kRK_RANGE_LOW, JoinBars(RK_RANGE_LOW));
    TQStorage::SetString(kRK_REWARD, JoinBars(RK_REWARD));
}

std::string QM7_Params::GetRankRewardListDesc() const {
    std::string text;
    for (int i = 0; i < kBrackets; ++i) {
        // Both list getters use this same test, so line n of one belongs to line n of the other.
        if (RK_DESC[i].find(kReserved) == std::string::npos) {
            text += RK_DESC[i] + "\n";
        }
    }
    return text;
}

std::string QM7_Params::GetRankRewardListNum() const {
    std::string text;
    for (int i = 0; i < kBrackets; ++i) {
        if (RK_DESC[i].find(kReserved) == std::string::npos) {
            // A minus comes from to_string itself, so only the plus is added: 5 gives (+5), 0
            // gives (+0), -2 gives (-2).
            text += "(" + std::string(RK_REWARD[i] < 0 ? "" : "+") + std::to_string(RK_REWARD[i]) + ")\n";
        }
    }
    return text;
}

} // namespace km
