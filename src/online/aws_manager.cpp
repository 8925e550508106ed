/*
 * Carries the game's cloud traffic: leaderboards, score uploads, sign-in, account deletion,
 * profile restore and the VIP list. A request is posted to a worker thread, where the session gets
 * an identity and credentials and makes the call; the task then returns a completion, and that
 * part touches the player, the storage and the boards. Awake builds the session and the worker,
 * Start schedules the first downloads, and Update pumps so that answers take effect. The stored
 * download times decide whether a board is due, and the downloading flags keep one span from being
 * fetched twice at once.
 */
#include "online/aws_manager.h"

#include "cloud/utc_clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/platform_services.h"
#include "engine/core/scheduler.h"
#include "engine/core/settings.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder_lock.h"
#include "foundation/tq_storage.h"
#include "online/qm7_params.h"
#include "progress/achievement_manager.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace km {

namespace {

// Credentials this close to their end count as expired, so they do not run out during the request.
// With an expiry of 1000 they are still used at 939 (1000 > 999) and renewed from 940 on.
constexpr std::time_t kCredentialMarginSeconds = 60;
constexpr std::time_t kResetMinutesAfterMonday = 10;
constexpr std::time_t kDaySeconds = 86400;

// The match is exact and in lower case: "True" or "on " with a trailing space reads as off.
bool SettingOn(const std::string& value) {
    return value == "true" || value == "1" || value == "yes" || value == "on";
}

// A missing key gives the fallback by way of its own text. std::stod throws for text that is no
// number or is out of range, and both exceptions end in the fallback; text after a number is
// ignored, so "12abc" reads as 12.
double SettingNumber(const char* key, double fallback) {
    try {
        return std::stod(Settings::GetOr(key, std::to_string(fallback)));
    } catch (const std::exception&) {
        return fallback;
    }
}

const char* SpanName(LB_SPAN span) {
    switch (span) {
    case LB_SPAN::ALLTIME:
        return "All Time";
    case LB_SPAN::THISWEEK:
        return "This Week";
    case LB_SPAN::LASTWEEK:
        return "Last Week";
    }
    return "";
}

} // namespace

// Lives on the worker thread only: the identity and its credentials.
struct AWSManager::Session {
    // Starts as the id stored by an earlier run. Empty means that the pool has to be asked for one
    // before credentials can be had.
    std::string identityId;
    AwsCredentials credentials;
    std::string poolId;
    CloudEndpoints endpoints;

    // Credentials for the next request; a new identity id (to store) in `newIdentity`.
    std::optional<std::string> Ensure(const std::atomic<bool>& stopping, std::string* newIdentity) {
        // An expiry of 0 is taken as "no known end", so such credentials are kept until a request
        // is refused. The return value is an error text, and nothing returned means that the
        // credentials are ready.
        const std::time_t now = std::time(nullptr);
        if (!credentials.Empty() &&
            (credentials.expiresAtUnix == 0 || credentials.expiresAtUnix > now + kCredentialMarginSeconds)) {
            return std::nullopt;
        }
        // The old credentials go first, so a failure below leaves none behind and the next request
        // tries again instead of using expired ones.
        credentials = {};
        // The second pass exists for the one case in which a stored identity is thrown away. In
        // the usual run the first pass returns, with credentials or with the error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (identityId.empty()) {
                auto id = IdentityClient::GetId(endpoints, poolId, &stopping);
                if (!id.ok) {
                    return id.error;
                }
                identityId = id.value;
                *newIdentity = identityId;
            }
            auto c = IdentityClient::GetCredentialsForIdentity(endpoints, identityId, &stopping);
            if (c.ok) {
                credentials = c.value;
                return std::nullopt;
            }
            // An identity the pool no longer knows (a new backend) is replaced once.
            if (c.status == 400 && attempt == 0 && newIdentity->empty()) {
                // `newIdentity` is still empty here, so the refused id was an older one and not
                // one handed out in this call. A fresh id that is refused is not replaced again,
                // which keeps a broken pool from being asked for id after id.
                identityId.clear();
                continue;
            }
            return c.error;
        }
        return std::string("no credentials");
    }

    // Refused credentials are dropped, so the next request asks for new ones.
    void Refused(int status) {
        // The identity stays, so the next Ensure gets new credentials for the same id. The refused
        // request itself is not repeated.
        if (status == 401 || status == 403) {
            credentials = {};
        }
    }
};

// Reads the settings afresh on each call. The manager's own copy is taken in Awake, so a setting
// changed later shows in Configured but not in the endpoints that requests use.
AWSManager::Config AWSManager::ReadConfig() {
    Config c;
    c.enabled = SettingOn(Settings::GetOr("cloudEnabled", "false"));
    c.identityPoolId = Settings::GetOr("IdentityPoolId", "");
    c.bucket = Settings::GetOr("leaderboardBucket", "");
    c.vipPageSize = static_cast<int>(SettingNumber("vipScanPageSize", 100));
    c.endpoints.identity = Settings::GetOr("cloudIdentityEndpoint", "");
    c.endpoints.functions = Settings::GetOr("cloudFunctionsEndpoint", "");
    c.endpoints.objects = Settings::GetOr("cloudObjectsEndpoint", "");
    c.endpoints.table = Settings::GetOr("cloudTableEndpoint", "");
    c.endpoints.identityRegion = Settings::GetOr("CognitoPoolRegion", "us-east-1");
    c.endpoints.functionsRegion = Settings::GetOr("LambdaRegion", "us-east-1");
    c.endpoints.tableRegion = Settings::GetOr("DynamoRegion", "us-east-1");
    c.endpoints.objectsRegion = Settings::GetOr("S3Region", "us-east-1");
    // The limits keep a request from failing at once or hanging for very long: a setting of 0
    // becomes 0.2 seconds and one of 600 becomes 120.
    c.endpoints.timeoutSeconds = std::clamp(SettingNumber("cloudTimeoutSeconds", 8), 0.2, 120.0);
    return c;
}

// One missing endpoint turns the whole cloud off rather than one feature. The regions are not
// checked because ReadConfig gives them defaults.
bool AWSManager::Configured() {
    const Config c = ReadConfig();
    return c.enabled && !c.identityPoolId.empty() && !c.bucket.empty() && !c.endpoints.identity.empty() &&
           !c.endpoints.functions.empty() && !c.endpoints.objects.empty() && !c.endpoints.table.empty();
}

void AWSManager::AttachToProfile() {
    if (!Configured()) {
        return;
    }
    // The boards kept on disk are loaded before the upload hook is set, so there is something to
    // show and to compute a position from before the first answer. The hook looks the manager up
    // at the time of the call and does nothing when there is none, so it holds no pointer that
    // could outlive it.
    AWSManager* aws = Instance();
    aws->ReadAllLBDataFromFile();
    Player::Hooks().uploadPlayerInformation = [](long long deltaScore, int deltaStar) {
        if (AWSManager* manager = AWSManager::ExistingInstance()) {
            manager->UploadPlayerInformation(deltaScore, deltaStar);
        }
    };
}

void AWSManager::ResetForTests() {
    isBusy = false;
    AWS_QM7LoginType = 0;
    isRestoredFromServer = false;
    offlineSaid = false;
}

void AWSManager::Awake() {
    config = ReadConfig();
    session = std::make_shared<Session>();
    // The session is filled in before the worker exists. From then on it belongs to the worker's
    // tasks, which hold shared pointers to it; changing it from here later would race with them.
    session->identityId = TQStorage::GetString(kCloudIdentityId);
    session->poolId = config.identityPoolId;
    session->endpoints = config.endpoints;
    worker = std::make_unique<CloudWorker>();
}

void AWSManager::Start() {
    if (Configured()) {
        Scheduler::Invoke(this, "InitializeDownloadFromServer", 0.05f,
                          [this] { InitializeDownloadFromServer(); });
    }
}

void AWSManager::Update() {
    Pump();
}

// A restore that had to wait for a board in play is tried again on each pump, after the worker's
// turn, so one that has just arrived and been held back gets its next chance at once.
void AWSManager::Pump() {
    if (worker) {
        worker->Pump();
    }
    if (pendingRestore) {
        ApplyPendingRestore();
    }
}

// Without a worker there is nothing to wait for, which counts as idle. False means that the time
// ran out with requests still open.
bool AWSManager::WaitForRequests(double seconds) {
    const bool idle = worker ? worker->WaitIdle(seconds) : true;
    if (pendingRestore) {
        ApplyPendingRestore();
    }
    return idle;
}

// For commands that end soon after their requests: it waits, then saves what the completions put
// into the storage. The save happens even if the wait ran out, but not in a read-only program,
// which must leave the data folder alone.
bool AWSManager::FinishRequests() {
    const bool idle = WaitForRequests(CommandWaitSeconds());
    if (!Player::IsReadOnly()) {
        TQStorage::Save();
    }
    return idle;
}

void AWSManager::InitializeDownloadFromServer() {
    // The starts are staggered, with this week's board at 0.8 s, all time at 1.0 s and last week's
    // at 1.2 s. The check runs when the timer fires, not now, so a board that has been loaded by
    // then is left to the later refreshes.
    Scheduler::Invoke(this, "DownloadQM7Leaderboard_AllTime", 1.0f, [this] {
        if (!Board(LB_SPAN::ALLTIME)) {
            DownloadQM7Leaderboard_AllTime();
        }
    });
    Scheduler::Invoke(this, "DownloadQM7Leaderboard_ThisWeek", 0.8f, [this] {
        if (!Board(LB_SPAN::THISWEEK)) {
            DownloadQM7Leaderboard_ThisWeek();
        }
    });
    Scheduler::Invoke(this, "DownloadQM7Leaderboard_LastWeek", 1.2f, [this] {
        if (!Board(LB_SPAN::LASTWEEK)) {
            DownloadQM7Leaderboard_LastWeek();
        }
    });
    // No check is needed here because FetchVIPPlayers looks at the age of its list itself. The
    // restore below is not delayed.
    Scheduler::Invoke(this, "FetchVIPPlayers", 0.8f, [this] { FetchVIPPlayers(); });
    RestoreFromServer();
}

// --- bookkeeping -------------------------------------------------------------------------

double AWSManager::CommandWaitSeconds() const {
    // Leaves room for several requests in a row to run into their timeout. The default of 8
    // seconds gives 8 * 4 + 2 = 34 seconds.
    return config.endpoints.timeoutSeconds * 4 + 2;
}

// `answered` tells a server that refused from one that could not be reached. The player is told
// just of the second kind, and once until a request succeeds, so a long time offline does not fill
// the terminal. The log and the stored last error get both kinds.
void AWSManager::NoteFailure(const std::string& what, bool answered) {
    ++failures;
    TQDebug::LogWarning("Cloud: " + what);
    TQStorage::SetString(kCloudLastError, UtcClock::Format(UtcClock::Now()) + " " + what);
    if (!answered && !offlineSaid) {
        offlineSaid = true;
        std::cerr << "keymaze: the cloud cannot be reached (" << what << "); playing on offline\n";
    }
}

void AWSManager::NoteSuccess() {
    // The next time the cloud is gone, it is said again.
    offlineSaid = false;
}

// Takes a snapshot when the request is made, not when it is sent. Progress made while the request
// waits in the queue is not in it.
PayloadProfile AWSManager::CurrentPayloadProfile() const {
    Player& player = *Player::Instance();
    PayloadProfile p;
    p.PlayerId = player.tqPlayerId;
    p.FBPlayerId = player.fbPlayerId;
    p.TWPlayerId = player.twPlayerId;
    p.APPlayerId = player.applePlayerId;
    p.GOPlayerId = player.googlePlayerId;
    p.WeeklyScore = player.thisWeekScore;
    p.WeeklyStar = player.thisWeekStar;
    p.PlayerName = player.tqPlayerName;
    p.CurrentStage = player.currentStage;
    p.TotalScore = player.totalScore;
    p.StageLevelInfo = player.CurrentStageLevelInfo();
    p.AchievementInfo = AchievementManager::Instance().CurrentAchievementInfo();
    p.TotalStar = player.totalStar;
    p.GOAccountToken = TQStorage::GetString(kAccountToken);
    return p;
}

// The handlers run in a fixed order: `readable` judges the body, `onSuccess` gets a good one, then
// `onOutcome` and at last `onEnd`, the latter two after failures too. Callers rely on this:
// `onEnd` clears busy and downloading flags, and CallAccountFunction fills its answer in
// `onSuccess` for use in `onOutcome`.
void AWSManager::CallFunction(const std::string& function, const std::string& payload,
                              std::function<void(const std::string&)> onSuccess, std::function<void()> onEnd,
                              OutcomeHandler onOutcome, std::function<bool(const std::string&)> readable) {
    TQDebug::Log("Invoking " + function + " function in Lambda... ");
    // Here the handlers run inside this call, before it returns. A caller must therefore set its
    // flags and states first, or it would overwrite what the handlers have just set.
    if (!worker) {
        if (onOutcome) {
            onOutcome({false, false, "the cloud is off"});
        }
        if (onEnd) {
            onEnd();
        }
        return;
    }
    // The task works on its own copies and on the session. What concerns the player, the storage
    // or the log is left to the completion, so those need no locking against the worker thread.
    worker->Post([this, s = session, function, payload, onSuccess = std::move(onSuccess),
                  onEnd = std::move(onEnd), onOutcome = std::move(onOutcome), readable = std::move(readable)](
                     const std::atomic<bool>& stopping) -> CloudWorker::Completion {
        std::string newIdentity;
        Answer answer;
        if (auto error = s->Ensure(stopping, &newIdentity)) {
            answer.error = *error;
        } else {
            answer = FunctionClient::Invoke(s->endpoints, s->credentials, function, payload, &stopping);
            s->Refused(answer.status);
        }
        return [this, answer, newIdentity, function, onSuccess, onEnd, onOutcome, readable] {
            // The new id is stored even if the call itself failed: the pool has given it out
            // already, and the next run should go on with it instead of asking for another.
            if (!newIdentity.empty()) {
                TQStorage::SetString(kCloudIdentityId, newIdentity);
            }
            // A status of 0 means that no answer came back at all; the middle field, `answered`,
            // records this.
            Outcome outcome{answer.ok, answer.status != 0, answer.error};
            if (answer.ok && readable && !readable(answer.value.payload)) {
                // A 200 whose body is not the function's answer: nothing says the call
                // landed, so it is a failure and the caller keeps what it would have sent.
                outcome.ok = false;
                outcome.error = function + ": the answer is not one the function gives";
                NoteFailure(outcome.error, true);
            } else if (answer.ok) {
                NoteSuccess();
                // The account functions answer a token: it is never written to the log.
                const bool secret = function.rfind("KM_Account", 0) == 0;
                TQDebug::Log(function +
                             " answer: " + (secret ? std::string("(withheld)") : answer.value.payload));
                if (onSuccess) {
                    onSuccess(answer.value.payload);
                }
            } else if (answer.status != 0) {
                TQDebug::Log("Invoke Lambda function error");
                // A refusal names its reason; the player is told it.
                const auto refusal = nlohmann::json::parse(answer.value.payload, nullptr, false);
                // Parsing without exceptions turns a body that is not JSON into a discarded value,
                // for which is_object() is false, so plain text takes the general branch. With a
                // named reason, the caller gets the reason alone while the log gets the general
                // error and the reason.
                if (!answer.value.functionError.empty() && refusal.is_object() &&
                    refusal.contains("errorMessage") && refusal["errorMessage"].is_string()) {
                    outcome.error = refusal["errorMessage"].get<std::string>();
                    NoteFailure(answer.error + ": " + outcome.error, true);
                } else {
                    NoteFailure(outcome.error, true);
                }
            } else {
                outcome.error = function + ": " + answer.error;
                NoteFailure(outcome.error, false);
            }
            // This runs before `onEnd`, so a handler that looks at isBusy still finds it set.
            if (onOutcome) {
                onOutcome(outcome);
            }
            if (onEnd) {
                onEnd();
            }
        };
    });
}

void AWSManager::ApplyWeeklyAnswer(const std::string& answer, bool lastWeek) {
    Player& player = *Player::Instance();
    // The limit comes from the type of the field that is filled. For a 32-bit int field, a figure
    // of 3000000000 is above 2147483647 and is skipped, so the old value stays instead of a
    // wrapped one. A missing figure also leaves its field as it was, and the two figures are taken
    // independently.
    auto take = [&](const char* key, auto& field, const char* line) {
        if (const auto value = WeeklyFigure(answer, key)) {
            using Field = std::remove_reference_t<decltype(field)>;
            if (*value <= static_cast<long long>(std::numeric_limits<Field>::max())) {
                field = static_cast<Field>(*value);
                TQDebug::Log(std::string(line) + std::to_string(field));
            }
        }
    };
    if (lastWeek) {
        take("LASTWEEKSCORE", player.lastWeekScore, "Update lastWeekScore from server: ");
        take("LASTWEEKSTAR", player.lastWeekStar, "Update lastWeekStar from server: ");
    } else {
        take("WEEKLYSCORE", player.thisWeekScore, "Update thisWeekScore from server: ");
        take("WEEKLYSTAR", player.thisWeekStar, "Update thisWeekStar from server: ");
    }
    player.dirtyFlag = true;
    player.SavePlayer();
}

// --- functions ---------------------------------------------------------------------------

void AWSManager::UploadPlayerInformation(long long deltaScore, int deltaStar) {
    Player& player = *Player::Instance();
    // Without consent or an id nothing leaves the machine, and the payload is not even built.
    if (!player.GDPRUploadData || player.tqPlayerId.empty()) {
        TQDebug::Log("AWSManager: not uploading (no consent or no player id)");
        return;
    }
    const std::string payload = CloudPayloads::UpdateRecord(PlatformServices::Version(),
                                                            CurrentPayloadProfile(), deltaScore, deltaStar);
    CallFunction(
        "updateQM7Record", payload,
        [this, deltaScore, deltaStar](const std::string& answer) {
            TQStorage::SetString(kCloudLastUpload, UtcClock::Format(UtcClock::Now()));
            if (answer.find("WEEKLYSCORE") != std::string::npos) {
                ApplyWeeklyAnswer(answer, false);
            } else if (answer.find("NEWRECORD") != std::string::npos) {
                // The delta is assigned and not added, because with NEWRECORD it is the week's
                // whole total. A delta of 1200 points and 3 stars makes this week 1200 and 3,
                // whatever the old week's figures were.
                Player& p = *Player::Instance();
                p.thisWeekScore = deltaScore;
                p.thisWeekStar = deltaStar;
                p.dirtyFlag = true;
                p.SavePlayer();
            }
        },
        {}, {}, UploadAnswerReadable);
}

void AWSManager::CheckThisWeekInformation() {
    // DownloadLeaderboard may hand over here with downloadingLBThisWeek still set, so each way out
    // has to clear it: the early return does so directly and the request does so in its `onEnd`,
    // which also runs after a failure. A path that missed it would block this board's later
    // downloads.
    Player& player = *Player::Instance();
    if (player.tqPlayerId.empty()) {
        downloadingLBThisWeek = false;
        return;
    }
    CallFunction(
        "QM7_CheckThisWeekLeaderboardRecord_v3",
        CloudPayloads::CheckWeek(PlatformServices::Version(), player.tqPlayerId),
        [this](const std::string& answer) {
            if (answer.find("WEEKLYSCORE") != std::string::npos) {
                ApplyWeeklyAnswer(answer, false);
            }
            // The score and stars may just have changed, and the position is computed from them,
            // so it is worked out again after the figures are applied.
            RefreshThisWeekLBPosition();
        },
        [this] { downloadingLBThisWeek = false; }, {},
        [](const std::string& answer) { return WeekCheckAnswerReadable(answer, false); });
}

void AWSManager::CheckLastWeekInformation() {
    // Has the same duty towards downloadingLBLastWeek as the check of this week has towards its
    // flag. No position follows, since the position is kept for this week alone.
    Player& player = *Player::Instance();
    if (player.tqPlayerId.empty()) {
        downloadingLBLastWeek = false;
        return;
    }
    CallFunction(
        "QM7_CheckLastWeekLeaderboardRecord_v3",
        CloudPayloads::CheckWeek(PlatformServices::Version(), player.tqPlayerId),
        [this](const std::string& answer) {
            if (answer.find("LASTWEEKSCORE") != std::string::npos) {
                ApplyWeeklyAnswer(answer, true);
            }
        },
        [this] { downloadingLBLastWeek = false; }, {},
        [](const std::string& answer) { return WeekCheckAnswerReadable(answer, true); });
}

void AWSManager::DownloadQM7Params() {
    // The answer goes to QM7_Params, whose refresh minutes decide when the all-time and this
    // week's boards are due.
    CallFunction(
        "QM7_GetParams", CloudPayloads::GetParams(PlatformServices::Version()),
        [](const std::string& answer) { QM7_Params::Instance()->UpdateFromServer(answer); }, {}, {},
        ObjectAnswerReadable);
}

// Returns true when the call was handed on and false when it was turned away. `done` is called in
// both cases, and for a refusal it runs before this method returns.
bool AWSManager::GeneralQM7SocialMediaLogin(int loginType, OutcomeHandler done) {
    TQDebug::Log("Processing GeneralQM7SocialMediaLogin " + std::to_string(loginType));
    if (!limitOccurrence.AllowToRun()) {
        if (done) {
            done({false, false, "too many sign-ins in a short time; wait for the cooldown"});
        }
        return false;
    }
    AWS_QM7LoginType = loginType;
    Player& player = *Player::Instance();
    // Types 3 and 4 can be linked, and just when the profile already holds the matching id. Other
    // types end in "no account id to link".
    if ((loginType == 3 && !player.applePlayerId.empty()) ||
        (loginType == 4 && !player.googlePlayerId.empty())) {
        isBusy = true;
        const std::string function = "QM7_SocialMediaLogin_v2";
        CallFunction(
            function,
            CloudPayloads::SocialMediaLogin(PlatformServices::Version(), CurrentPayloadProfile(), loginType),
            [this, function](const std::string& answer) {
                TQDebug::Log(function + " success");
                // The answer is applied through the overload that takes text, which does not look
                // at this flag. Clearing it lets a later RestoreFromServer() ask the server again.
                // The VIP list is fetched anew because the restore may bring another player id,
                // and membership is tested against that id.
                isRestoredFromServer = false;
                RestoreFromServer(answer);
                ForceVIPPlayersDownload();
            },
            [] { isBusy = false; }, std::move(done), ObjectAnswerReadable);
        return true;
    }
    TQDebug::Log("Social media not login, no need to restore from server");
    if (done) {
        done({false, false, "no account id to link"});
    }
    return false;
}

void AWSManager::GeneralQM7SocialMediaLogout(int logoutOption, OutcomeHandler done) {
    std::array<std::string, 4> ids;
    const std::array<const char*, 4> keys = {Player::kBkupFBPlayerId, Player::kBkupTWPlayerId,
                                             Player::kBkupApplePlayerId, Player::kBkupGooglePlayerId};
    // Options 1 to 4 stand for fb, tw, ap and go, in the order of `keys`; option 3 fills ids[2]
    // from the Apple backup key. The ids come from the backup keys and not from the profile.
    // Another option leaves the four empty, and the request is still made.
    if (logoutOption >= 1 && logoutOption <= 4) {
        ids[logoutOption - 1] = TQStorage::GetString(keys[logoutOption - 1]);
    }
    GeneralQM7SocialMediaLogout(ids[0], ids[1], ids[2], ids[3], std::move(done));
}

void AWSManager::GeneralQM7SocialMediaLogout(const std::string& fb, const std::string& tw,
                                             const std::string& ap, const std::string& go,
                                             OutcomeHandler done) {
    isBusy = true;
    const std::string function = "QM7_SocialMediaLogout_v2";
    // Unlink takes `go` before `ap`, while this method takes `ap` before `go`. All are strings, so
    // a mix-up would compile and name the wrong account.
    CallFunction(
        function,
        CloudPayloads::Unlink(PlatformServices::Version(), Player::Instance()->tqPlayerId, fb, tw, go, ap,
                              TQStorage::GetString(kAccountToken)),
        [function](const std::string& answer) { TQDebug::Log(function + " response: " + answer); },
        [] { isBusy = false; }, std::move(done),
        [](const std::string& answer) { return CountAnswerReadable(answer, "UNLINKED"); });
}

void AWSManager::GeneralQM7DeletePlayerRecord(const std::string& tqPlayerId, const std::string& fb,
                                              const std::string& tw, const std::string& ap,
                                              const std::string& go, OutcomeHandler done) {
    // Stays set until `onEnd`, which runs for a refusal and an unreachable server as well.
    isBusy = true;
    const std::string function = "QM7_DeletePlayerRecord_v1";
    CallFunction(
        function,
        CloudPayloads::Unlink(PlatformServices::Version(), tqPlayerId, fb, tw, go, ap,
                              TQStorage::GetString(kAccountToken)),
        [function](const std::string& answer) {
            TQDebug::Log(function + " response: " + answer);
            // Cleared just after a confirmed deletion, as the last upload belonged to a record
            // that is gone.
            TQStorage::SetString(kCloudLastUpload, "");
        },
        [] { isBusy = false; }, std::move(done),
        [](const std::string& answer) { return CountAnswerReadable(answer, "DELETED"); });
}

void AWSManager::DeletePlayerAccount(OutcomeHandler done) {
    Player& player = *Player::Instance();
    // The profile's ids, or what a sign-out left behind, so a deletion after it still names them.
    auto id = [](const std::string& current, const char* backup) {
        return current.empty() ? TQStorage::GetString(backup) : current;
    };
    const std::string fb = id(player.fbPlayerId, Player::kBkupFBPlayerId);
    const std::string tw = id(player.twPlayerId, Player::kBkupTWPlayerId);
    const std::string ap = id(player.applePlayerId, Player::kBkupApplePlayerId);
    const std::string go = id(player.googlePlayerId, Player::kBkupGooglePlayerId);
    // The state must be set before the request. Without a worker the outcome handler runs inside
    // the call below, and setting Pending afterwards would cover up its Failed.
    deletion = Deletion::Pending;
    deletionError.clear();
    GeneralQM7DeletePlayerRecord(player.tqPlayerId, fb, tw, ap, go,
                                 [this, done = std::move(done)](const Outcome& outcome) {
                                     // A failed deletion leaves the ids, the token and the consent
                                     // in place, so it can be tried again with the same data.
                                     if (!outcome.ok) {
                                         deletion = Deletion::Failed;
                                         deletionError = outcome.error;
                                         if (done) {
                                             done(outcome);
                                         }
                                         return;
                                     }
                                     Player& p = *Player::Instance();
                                     // With consent off, UploadPlayerInformation returns early, so
                                     // the next score does not put a record back on the server.
                                     p.GDPRUploadData = false;
                                     const std::array<std::pair<std::string*, const char*>, 4> ids = {
                                         {{&p.fbPlayerId, Player::kBkupFBPlayerId},
                                          {&p.twPlayerId, Player::kBkupTWPlayerId},
                                          {&p.applePlayerId, Player::kBkupApplePlayerId},
                                          {&p.googlePlayerId, Player::kBkupGooglePlayerId}}};
                                     for (const auto& [field, backup] : ids) {
                                         // An empty field is passed over so that it does not
                                         // overwrite a backup left by an earlier sign-out. The
                                         // others are moved to their backup key, where a later
                                         // deletion can still find them.
                                         if (!field->empty()) {
                                             TQStorage::SetString(backup, *field);
                                             field->clear();
                                         }
                                     }
                                     TQStorage::DeleteKey(kAccountToken);
                                     TQStorage::DeleteKey(kAccountName);
                                     p.dirtyFlag = true;
                                     p.SavePlayer();
                                     // Set after the profile is saved and before `done`, so the
                                     // handler sees the final state.
                                     deletion = Deletion::Confirmed;
                                     if (done) {
                                         done(outcome);
                                     }
                                 });
}

namespace {

AWSManager::AccountAnswer ReadAccountAnswer(const std::string& text) {
    AWSManager::AccountAnswer a;
    const auto j = nlohmann::json::parse(text, nullptr, false);
    // The order of the tests matters: a key is looked up on an object and after contains(), since
    // reading a missing key of a const json is undefined behaviour. A valid account id and a token
    // are required, while the name and `Created` may be absent and then become empty and false.
    if (!j.is_object() || !j.contains("AccountId") || !j["AccountId"].is_string() || !j.contains("Token") ||
        !j["Token"].is_string() || !ValidPlayerId(j["AccountId"].get<std::string>())) {
        a.outcome = {false, true, "the sign-in answer is not usable"};
        return a;
    }
    a.outcome = {true, true, ""};
    a.accountId = j["AccountId"];
    a.token = j["Token"];
    a.accountName = j.value("AccountName", std::string());
    a.created = j.value("Created", false);
    return a;
}

} // namespace

void AWSManager::AccountSignIn(const std::string& name, const std::string& password, AccountHandler done) {
    // The KM_Account prefix is what makes CallFunction withhold the answer, and the token in it,
    // from the log. A renamed or new account function has to keep it.
    CallAccountFunction("KM_AccountSignIn",
                        CloudPayloads::AccountSignIn(PlatformServices::Version(), name, password),
                        std::move(done));
}

void AWSManager::AccountSession(const std::string& token, AccountHandler done) {
    CallAccountFunction("KM_AccountSession",
                        CloudPayloads::AccountSession(PlatformServices::Version(), token), std::move(done));
}

void AWSManager::CallAccountFunction(const std::string& function, const std::string& payload,
                                     AccountHandler done) {
    // Two handlers need the same answer, so it is shared: `onSuccess` fills it and `onOutcome`,
    // which runs later, passes it on. `readable` uses the same parser beforehand, so a body
    // without a usable account does not reach `onSuccess`. After a failure the call's own outcome
    // goes in, and the account id and token stay empty.
    auto answer = std::make_shared<AccountAnswer>();
    CallFunction(
        function, payload, [answer](const std::string& text) { *answer = ReadAccountAnswer(text); }, {},
        [answer, done](const Outcome& outcome) {
            if (!outcome.ok) {
                answer->outcome = outcome;
            }
            if (done) {
                done(*answer);
            }
        },
        [](const std::string& text) { return ReadAccountAnswer(text).outcome.ok; });
}

void AWSManager::RestoreFromServer() {
    const std::string function = "QM7_RestoreFromServer_v2";
    TQDebug::Log("Invoking " + function + " function in Lambda... ");
    // The flag is set before the request goes out, so a second call while it is under way does
    // nothing, and neither does one after it until a sign-in clears the flag.
    if (isRestoredFromServer) {
        return;
    }
    Player& player = *Player::Instance();
    if (player.applePlayerId.empty() && player.googlePlayerId.empty()) {
        TQDebug::Log("Facebook not login, no need to restore from server");
        return;
    }
    isBusy = true;
    isRestoredFromServer = true;
    CallFunction(
        function, CloudPayloads::RestoreFromServer(PlatformServices::Version(), CurrentPayloadProfile()),
        [this, function](const std::string& answer) {
            TQDebug::Log(function + " success");
            RestoreFromServer(answer);
        },
        [] { isBusy = false; }, {}, ObjectAnswerReadable);
}

// True means that the record could be read, not that it was applied: a better record may still be
// waiting for a board in play. With 5000 points here and 7000 on the server the record is taken
// up; with 7000 on both sides the local game stays and at most the player id changes.
bool AWSManager::RestoreFromServer(const std::string& jsonstr) {
    std::string error;
    const std::optional<GameData> record = RestoreRecord(jsonstr, &error);
    if (!record) {
        TQDebug::Log("Restore from server result is null (" + error + ")");
        return false;
    }
    Player& player = *Player::Instance();
    if (player.totalScore < record->TotalScore) {
        GameData data = *record;
        data.PlayerName = player.tqPlayerName; // the name is not taken over
        // The stars are not tied to the score, so the higher count is kept: 40 here and 35 on the
        // server stay 40 even though the server's score wins.
        data.TotalStar = std::max(player.totalStar, record->TotalStar);
        // Goes through the pending slot even when it can be applied at once, so the check for a
        // board in play is made in one place.
        pendingRestore = data;
        ApplyPendingRestore();
        return true;
    }
    TQDebug::Log("Local game score larger or equal to server, no need to restore. Wait for next time upload "
                 "to server");
    // The local progress is at least as good, but the server knows the player under another id.
    // Taking that id over makes later uploads name the same record.
    if (record->PlayerId != player.tqPlayerId) {
        TQDebug::Log("*** Replace my TQPlayerId to server one");
        player.tqPlayerId = record->PlayerId;
        player.dirtyFlag = true;
        player.SavePlayer();
        player.WriteSaveFile();
    }
    return true;
}

// Returns true just when the record was applied. False covers nothing pending, a record that still
// waits, one that was overtaken and one that RestoreGameData refused.
bool AWSManager::ApplyPendingRestore() {
    if (!pendingRestore) {
        return false;
    }
    Player& player = *Player::Instance();
    const auto& inPlay = Player::Hooks().boardInPlay;
    // A board of another stage must not find its stage changed under it; it waits.
    if (inPlay && inPlay() && pendingRestore->CurrentStage != player.currentStage) {
        return false;
    }
    // The slot is emptied before the record is used, so one that is overtaken or refused is
    // dropped instead of being tried again on each pump.
    const GameData data = *pendingRestore;
    pendingRestore.reset();
    // Compared again because the record may have waited: with 7000 points pending and 7200 reached
    // meanwhile, applying it would set the player back.
    if (data.TotalScore <= player.totalScore) {
        return false; // the player got further meanwhile
    }
    if (player.RestoreGameData(data)) {
        player.WriteSaveFile();
        TQDebug::Log("Restore from server success PlayerName:" + data.PlayerName + " TotalStar " +
                     std::to_string(data.TotalStar) + " TotalScore " + std::to_string(data.TotalScore));
        return true;
    }
    return false;
}

void AWSManager::FetchVIPPlayers() {
    Player& player = *Player::Instance();
    // A list in hand is good for kVIPRefreshHours. An empty list, a missing time or one that does
    // not parse leads to a fetch.
    if (!player.vipPlayerName.empty()) {
        bool empty = true;
        const auto last = StoredTime(klastDownloadVIPPlayersTimeStr, &empty);
        if (!empty && last && UtcClock::Now() - *last <= static_cast<std::time_t>(kVIPRefreshHours) * 3600) {
            return;
        }
    }
    if (!worker) {
        return;
    }
    worker->Post([this, s = session,
                  page = config.vipPageSize](const std::atomic<bool>& stopping) -> CloudWorker::Completion {
        std::string newIdentity;
        CloudResult<std::vector<nlohmann::json>> scan;
        if (auto error = s->Ensure(stopping, &newIdentity)) {
            scan.error = *error;
        } else {
            scan =
                TableClient::ScanAll(s->endpoints, s->credentials, kVIPTable, "PlayerName", page, &stopping);
            s->Refused(scan.status);
        }
        return [this, scan, newIdentity] {
            if (!newIdentity.empty()) {
                TQStorage::SetString(kCloudIdentityId, newIdentity);
            }
            if (!scan.ok) {
                NoteFailure(std::string(kVIPTable) + ": " + scan.error, scan.status != 0);
                return;
            }
            NoteSuccess();
            // An empty table keeps the old list and stores no time, so the next call asks again.
            if (scan.value.empty()) {
                return;
            }
            TQDebug::Log("VIP player count: " + std::to_string(scan.value.size()));
            Player& p = *Player::Instance();
            p.vipPlayerName.clear();
            for (const auto& item : scan.value) {
                // Table items carry their values with a type tag, as in {"PlayerName": {"S":
                // "AB12"}}, where S marks a string. An item of another shape or with empty text is
                // passed over, and the rest of the list is still used.
                if (item.contains("PlayerName") && item["PlayerName"].is_object() &&
                    item["PlayerName"].contains("S") && item["PlayerName"]["S"].is_string() &&
                    !item["PlayerName"]["S"].get<std::string>().empty()) {
                    p.vipPlayerName.push_back(item["PlayerName"]["S"].get<std::string>());
                }
            }
            // The entries are compared with the player id, not with the shown name. The flag is
            // recomputed from the new list, so a player who is no longer in it loses the status.
            p.isVIPPlayer = std::find(p.vipPlayerName.begin(), p.vipPlayerName.end(), p.tqPlayerId) !=
                            p.vipPlayerName.end();
            TQStorage::SetString(klastDownloadVIPPlayersTimeStr, UtcClock::Format(UtcClock::Now()));
            p.dirtyFlag = true;
            p.SavePlayer();
        };
    });
}

void AWSManager::ForceVIPPlayersDownload() {
    // Without the stored time the age check in FetchVIPPlayers does not hold, so the fetch goes
    // ahead even with a full list.
    TQStorage::DeleteKey(klastDownloadVIPPlayersTimeStr);
    FetchVIPPlayers();
}

std::string AWSManager::RandomString(int length) {
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once and shared by later calls. The generator is not guarded by a lock, so calls from
    // two threads at once would race. The range of `pick` includes both ends, hence size() - 1: 36
    // characters give 0 to 35. A length of 0 or less gives an empty text.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += chars[pick(random)];
    }
    return text;
}

// --- leaderboards ------------------------------------------------------------------------

const char* AWSManager::FileName(LB_SPAN span) {
    // The same name serves as the object's key in the bucket and as the file in the data folder.
    switch (span) {
    case LB_SPAN::ALLTIME:
        return kqm7leaderboard_alltime_file;
    case LB_SPAN::THISWEEK:
        return kqm7leaderboard_thisweek_file;
    case LB_SPAN::LASTWEEK:
        return kqm7leaderboard_lastweek_file;
    }
    return "";
}

const char* AWSManager::DownloadTimeKey(LB_SPAN span) {
    switch (span) {
    case LB_SPAN::ALLTIME:
        return kLastDownloadLeaderBoardAllTimeStr;
    case LB_SPAN::THISWEEK:
        return kLastDownloadLeaderBoardThisWeekStr;
    case LB_SPAN::LASTWEEK:
        return kLastDownloadLeaderBoardLastWeekStr;
    }
    return "";
}

bool& AWSManager::downloadingFlag(LB_SPAN span) {
    return span == LB_SPAN::ALLTIME    ? downloadingLB
           : span == LB_SPAN::THISWEEK ? downloadingLBThisWeek
                                       : downloadingLBLastWeek;
}

bool AWSManager::Downloading(LB_SPAN span) const {
    return span == LB_SPAN::ALLTIME    ? downloadingLB
           : span == LB_SPAN::THISWEEK ? downloadingLBThisWeek
                                       : downloadingLBLastWeek;
}

// Separates two kinds of "no time": `empty` is true when nothing is stored and false when there is
// text that does not parse. The result holds nothing in both cases.
std::optional<std::time_t> AWSManager::StoredTime(const char* key, bool* empty) const {
    const std::string text = TQStorage::GetString(key);
    *empty = text.empty();
    return text.empty() ? std::nullopt : UtcClock::Parse(text);
}

bool AWSManager::passLastWeekResetTime(std::time_t expireTime, std::time_t now) {
    // Finds the latest weekly reset, ten minutes after the week's start W. At W + 300 s the reset
    // at W + 600 still lies ahead, so the one seven days earlier counts, and a board from W - 3600
    // is still current. At W + 600 this week's reset counts, and the same board is out of date.
    std::time_t reset = UtcClock::WeekStart(now) + kResetMinutesAfterMonday * 60;
    if (now < reset) {
        reset -= 7 * kDaySeconds;
    }
    // `expireTime` is the moment of the last download. One made exactly at the reset gives 0 and
    // counts as made after it.
    return reset - expireTime > 0;
}

bool AWSManager::passLastWeekResetTime(std::time_t expireTime) const {
    return passLastWeekResetTime(expireTime, UtcClock::Now());
}

bool AWSManager::IsOnTheSameWeek() const {
    bool empty = true;
    const auto last = StoredTime(kLastDownloadLeaderBoardThisWeekStr, &empty);
    if (empty || !last) {
        return false; // an unreadable time is treated like a board that is due
    }
    return !passLastWeekResetTime(*last);
}

// A board missing from memory is due whatever its stored time says, for example when its file was
// gone at the start.
bool AWSManager::NeedDownloadQM7AllTimeLeaderboard() {
    bool empty = true;
    const auto last = StoredTime(kLastDownloadLeaderBoardAllTimeStr, &empty);
    if (!Board(LB_SPAN::ALLTIME) || empty || !last) {
        return true;
    }
    // The cast comes before the multiplication, so the minutes are turned into seconds in time_t
    // and not in a narrower type.
    return UtcClock::Now() - *last >
           static_cast<std::time_t>(QM7_Params::Instance()->LB_REFRESH_MIN_ALLTIME) * 60;
}

bool AWSManager::NeedDownloadQM7ThisWeekLeaderboard() {
    bool empty = true;
    const auto last = StoredTime(kLastDownloadLeaderBoardThisWeekStr, &empty);
    if (empty || !last) {
        return true;
    }
    if (UtcClock::Now() - *last >
        static_cast<std::time_t>(QM7_Params::Instance()->LB_REFRESH_MIN_WEEKLY) * 60) {
        return true;
    }
    // A time within the refresh limit can still lie before the reset: stored at 00:05 on Monday
    // and asked about at 00:15, it is ten minutes old but belongs to the old week. Asking then
    // also drops the board, so this is not a pure question.
    if (passLastWeekResetTime(*last)) {
        boards[static_cast<int>(LB_SPAN::THISWEEK)].reset(); // last week's board is not this week's
        return true;
    }
    return false;
}

bool AWSManager::NeedDownloadQM7LastWeekLeaderboard() {
    // Last week's result is settled once the week is over, so there is no limit in minutes, just
    // the weekly reset.
    bool empty = true;
    const auto last = StoredTime(kLastDownloadLeaderBoardLastWeekStr, &empty);
    return empty || !last || passLastWeekResetTime(*last);
}

bool AWSManager::NeedDownload(LB_SPAN span) {
    switch (span) {
    case LB_SPAN::ALLTIME:
        return NeedDownloadQM7AllTimeLeaderboard();
    case LB_SPAN::THISWEEK:
        return NeedDownloadQM7ThisWeekLeaderboard();
    case LB_SPAN::LASTWEEK:
        return NeedDownloadQM7LastWeekLeaderboard();
    }
    return false;
}

void AWSManager::DownloadQM7Leaderboard_AllTime() {
    DownloadLeaderboard(LB_SPAN::ALLTIME, false);
}

void AWSManager::DownloadQM7Leaderboard_ThisWeek(bool refreshFromLB) {
    DownloadLeaderboard(LB_SPAN::THISWEEK, refreshFromLB);
}

void AWSManager::DownloadQM7Leaderboard_LastWeek(bool refreshFromLB) {
    DownloadLeaderboard(LB_SPAN::LASTWEEK, refreshFromLB);
}

void AWSManager::DownloadLeaderboard(LB_SPAN span, bool refreshFromLB) {
    // These lists and `boards` are indexed by the value of the span, so their order has to follow
    // that of the enum.
    static const std::array<const char*, 3> kNoNeed = {"No need to DownloadQM7Leaderboard_v3",
                                                       "No need to download QM7Leaderboard This Week",
                                                       "No need to download QM7Leaderboard Last Week"};
    static const std::array<const char*, 3> kDownloading = {"Downloading DownloadQM7Leaderboard_AllTime",
                                                            "Downloading QM7Leaderboard This Week",
                                                            "Downloading QM7Leaderboard Last Week"};
    static const std::array<const char*, 3> kFail = {
        "Exception ", "DownloadQM7Leaderboard_ThisWeek fail: ", "DownloadQM7Leaderboard_LastWeek fail: "};
    const int i = static_cast<int>(span);
    // NeedDownload stands last because it can drop this week's board. With no worker, or with a
    // download already under way, it is not asked and the board stays.
    if (!worker || downloadingFlag(span) || !NeedDownload(span)) {
        TQDebug::Log(kNoNeed[i]);
        return;
    }
    TQDebug::Log(kDownloading[i]);
    // Set before the task is posted, so a second call made before the answer is turned away above.
    downloadingFlag(span) = true;
    // The parameters ride along with this download, which normally falls due once after each
    // weekly reset, so they need no schedule of their own.
    if (span == LB_SPAN::LASTWEEK) {
        DownloadQM7Params();
    }
    const std::string key = FileName(span);
    worker->Post([this, s = session, bucket = config.bucket, key, span, refreshFromLB,
                  i](const std::atomic<bool>& stopping) -> CloudWorker::Completion {
        std::string newIdentity;
        CloudResult<std::string> object;
        if (auto error = s->Ensure(stopping, &newIdentity)) {
            object.error = *error;
        } else {
            object = ObjectClient::Get(s->endpoints, s->credentials, bucket, key, &stopping);
            s->Refused(object.status);
        }
        return [this, object, newIdentity, span, refreshFromLB, i] {
            if (!newIdentity.empty()) {
                TQStorage::SetString(kCloudIdentityId, newIdentity);
            }
            if (object.ok) {
                NoteSuccess();
                // An empty answer keeps the board; a board that does not read is a failed download.
                if (object.value.empty() || ProcessBoard(span, object.value, true)) {
                    // The time is stored after a good or an empty answer. After a failed download,
                    // or a board that does not read, it stays as it was, so a due board remains
                    // due.
                    const std::string now = UtcClock::Format(UtcClock::Now());
                    TQStorage::SetString(DownloadTimeKey(span), now);
                    TQStorage::SetString(kCloudLastDownload, now);
                }
            } else {
                TQDebug::Log(kFail[i] + object.error);
                NoteFailure(object.error, object.status != 0);
            }
            // With a refresh, the flag stays set and the check that follows clears it, so download
            // and check count as one operation. The check follows a failed download as well. The
            // all-time board has no check, so its flag is cleared here.
            if (refreshFromLB && span == LB_SPAN::THISWEEK) {
                CheckThisWeekInformation();
            } else if (refreshFromLB && span == LB_SPAN::LASTWEEK) {
                CheckLastWeekInformation();
            } else {
                downloadingFlag(span) = false;
            }
        };
    });
}

bool AWSManager::ProcessBoard(LB_SPAN span, const std::string& data, bool fromDownload) {
    std::string error;
    std::optional<LeaderboardData> board = LeaderboardData::Parse(data, &error);
    if (!board) {
        // The board in hand and its file stay as they were.
        NoteFailure(std::string(FileName(span)) + ": the leaderboard does not read (" + error + ")", true);
        return false;
    }
    // A program that only looks at another one's data folder writes nothing there.
    if (fromDownload && !Player::IsReadOnly()) {
        // Keeps the text as it was received. The result is not used, so a failed write costs just
        // the copy for the next start, and the board is still shown.
        WriteLBDataToFile(data, FileName(span));
    }
    // Has to come before the move below, after which `board` no longer holds the data.
    TQDebug::Log(std::string("Loaded Leaderboard record ") + SpanName(span) +
                 " (JSON Object): " + std::to_string(board->memberCount));
    boards[static_cast<int>(span)] = std::move(board);
    // The position is read from this board, so a new one makes the old position out of date.
    if (span == LB_SPAN::THISWEEK) {
        RefreshThisWeekLBPosition();
    }
    return true;
}

bool AWSManager::ProcessDownloadQM7Leaderboard_AllTime(const std::string& data) {
    // Passing false keeps the text from being written to the data folder; the same holds for the
    // two methods that follow.
    return ProcessBoard(LB_SPAN::ALLTIME, data, false);
}

bool AWSManager::ProcessDownloadQM7Leaderboard_ThisWeek(const std::string& data) {
    return ProcessBoard(LB_SPAN::THISWEEK, data, false);
}

bool AWSManager::ProcessDownloadQM7Leaderboard_LastWeek(const std::string& data) {
    return ProcessBoard(LB_SPAN::LASTWEEK, data, false);
}

bool AWSManager::WriteLBDataToFile(const std::string& value, const std::string& filename) {
    const std::filesystem::path file = Paths::DataFolder() / filename;
    // The guard lasts for this if statement alone. When it is not held, another program may be
    // writing and its temporary files are not leftovers, so the removal is skipped. The write
    // below goes ahead in both cases.
    if (const DataFolderLock::WriteGuard lock(Paths::DataFolder()); lock.Held()) {
        // Nobody else writes the folder now: temporary files are what a crash left of earlier writes.
        RemoveStaleTemporaries(file);
    }
    std::string error;
    if (!WriteFileAtomically(file, value, &error, 0644, false)) {
        TQDebug::Log("Write file error " + error);
        return false;
    }
    return true;
}

void AWSManager::ReadAllLBDataFromFile() {
    // The boards are read independently: a missing, unopened or unreadable file is passed over and
    // the next is still tried. The error code form of exists() keeps a failing file system from
    // throwing here.
    for (const LB_SPAN span : {LB_SPAN::ALLTIME, LB_SPAN::THISWEEK, LB_SPAN::LASTWEEK}) {
        const std::filesystem::path file = Paths::DataFolder() / FileName(span);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            TQDebug::Log("Read file error " + file.string());
            continue;
        }
        // The data came from the file, so false keeps it from being written straight back.
        ProcessBoard(span, text.str(), false);
    }
}

void AWSManager::RefreshThisWeekLBPosition() {
    Player& player = *Player::Instance();
    // Position 0 stands for "not placed". A player without points and stars this week gets it
    // without a look at the board.
    player.thisWeekLBPosition =
        player.thisWeekScore != 0 || player.thisWeekStar != 0 ? CalculateThisWeekLBPosition() : 0;
}

int AWSManager::CalculateThisWeekLBPosition() const {
    const auto& board = Board(LB_SPAN::THISWEEK);
    if (!board) {
        return 0;
    }
    const Player& player = *Player::Instance();
    // The board is searched by kudos, which joins points and stars, so both this week's figures
    // and the board must be current when this runs.
    return board->Position(LB_BY::KUDOS, Kudos(player.thisWeekScore, player.thisWeekStar), player.tqPlayerId);
}

void AWSManager::ClearLeaderBoards() {
    for (const LB_SPAN span : {LB_SPAN::ALLTIME, LB_SPAN::THISWEEK, LB_SPAN::LASTWEEK}) {
        // Just the download times are emptied, which makes the three boards due again. The boards
        // in memory and their files stay until a download replaces them.
        TQStorage::SetString(DownloadTimeKey(span), "");
    }
}

} // namespace km
