// The texts the game exchanges with its cloud functions: the JSON payloads, field by field in
// the order the functions read them, the weekly figures in an answer, and the record of a
// restore answer, checked before anything of it is used.
#pragma once

#include "progress/save_file.h"

#include <optional>
#include <string>

namespace km {

// What the payloads are made of: the profile's fields as the caller reads them.
struct PayloadProfile {
    std::string PlayerId;
    std::string FBPlayerId;
    std::string TWPlayerId;
    std::string APPlayerId;
    std::string GOPlayerId;
    long long WeeklyScore = 0;
    int WeeklyStar = 0;
    std::string PlayerName;
    int CurrentStage = 1;
    long long TotalScore = 0;
    std::string StageLevelInfo;
    std::string AchievementInfo;
    int TotalStar = 0;
    std::string GOAccountToken; // the keymaze account's sign-in token, with GOPlayerId
};

class CloudPayloads {
public:
    static std::string UpdateRecord(const std::string& version, const PayloadProfile& p, long long deltaScore,
                                    int deltaStar);
    static std::string SocialMediaLogin(const std::string& version, const PayloadProfile& p, int loginType);
    static std::string RestoreFromServer(const std::string& version, const PayloadProfile& p);
    // Sign-out and deletion carry the same fields.
    static std::string Unlink(const std::string& version, const std::string& playerId, const std::string& fb,
                              const std::string& tw, const std::string& go, const std::string& ap,
                              const std::string& accountToken = "");
    // The keymaze account's sign-in (name and password) and silent sign-in (its token).
    static std::string AccountSignIn(const std::string& version, const std::string& name,
                                     const std::string& password);
    static std::string AccountSession(const std::string& version, const std::string& token);
    static std::string CheckWeek(const std::string& version, const std::string& playerId);
    static std::string GetParams(const std::string& version);
};

// The value that follows the key word `key` in an answer cut at spaces, colons, commas and
// double quotes; nothing when the key is absent or its value is not a whole number >= 0 (the
// current figure is then kept).
std::optional<long long> WeeklyFigure(const std::string& answer, const std::string& key);

// Whether an answer to the record upload is one the server gives: a JSON text with the weekly
// figures, or the new-week mark. Anything else behind a 200 (a proxy's page, garbage) does not
// say the upload landed.
bool UploadAnswerReadable(const std::string& answer);

// The same for the weekly checks: a JSON text with this week's figures ("WEEKLYSCORE:..."), or
// with last week's ("LASTWEEKSCORE:...") for `lastWeek`.
bool WeekCheckAnswerReadable(const std::string& answer, bool lastWeek);

// The same for a sign-out or a deletion: a JSON text `mark` followed by a count ("UNLINKED:1",
// "DELETED:0").
bool CountAnswerReadable(const std::string& answer, const std::string& mark);

// The same for a link, a restore and the parameters: a JSON object (the parameters may come as a JSON
// text holding one).
bool ObjectAnswerReadable(const std::string& answer);

// A player id the game and the server accept: 1 to 64 letters, digits, "_" and "-".
bool ValidPlayerId(const std::string& id);

// The "Item" record of a restore answer, or nothing (and `error` says why) when the text does
// not parse, has no "Item" or any member is missing, of the wrong type or implausible.
std::optional<GameData> RestoreRecord(const std::string& answer, std::string* error = nullptr);

} // namespace km
