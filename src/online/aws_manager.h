// The game's one client of its cloud backend: unauthenticated identity credentials, the eight
// cloud functions, the three leaderboard objects (downloaded when due, cached in files, searched
// for the player's position) and the VIP table. Every operation returns at once: the network
// work runs on the cloud worker thread and its completion runs on the main thread when the
// frame (Update) or a waiting command (WaitForRequests) pumps it. A request that gets no
// answer leaves the profile as it was and the game plays on offline; that is said once.
// Credentials live in memory only and are never logged. Main thread only.
#pragma once

#include "cloud/cloud_worker.h"
#include "cloud/service_clients.h"
#include "engine/core/singleton_component.h"
#include "foundation/tq_limit_occurrence.h"
#include "online/cloud_payloads.h"
#include "online/leaderboard_data.h"

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace km {

enum class LB_SPAN { ALLTIME = 0, THISWEEK = 1, LASTWEEK = 2 };

class AWSManager : public SingletonComponent<AWSManager> {
public:
    static constexpr const char* kLastDownloadLeaderBoardAllTimeStr = "LastDownloadLeaderBoardAllTimeStr";
    static constexpr const char* kLastDownloadLeaderBoardThisWeekStr = "LastDownloadLeaderBoardThisWeekStr";
    static constexpr const char* kLastDownloadLeaderBoardLastWeekStr = "LastDownloadLeaderBoardLastWeekStr";
    static constexpr const char* klastDownloadVIPPlayersTimeStr = "lastDownloadVIPPlayersTimeStr";
    static constexpr const char* kqm7leaderboard_alltime_file = "qm7leaderboard_alltime_v3.txt";
    static constexpr const char* kqm7leaderboard_thisweek_file = "qm7leaderboard_thisweek_v3.txt";
    static constexpr const char* kqm7leaderboard_lastweek_file = "qm7leaderboard_lastweek_v3.txt";
    static constexpr const char* kVIPTable = "QM7_VIP_Players";
    // Our own bookkeeping for `keymaze online status`.
    static constexpr const char* kCloudIdentityId = "CloudIdentityId";
    static constexpr const char* kCloudLastUpload = "CloudLastUpload";
    static constexpr const char* kCloudLastDownload = "CloudLastDownload";
    static constexpr const char* kCloudLastError = "CloudLastError";
    static constexpr int kVIPRefreshHours = 168;
    // The keymaze account behind provider 4: its sign-in token (the encrypted store only) and
    // the name it was signed in with.
    static constexpr const char* kAccountToken = "KeymazeAccountToken";
    static constexpr const char* kAccountName = "KeymazeAccountName";

    // The cloud settings in use; `Configured` is false when the cloud is switched off
    // ("cloudEnabled") or a setting it needs is empty.
    struct Config {
        bool enabled = false;
        std::string identityPoolId;
        std::string bucket;
        int vipPageSize = 0;
        CloudEndpoints endpoints;
    };
    static Config ReadConfig();
    static bool Configured();

    // The profile's cloud hooks: the upload after a booked room. Cheap when the cloud is off.
    static void AttachToProfile();

    // Runs ready completions; the frame calls it through Update.
    void Pump();
    // Pumps until no request is in flight or `seconds` passed (commands). True when idle.
    bool WaitForRequests(double seconds);
    // For a command about to end: waits CommandWaitSeconds for the requests in flight, then
    // flushes the store so their bookkeeping (last upload, last error) is kept.
    bool FinishRequests();
    // Requests that failed in this run (no answer, an error status or a function error).
    int Failures() const { return failures; }
    // How long a command waits for its requests: a few of the requests' own timeouts.
    double CommandWaitSeconds() const;

    void InitializeDownloadFromServer();
    void UploadPlayerInformation(long long deltaScore, int deltaStar);
    void CheckThisWeekInformation();
    void CheckLastWeekInformation();
    void DownloadQM7Params();
    // How a request ended, for the callers that report it: ok, or why not (`answered` false:
    // no answer at all, the player is offline).
    struct Outcome {
        bool ok = false;
        bool answered = false;
        std::string error;
    };
    using OutcomeHandler = std::function<void(const Outcome&)>;
    // True when the request was sent (an id to link and the rate limiter let it through).
    bool GeneralQM7SocialMediaLogin(int loginType, OutcomeHandler done = {});
    void GeneralQM7SocialMediaLogout(int logoutOption, OutcomeHandler done = {});
    void GeneralQM7SocialMediaLogout(const std::string& bkup_fbPlayerId, const std::string& bkup_twPlayerId,
                                     const std::string& bkup_applePlayerId,
                                     const std::string& bkup_googlePlayerId, OutcomeHandler done = {});
    void GeneralQM7DeletePlayerRecord(const std::string& tqPlayerId, const std::string& bkup_fbPlayerId,
                                      const std::string& bkup_twPlayerId,
                                      const std::string& bkup_applePlayerId,
                                      const std::string& bkup_googlePlayerId, OutcomeHandler done = {});

    // The keymaze account's own requests: a sign-in with name and password, and a silent one
    // with the stored token. Neither answer is logged (it holds the token).
    struct AccountAnswer {
        Outcome outcome;
        std::string accountId;
        std::string accountName;
        std::string token;
        bool created = false;
    };
    using AccountHandler = std::function<void(const AccountAnswer&)>;
    void AccountSignIn(const std::string& name, const std::string& password, AccountHandler done);
    void AccountSession(const std::string& token, AccountHandler done);

    // Deleting the player's record: sent with the ids the profile holds (or their backups), and
    // only a confirmed deletion clears them, the upload consent and the token; a failure keeps
    // everything for a retry. `deletion` says how the last one went.
    enum class Deletion { None, Pending, Confirmed, Failed };
    void DeletePlayerAccount(OutcomeHandler done = {});
    Deletion deletion = Deletion::None;
    std::string deletionError;
    void RestoreFromServer();
    // Applies a restore answer: checked whole first, then applied all or nothing. True when the
    // record was usable (whether or not it was newer).
    bool RestoreFromServer(const std::string& jsonstr);
    void FetchVIPPlayers();
    void ForceVIPPlayersDownload();
    static std::string RandomString(int length);

    // Leaderboards.
    void DownloadQM7Leaderboard_AllTime();
    void DownloadQM7Leaderboard_ThisWeek(bool refreshFromLB = false);
    void DownloadQM7Leaderboard_LastWeek(bool refreshFromLB = false);
    void DownloadLeaderboard(LB_SPAN span, bool refreshFromLB = false);
    bool NeedDownloadQM7AllTimeLeaderboard();
    bool NeedDownloadQM7ThisWeekLeaderboard();
    bool NeedDownloadQM7LastWeekLeaderboard();
    bool NeedDownload(LB_SPAN span);
    bool IsOnTheSameWeek() const;
    static bool passLastWeekResetTime(std::time_t expireTime, std::time_t now);
    bool passLastWeekResetTime(std::time_t expireTime) const;
    bool ProcessDownloadQM7Leaderboard_AllTime(const std::string& data);
    bool ProcessDownloadQM7Leaderboard_ThisWeek(const std::string& data);
    bool ProcessDownloadQM7Leaderboard_LastWeek(const std::string& data);
    // Replaces the file atomically; false (logged) when it could not.
    bool WriteLBDataToFile(const std::string& value, const std::string& filename);
    void ReadAllLBDataFromFile();
    void RefreshThisWeekLBPosition();
    int CalculateThisWeekLBPosition() const;
    void ClearLeaderBoards();

    const std::optional<LeaderboardData>& Board(LB_SPAN span) const { return boards[static_cast<int>(span)]; }
    bool Downloading(LB_SPAN span) const;
    static const char* FileName(LB_SPAN span);
    static const char* DownloadTimeKey(LB_SPAN span);

    TQLimitOccurrence limitOccurrence;
    static inline bool isBusy = false;
    static inline int AWS_QM7LoginType = 0;
    static inline bool isRestoredFromServer = false;
    bool downloadingLB = false;
    bool downloadingLBThisWeek = false;
    bool downloadingLBLastWeek = false;

    // Tests: a fresh start of the state that lives for the run.
    static void ResetForTests();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    struct Session; // worker-side: identity and credentials
    using Answer = CloudResult<InvokeAnswer>;

    // Invokes `function`; `onSuccess` runs with the answer text on a 200 answer without a
    // function error (and, when `readable` is given, one it accepts: any other answer is a
    // failure), `onEnd` after every outcome.
    void CallFunction(const std::string& function, const std::string& payload,
                      std::function<void(const std::string&)> onSuccess, std::function<void()> onEnd = {},
                      OutcomeHandler onOutcome = {}, std::function<bool(const std::string&)> readable = {});
    // Invokes an account function; `done` gets its answer, or the failed outcome.
    void CallAccountFunction(const std::string& function, const std::string& payload, AccountHandler done);
    PayloadProfile CurrentPayloadProfile() const;
    void ApplyWeeklyAnswer(const std::string& answer, bool lastWeek);
    void NoteFailure(const std::string& what, bool answered);
    void NoteSuccess();
    bool ProcessBoard(LB_SPAN span, const std::string& data, bool fromDownload);
    bool& downloadingFlag(LB_SPAN span);
    std::optional<std::time_t> StoredTime(const char* key, bool* empty) const;
    bool ApplyPendingRestore();

    Config config;
    std::shared_ptr<Session> session;
    std::unique_ptr<CloudWorker> worker;
    std::array<std::optional<LeaderboardData>, 3> boards;
    std::optional<GameData> pendingRestore;
    int failures = 0;
    static inline bool offlineSaid = false;
};

} // namespace km
