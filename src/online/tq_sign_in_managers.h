// The sign-in managers, one per provider of the cloud save. Provider 4 is the working one: a
// keymaze account (name and password) held by our own backend, behind the same interface and
// events a platform sign-in service would have (activation, silent and manual sign-in ending in
// a status, the local user's name and id, the availability check). The account id is the
// profile's provider id; its token lives in the encrypted store. Sign in with Apple has no
// service on the desktop and says so; the Facebook and Twitter managers are inert. Only an
// explicit sign-out unlinks: a failed silent sign-in (offline, say) keeps the link everywhere.
// Main thread only.
#pragma once

#include "engine/core/singleton_component.h"
#include "online/aws_manager.h"

#include <functional>
#include <string>
#include <vector>

namespace km {

enum class SignInStatus {
    Success,
    NotConfigured,
    NoStoredSignIn,
    NetworkError,
    Refused,
    Busy,
    InternalError
};
const char* SignInStatusName(SignInStatus status);

class TQGooglePlayManager : public SingletonComponent<TQGooglePlayManager> {
public:
    static inline bool isBusy = false;
    // The game's start-up sets it: the manager then signs in silently when it starts. Made on
    // demand elsewhere (a command, a picture of a dialog), it sends nothing by itself.
    static inline bool silentSignInOnStart = false;
    bool checkedIsServicesAvailable = false;
    bool isServiceAvailable = false;

    void Startup() {}
    // Interactive sign-in: asks the game's sign-in dialog for the name and password.
    void SignIn();
    // Interactive sign-in with what the dialog (or the command line) collected.
    void SignIn(const std::string& accountName, const std::string& password);
    // Silent sign-in with the stored token.
    void SilentSignIn();
    void SignOut();
    bool IsServicesAvailable();
    void OnSignInResult(SignInStatus status);

    // The signed-in user of the account service (empty until a sign-in succeeded).
    const std::string& LocalUserName() const { return userName; }
    const std::string& LocalUserId() const { return userId; }

    // The last sign-in's end and its reason when it failed; what the dialog and the commands show.
    SignInStatus lastStatus = SignInStatus::NoStoredSignIn;
    std::string lastMessage;
    // Told when a sign-in (and the link and restore it starts) has ended.
    std::vector<std::function<void(SignInStatus, const std::string&)>> signInFinished;
    // Opens the game's sign-in dialog (set by the window's layer; nothing without one).
    static inline std::function<void()> openSignInDialog;
    // Told when a sign-out has ended on the server: ok, or why not.
    std::function<void(bool, const std::string&)> signOutFinished;

    static void ResetForTests();

protected:
    void Start() override;

private:
    void Finish(SignInStatus status, const std::string& message);
    // A sign-in or session answer of the account service, ending the sign-in either way.
    void TakeAccountAnswer(const AWSManager::AccountAnswer& answer);

    std::string userName;
    std::string userId;
    std::string pendingToken;
};

class TQAppleIDManager : public SingletonComponent<TQAppleIDManager> {
public:
    static inline bool isBusy = false;
    bool appleBtnVisible = false;
    bool appleBtnEnabled = false;
    std::string appleBtnLoadingMessage;
    bool isServiceAvailable = false;
    std::string AppleUserIdLabelText;
    std::string AppleUserCredentialLabelText;

    void Startup() {}
    void SignIn();
    void SignOut();
    bool IsServiceAvailable() const { return isServiceAvailable; }
    // No sign-in service on this platform.
    bool IsSupportedPlatform() const { return false; }

protected:
    void Start() override;
};

struct FBFriend {
    std::string userId;
    std::string name;
    std::string score;
};

class TQFBManager : public SingletonComponent<TQFBManager> {
public:
    static inline bool isBusy = false;
    std::vector<FBFriend> friendList;
    std::string playerName;
    std::string playerId;
    std::string playerAvatar;
    std::string playerStar;

    void SignIn() {}
    void SignOut() {}
    void AppInvite() {}
    void Startup() {}
    bool IsLoggedIn() const { return false; }
    int LoginSuccess() const { return 0; }
};

class TQTWManager : public SingletonComponent<TQTWManager> {
public:
    static inline bool isBusy = false;
    void SignIn() {}
    void SignOut() {}
    void Startup() {}
    bool IsLoggedIn() const { return false; }
};

class TQGameServices : public SingletonComponent<TQGameServices> {
public:
    bool logined = false;
    void Login() {}
    void ReportScore(long long, const std::string&) {}
    void ReportLongScore(long long, const std::string&) {}
    void ReportFloatWith1DecimalScore(float, const std::string&) {}
    void ReportFloatWith2DecimalScore(float, const std::string&) {}
    void ShowLeaderboard() {}
    void ProcessAuthentication(bool success);
};

} // namespace km
