// What the game reads from its functions' answers: the weekly figures of an upload or weekly
// check ("WEEKLYSCORE:N,WEEKLYSTAR:N", as a JSON string or bare), and the record of a restore,
// checked before anything of it is used. A restored record is plausible and survives the save
// file's own round trip.
#include "fuzz/fuzz_target.h"
#include "online/cloud_payloads.h"
#include "progress/save_file.h"

KEYMAZE_FUZZ_TARGET(function_answers) {
    using namespace km;
    const std::string answer(fuzz::Text(data, size));
    for (const char* key : {"WEEKLYSCORE", "WEEKLYSTAR", "LASTWEEKSCORE", "LASTWEEKSTAR"}) {
        const auto figure = WeeklyFigure(answer, key);
        fuzz::Check(!figure || *figure >= 0, "a negative weekly figure");
    }
    std::string error;
    const auto record = RestoreRecord(answer, &error);
    if (!record) {
        fuzz::Check(!error.empty(), "a refused record without a reason");
        return 0;
    }
    fuzz::Check(ValidPlayerId(record->PlayerId), "a restored record with a bad player id");
    fuzz::Check(!SaveFile::Implausible(*record).has_value(), "an implausible record restored");
    fuzz::Check(record->TotalScore >= 0 && record->TotalStar >= 0 && record->CurrentStage >= 0,
                "a restored total is negative");
    const auto again = SaveFile::FromJson(SaveFile::ToJson(*record), &error);
    fuzz::Check(again.has_value() && again->TotalScore == record->TotalScore &&
                    again->StageLevelInfo == record->StageLevelInfo,
                "a restored record does not survive the save file");
    return 0;
}
