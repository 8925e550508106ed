// The backend's cloud functions as the server calls them once a request's signature holds: a
// run of calls on one store, each line of the input one call (a byte for the function, one for
// the caller's identity, one for the day, the rest its JSON payload). Whatever the payloads, every
// answer is JSON, and no stored total or weekly figure turns negative or goes past its bound.
#include "backend/functions.h"
#include "fuzz/fuzz_target.h"

#include <nlohmann/json.hpp>

KEYMAZE_FUZZ_TARGET(backend_request) {
    using namespace km;
    using namespace km::backend;
    static const char* const kFunctions[] = {"updateQM7Record",
                                             "QM7_SocialMediaLogin_v2",
                                             "QM7_RestoreFromServer_v2",
                                             "QM7_SocialMediaLogout_v2",
                                             "QM7_DeletePlayerRecord_v1",
                                             "QM7_CheckThisWeekLeaderboardRecord_v3",
                                             "QM7_CheckLastWeekLeaderboardRecord_v3",
                                             "QM7_GetParams",
                                             "unknownFunction"};
    static const char* const kIdentities[] = {"us-east-1:a", "us-east-1:b", ""};
    constexpr long long kMaxRoomScore = 5000000;
    // 2026-01-07 12:00 UTC, a Wednesday.
    constexpr std::time_t kStart = 1767787200;

    MemoryTableStore tables;
    Functions functions(tables, kMaxRoomScore);
    std::string_view text = fuzz::Text(data, size);
    int calls = 0;
    while (!text.empty() && calls < 16) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() < 3) {
            continue;
        }
        ++calls;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
        const char* function = kFunctions[byte(0) % std::size(kFunctions)];
        const char* identity = kIdentities[byte(1) % std::size(kIdentities)];
        const std::time_t now = kStart + static_cast<std::time_t>(byte(2)) * 86400;
        const FunctionOutcome outcome =
            functions.Invoke(function, identity, std::string(line.substr(3)), now);
        fuzz::Check(!nlohmann::json::parse(outcome.body, nullptr, false).is_discarded(),
                    "an answer is not JSON");
        if (!outcome.failed && std::string_view(function) == "unknownFunction") {
            fuzz::Fail("an unknown function answered");
        }
    }
    for (const Item& record : tables.ScanAll(kRecordsTable)) {
        for (const char* key : {"TotalScore", "TotalStar", "WeeklyScore", "WeeklyStar", "LastWeekScore",
                                "LastWeekStar", "CurrentStage"}) {
            if (record.contains(key)) {
                fuzz::Check(record[key].is_number_integer() && record[key].get<long long>() >= 0,
                            "a stored figure is negative or not a number");
            }
        }
        fuzz::Check(record.value("WeeklyStar", 0LL) <= 3LL * calls,
                    "more weekly stars than rooms could give");
        fuzz::Check(record.value("WeeklyScore", 0LL) <= kMaxRoomScore * calls,
                    "a weekly score above what the rooms could give");
    }
    return 0;
}
